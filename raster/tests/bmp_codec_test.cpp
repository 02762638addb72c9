/*
 * Checks the BMP writer byte by byte and the reader through files built from the writer's output.
 * ASCII art becomes a descriptor, WriteBmpFile turns that into a file, and the tests read its
 * bytes back to compare or patch them at fixed header offsets. Patched bytes go to a new file for
 * ReadBmpFile, whose result is compared as ASCII art or by its refusal message. The reader tests
 * therefore lean on the writer: if its layout changes, the patched offsets and the 62-byte start
 * of the pixels change with it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ascii_bitmap.h"
#include "codec_read_cases.h"
#include "raster/raster_codecs.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::DescFromAscii;
using testing::ReadBytes;
using testing::TempDir;
using testing::ToAscii;
using testing::WriteBytes;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to uint32_t before the shift, because a byte of 0x80 or more shifted
  // by 24 as an int would reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A 1-bit BMP of the image, written by our writer.
std::vector<uint8_t> BmpOf(const char* art, int32_t xPpm = 11810, int32_t yPpm = 11810) {
  TempDir dir;
  RasterDesc desc = DescFromAscii(art, xPpm, yPpm);
  RasterState state;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns the bytes.
  EXPECT_TRUE(WriteBmpFile(state, desc.bits, desc, dir.File("x.bmp")));
  return ReadBytes(dir.File("x.bmp"));
}

TEST(BmpCodecTest, WriterHeaderAndBottomUpPaddedRows) {
  std::vector<uint8_t> b = BmpOf("*\n-\n", 40000, 11810);
  // 14 bytes of file header, 40 of info header and 8 of colour table make 62; each of the two rows
  // takes 4 bytes.
  ASSERT_EQ(b.size(), 62u + 2 * 4);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 70u);  // S + 62
  EXPECT_EQ(Le32(b, 6), 0u);
  EXPECT_EQ(Le32(b, 10), 62u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 1u);
  EXPECT_EQ(Le32(b, 22), 2u);
  EXPECT_EQ(Le32(b, 26), 0x00010001u);  // planes 1, bits 1
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 34), 8u);  // S: 4-byte rows
  // The whole resolution is kept (not only its low 16 bits, -25536).
  EXPECT_EQ(Le32(b, 38), 40000u);
  EXPECT_EQ(Le32(b, 42), 11810u);
  EXPECT_EQ(Le32(b, 46), 0u);
  EXPECT_EQ(Le32(b, 50), 0u);
  EXPECT_EQ(Le32(b, 54), 0u);           // colour 0 black
  EXPECT_EQ(Le32(b, 58), 0x00FFFFFFu);  // colour 1 white
  // Bottom row ("-") first, then "*"; 2 memory bytes and 2 zero padding bytes.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 62, b.end()),
            (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0x7F, 0xFF, 0, 0}));
}

TEST(BmpCodecTest, ReadsBackWidthsWithAndWithoutPadding) {
  // A 1-pixel row has to be padded to 4 bytes, while 32 pixels fill them exactly. The art must end
  // in '\n', as ToAscii writes it.
  for (const char* art : {"*\n-\n*\n",
                          "********************************\n-*-*-*-*-*-*-*-*-*-"
                          "*-*-*-*-*-*-*\n",
                          "*--*-----------------*-*-------*-\n"}) {
    TempDir dir;
    RasterDesc desc = DescFromAscii(art, 2000, 47244);
    RasterState state;
    ASSERT_TRUE(WriteBmpFile(state, desc.bits, desc, dir.File("a.bmp")));
    RasterDesc back;
    ASSERT_TRUE(ReadBmpFile(state, dir.File("a.bmp"), back)) << state.lastRasterMessage;
    EXPECT_EQ(ToAscii(back), art);
    EXPECT_EQ(back.xResolution, 2000);
    EXPECT_EQ(back.yResolution, 47244);
  }
}

TEST(BmpCodecTest, ColourTableIsIgnored) {
  std::vector<uint8_t> b = BmpOf("*-\n");
  PutLe32(b, 54, 0x00FFFFFF);  // colour 0 white
  PutLe32(b, 58, 0);
  TempDir dir;
  WriteBytes(dir.File("inv.bmp"), b);
  RasterState state;
  RasterDesc desc;
  // The table now calls bit 0 white, yet the pixel must still come back black: the reader goes by
  // the bits alone.
  ASSERT_TRUE(ReadBmpFile(state, dir.File("inv.bmp"), desc));
  EXPECT_EQ(ToAscii(desc), "*-\n");
}

// The info headers of current programs (ImageMagick writes 108 or 124
// bytes) and top-down rows give the same pixels as the suite's own file.
TEST(BmpCodecTest, ReadsLargerHeadersAndTopDownRows) {
  const std::vector<uint8_t> own = BmpOf("*-\n-*\n**\n");
  const size_t rowBytes = 4, rows = 3;
  const std::vector<uint8_t> pixels(own.end() - rowBytes * rows, own.end());
  for (uint32_t infoSize : {52u, 56u, 108u, 124u}) {
    for (bool topDown : {false, true}) {
      // Keeps the 14-byte file header and the 40-byte info header; the resize fills the longer
      // info header with zeros, and the colour table moves behind it.
      std::vector<uint8_t> b(own.begin(), own.begin() + 54);
      b.resize(14 + infoSize, 0);
      b.insert(b.end(), own.begin() + 54, own.begin() + 62);  // colour table
      // Must be taken before the pixels are appended, since the size so far is where they begin:
      // 14 + 108 + 8 = 130 for the 108-byte header.
      PutLe32(b, 10, static_cast<uint32_t>(b.size()));
      PutLe32(b, 14, infoSize);
      if (topDown) {
        // A negative height marks rows stored top row first; -3 is stored as 0xFFFFFFFD.
        PutLe32(b, 22, static_cast<uint32_t>(-3));
        // The writer's rows are bottom-up, so copying them last to first puts the top row first.
        // Testing before the decrement lets the unsigned index run 2, 1, 0 and stop.
        for (size_t r = rows; r-- > 0;) {
          b.insert(b.end(), pixels.begin() + r * rowBytes, pixels.begin() + (r + 1) * rowBytes);
        }
      } else {
        b.insert(b.end(), pixels.begin(), pixels.end());
      }
      PutLe32(b, 2, static_cast<uint32_t>(b.size()));
      TempDir dir;
      WriteBytes(dir.File("new.bmp"), b);
      RasterState state;
      RasterDesc desc;
      ASSERT_TRUE(ReadBmpFile(state, dir.File("new.bmp"), desc))
          << infoSize << ": " << state.lastRasterMessage;
      EXPECT_EQ(ToAscii(desc), "*-\n-*\n**\n") << infoSize << (topDown ? " top-down" : "");
    }
  }
}

TEST(BmpCodecTest, RefusedHeadersInTheirOrder) {
  const std::vector<uint8_t> good = BmpOf("*-\n**\n");
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* message;
  };
  const Case cases[] = {
      {"too short", [](auto& b) { b.resize(61); }, "Anfang des BMP-Files fehlerhaft"},
      {"not BM", [](auto& b) { b[0] = 'X'; }, "Scheinbar kein BMP-File"},
      {"OS/2 header", [](auto& b) { PutLe32(b, 14, 12); }, "Kein  Windows 3.0 Standard BMP-File"},
      {"8 bits", [](auto& b) { PutLe16(b, 28, 8); }, "Nur monochrome BMP-Files unterstützt"},
      {"2 planes", [](auto& b) { PutLe16(b, 26, 2); }, "Nur monochrome BMP-Files unterstützt"},
      {"compressed", [](auto& b) { PutLe32(b, 30, 1); },
       "Keine komprimierten BMP-Files unterstützt"},
      {"width 65535",
       [](auto& b) {
         // With height 0 no pixel bytes are claimed, so the refusal must come from the width and
         // not from missing rows.
         PutLe32(b, 18, 65535);
         PutLe32(b, 22, 0);
       },
       "Bild zu groß: höchstens 32767 × 32767 Pixel"},
      {"negative width", [](auto& b) { PutLe32(b, 18, static_cast<uint32_t>(-1)); },
       "Falsche Bildgröße im BMP-File"},
      {"rows missing", [](auto& b) { b.resize(b.size() - 1); },
       "Fehler beim Einlesen der BMP-Bilddaten"},
      {"offset past the end", [](auto& b) { PutLe32(b, 10, 1u << 30); },
       "Fehler beim Einlesen der BMP-Bilddaten"},
      {"huge claim",
       [](auto& b) {
         // 32767 is still an allowed size, so this passes the size check and fails on the data:
         // 4096 bytes per row times 32767 rows is about 134 MB, claimed by a 70-byte file.
         PutLe32(b, 18, 32767);
         PutLe32(b, 22, 32767);
       },
       "Fehler beim Einlesen der BMP-Bilddaten"},
  };
  std::vector<testing::ReadCase> refused;
  for (const Case& c : cases) {
    // Each case edits its own copy, so that one fault cannot hide behind another.
    std::vector<uint8_t> b = good;
    c.edit(b);
    // The null picture tells ExpectReads to expect a refusal with this message and a descriptor
    // left without bits.
    refused.push_back({c.name, b, nullptr, c.message});
  }
  testing::ExpectReads(ReadBmpFile, "bad.bmp", refused);
  testing::ExpectOpenFailures(ReadBmpFile, WriteBmpFile, "bmp", "Kann BMP File nicht öffnen",
                              "Kann BMP File nicht zum Schreiben öfffnen");
}

}  // namespace
}  // namespace pixtra::raster
