/*
 * Checks the PCX and GEM IMG codecs, whose rows are both run-length coded. PcxHeader and GemHeader
 * build headers that the read tests join to hand-coded rows and the write tests compare with saved
 * files. Write saves an ASCII picture and returns the file's bytes, so a test can check the exact
 * choice of runs and literals. The last test also reads the written files back, which ties the GEM
 * writer and reader together.
 */
#include <gtest/gtest.h>

#include "ascii_bitmap.h"
#include "codec_read_cases.h"
#include "raster/raster_codecs.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::DescFromAscii;
using testing::ExpectReads;
using testing::ReadBytes;
using testing::ReadCase;
using testing::TempDir;
using testing::ToAscii;
using testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed write the code carries on and reads the file anyway.
Bytes Write(RasterWriteFn write, const char* art, int32_t ppm = 11810) {
  TempDir dir;
  RasterDesc desc = DescFromAscii(art, ppm, ppm);
  RasterState state;
  EXPECT_TRUE(write(state, desc.bits, desc, dir.File("out"))) << state.lastRasterMessage;
  return ReadBytes(dir.File("out"));
}

// Window limits are inclusive: 0 to 39 means 40 pixels. The arguments pair the limits by axis,
// while the header stores both minima before both maxima. The palette stays zero, and the tests
// that need a white entry patch it in.
Bytes PcxHeader(int xmin, int xmax, int ymin, int ymax, int bytesPerLine, int dpi = 300,
                uint8_t bits = 1, uint8_t planes = 1) {
  Bytes h(128, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = bits;
  // Words are stored low byte first: 299 becomes 2B 01.
  auto put = [&](size_t at, int v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put(4, xmin);
  put(6, ymin);
  put(8, xmax);
  put(10, ymax);
  put(12, dpi);
  put(14, dpi);
  h[65] = planes;
  put(66, bytesPerLine);
  return h;
}

TEST(PcxCodecTest, ReadsRunsAndLiterals) {
  // A byte with both top bits set is a run count in its low six bits, followed by the value; other
  // bytes stand for themselves. So FE needs the prefix C1, while 7F does not. In the case of a run
  // past the row, C5 00 gives five bytes for a row of two: the other three are dropped, and C1 FF
  // 7F starts the second row afresh. C0 12 uses up two bytes and yields no pixels.
  ExpectReads(
      ReadPcxFile, "a.pcx",
      {
          {"window 10..17 is 8 wide, 300 dpi", Cat(PcxHeader(10, 17, 0, 1, 1), {0x7F, 0xC1, 0xFE}),
           "*-------\n-------*\n", nullptr, 11810},
          {"bytes per line beyond the row are dropped",
           Cat(PcxHeader(0, 7, 0, 1, 4), {0x00, 0xC3, 0xFF, 0xC4, 0xFF}), "********\n--------\n"},
          {"a run past the row ends in the row",
           Cat(PcxHeader(0, 15, 0, 1, 2), {0xC5, 0x00, 0xC1, 0xFF, 0x7F}),
           "****************\n--------*-------\n"},
          {"empty run 0xC0", Cat(PcxHeader(0, 7, 0, 0, 1), {0xC0, 0x12, 0x0F}), "****----\n"},
          {"palette white, black: bit value 1 is black",
           [] {
             Bytes h = PcxHeader(0, 7, 0, 0, 1);
             // Makes colour 0 white and leaves colour 1 black, so 0F reads as four white and four
             // black pixels. With the all-zero palette of the empty-run case the same byte reads
             // the other way round.
             h[16] = h[17] = h[18] = 255;
             return Cat(h, {0x0F});
           }(),
           "----****\n"},
          {"short header", Bytes(127, 0), nullptr, "Anfang des PCX-Files fehlerhaft"},
          {"8 bits", Cat(PcxHeader(0, 7, 0, 0, 1, 300, 8), {0}), nullptr,
           "Nur monochrome PCX-Files unterstützt"},
          {"4 planes", Cat(PcxHeader(0, 7, 0, 0, 1, 300, 1, 4), {0}), nullptr,
           "Nur monochrome PCX-Files unterstützt"},
          {"bytes per line shorter than the row", Cat(PcxHeader(0, 15, 0, 0, 1), {0, 0}), nullptr,
           "Falsche Zeilenlänge im PCX-File"},
          {"Xmax below Xmin", Cat(PcxHeader(10, 5, 0, 0, 1), {0}), nullptr,
           "Falsche Bildgröße im PCX-File"},
          {"rows missing", Cat(PcxHeader(0, 7, 0, 2, 1), {0x00, 0xC1}), nullptr,
           "Fehler beim Einlesen der PCX-Bilddaten"},
          {"huge claim", Cat(PcxHeader(0, 32766, 0, 32766, 4096), {0xFF, 0}), nullptr,
           "Fehler beim Einlesen der PCX-Bilddaten"},
      });
}

TEST(PcxCodecTest, WriterHeaderAndRunCoding) {
  // Row bytes 00 00 00 C5 17 (40 pixels).
  RasterDesc desc;
  SetDescSize(desc, 40, 1);
  desc.xResolution = desc.yResolution = 11810;
  // Five bytes hold the 40 pixels; the sixth pads the row to an even length in memory and must not
  // reach the file.
  desc.bits = {0x00, 0x00, 0x00, 0xC5, 0x17, 0xFF};
  TempDir dir;
  RasterState state;
  ASSERT_TRUE(WritePcxFile(state, desc.bits, desc, dir.File("o.pcx")));
  const Bytes b = ReadBytes(dir.File("o.pcx"));
  // Five coded bytes follow the header: C3 FF for the run of three, 3A as it stands, and C1 E8
  // because a lone E8 would be taken for a run count.
  ASSERT_EQ(b.size(), 128u + 5);
  // 11810 pixels per metre divided by 39.37 is 299.97, which is cut to 299 dpi.
  Bytes expected = PcxHeader(0, 39, 0, 0, 5, 299);
  expected[1] = 2;
  expected[16] = expected[17] = expected[18] = 255;  // colour 0 white, 1 black
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 128), expected);
  // Stored inverted: FF FF FF 3A E8.
  EXPECT_EQ(Bytes(b.begin() + 128, b.end()), (Bytes{0xC3, 0xFF, 0x3A, 0xC1, 0xE8}));

  // Runs stop at 63 bytes; odd row lengths are kept.
  const Bytes wide = Write(WritePcxFile, std::string(9 * 64, '*').append("\n").c_str());
  // 576 pixels make 72 bytes, coded as a run of 63 (FF) and a run of 9 (C9).
  EXPECT_EQ(wide[66], 72);
  EXPECT_EQ(Bytes(wide.begin() + 128, wide.end()), (Bytes{0xFF, 0xFF, 0xC9, 0xFF}));
}

// Header words are stored high byte first, unlike PCX. The pixel size is given in micrometres and
// used for both axes.
Bytes GemHeader(uint16_t headerWords, uint16_t planes, uint16_t patternLength, uint16_t microns,
                uint16_t width, uint16_t height) {
  Bytes h;
  for (uint16_t w :
       {uint16_t{1}, headerWords, planes, patternLength, microns, microns, width, height}) {
    h.push_back(static_cast<uint8_t>(w >> 8));
    h.push_back(static_cast<uint8_t>(w));
  }
  // Keeps at least 16 bytes, so that a header length of 0 is tested as a wrong value and not as a
  // short file. A length of 9 gives 18 bytes.
  h.resize(2u * std::max<uint16_t>(headerWords, 8), 0);
  return h;
}

TEST(GemImgCodecTest, ReadsEveryKindOfRun) {
  // 81 is one black byte and 02 two white ones; 80 n starts n literal bytes; 00 n repeats the
  // pattern n times. The resolution is 1000000 / 85 = 11764, and a pixel size of 0 falls back to
  // 11810. A count of 0 still uses up its pattern bytes: with a pattern length of 2, the bytes 00
  // 00 12 34 are skipped and 81 fills the row. At the start of a row 00 00 FF n is the repeat
  // record instead, and a count beyond the picture ends at the last row.
  ExpectReads(
      ReadImgFile, "a.img",
      {
          {"solid runs, 85 micrometres", Cat(GemHeader(8, 1, 1, 85, 24, 1), {0x81, 0x02}),
           "********----------------\n", nullptr, 11764},
          {"literal run", Cat(GemHeader(8, 1, 1, 85, 16, 1), {0x80, 0x02, 0x80, 0x01}),
           "*--------------*\n"},
          {"two-byte pattern", Cat(GemHeader(8, 1, 2, 85, 32, 1), {0x00, 0x02, 0xF0, 0x0F}),
           "****--------****"
           "****--------****\n"},
          {"header of 9 words", Cat(GemHeader(9, 1, 1, 85, 8, 1), {0x81}), "********\n"},
          {"pixel size 0", Cat(GemHeader(8, 1, 1, 0, 8, 1), {0x81}), "********\n", nullptr, 11810},
          {"run past the row is dropped", Cat(GemHeader(8, 1, 1, 85, 8, 2), {0x83, 0x01}),
           "********\n--------\n"},
          // The scan-line repeat record (00 00 FF n) at the start of a row
          // makes the row stand for n rows, as GEM files made by other
          // programs use it.
          {"scan-line repeat record",
           Cat(GemHeader(8, 1, 1, 85, 16, 4), {0, 0, 0xFF, 0x03, 0x01, 0x81, 0x81, 0x01}),
           "--------********\n--------********\n--------********\n********--------\n"},
          {"repeat count past the last row",
           Cat(GemHeader(8, 1, 1, 85, 8, 2), {0, 0, 0xFF, 9, 0x81}), "********\n********\n"},
          {"pattern run of count 0 mid-row",
           Cat(GemHeader(8, 1, 1, 85, 16, 1), {0x81, 0, 0, 0xFF, 0x81}), "****************\n"},
          {"pattern run of count 0 at the start",
           Cat(GemHeader(8, 1, 2, 85, 8, 1), {0, 0, 0x12, 0x34, 0x81}), "********\n"},
          {"short header", Bytes(15, 0), nullptr, "Anfang des GEM IMG-Files fehlerhaft"},
          {"header length 0", Cat(GemHeader(0, 1, 1, 85, 8, 1), {0x81}), nullptr,
           "Anfang des GEM IMG-Files fehlerhaft"},
          {"4 planes", Cat(GemHeader(8, 4, 1, 85, 8, 1), {0x81}), nullptr,
           "Nur monochrome IMG-Files unterstützt"},
          {"rows missing", Cat(GemHeader(8, 1, 1, 85, 8, 2), {0x81}), nullptr,
           "Fehler beim Einlesen der IMG-Bilddaten"},
          {"pattern cut off", Cat(GemHeader(8, 1, 4, 85, 8, 1), {0x00, 0x01, 0xFF}), nullptr,
           "Fehler beim Einlesen der IMG-Bilddaten"},
          {"width 65535", GemHeader(8, 1, 1, 85, 65535, 0), nullptr,
           "Bild zu groß: höchstens 32767 × 32767 Pixel"},
          {"huge claim", Cat(GemHeader(8, 1, 1, 85, 32767, 32767), {0x81}), nullptr,
           "Fehler beim Einlesen der IMG-Bilddaten"},
      });
}

TEST(GemImgCodecTest, WriterHeaderAndRowCoding) {
  const Bytes white = Write(WriteImgFile, std::string(320, '-').append("\n").c_str());
  // 1000000 / 11810 is 84.67, stored as 84 micrometres.
  EXPECT_EQ(Bytes(white.begin(), white.begin() + 16), GemHeader(8, 1, 1, 84, 320, 1));
  EXPECT_EQ(Bytes(white.begin() + 16, white.end()), (Bytes{0x28}));  // 40 white bytes

  const Bytes black = Write(WriteImgFile, std::string(24, '*').append("\n").c_str());
  EXPECT_EQ(Bytes(black.begin() + 16, black.end()), (Bytes{0x83}));
  // Three bytes 0x55 (before inversion): a pattern run of AA.
  const Bytes pattern = Write(WriteImgFile, "*-*-*-*-*-*-*-*-*-*-*-*-\n");
  EXPECT_EQ(Bytes(pattern.begin() + 16, pattern.end()), (Bytes{0x00, 0x03, 0xAA}));
  // Runs shorter than 3 bytes join a literal.
  const Bytes mixed = Write(WriteImgFile, "*-------********------------------------*\n");
  // The 41 pixels make the bytes 80 FF 00 00 00 80. The single FF goes into the first literal, the
  // three zeros become the white run 03, and the last byte needs a literal of its own.
  EXPECT_EQ(Bytes(mixed.begin() + 16, mixed.end()),
            (Bytes{0x80, 0x02, 0x80, 0xFF, 0x03, 0x80, 0x01, 0x80}));
}

TEST(GemImgCodecTest, LongRowsSplitRunsAndLiterals) {
  // 127 is the longest solid run, 255 the longest pattern run and literal.
  std::string art(8 * 300, '-');
  art += "\n";
  const Bytes white = Write(WriteImgFile, art.c_str());
  // 127 + 127 + 46 = 300 white bytes.
  EXPECT_EQ(Bytes(white.begin() + 16, white.end()), (Bytes{0x7F, 0x7F, 0x2E}));
  std::string alternating;
  for (int i = 0; i < 300; ++i) alternating += (i % 2) ? "--------" : "********";
  const Bytes literal = Write(WriteImgFile, (alternating + "\n").c_str());
  // Neighbouring bytes differ, so no run forms: 300 bytes split into literals of 255 and 45, each
  // behind a two-byte prefix. The second prefix therefore starts 257 bytes after the first.
  ASSERT_EQ(literal.size(), 16u + 2 + 255 + 2 + 45);
  EXPECT_EQ(literal[16], 0x80);
  EXPECT_EQ(literal[17], 255);
  EXPECT_EQ(literal[16 + 257], 0x80);
  EXPECT_EQ(literal[16 + 258], 45);
  // Both pictures must survive a round trip, which shows that the reader joins the split runs and
  // literals into one row again.
  for (const std::string& a : {art, alternating + "\n"}) {
    TempDir dir;
    RasterDesc desc = DescFromAscii(a);
    RasterState state;
    ASSERT_TRUE(WriteImgFile(state, desc.bits, desc, dir.File("r.img")));
    RasterDesc back;
    ASSERT_TRUE(ReadImgFile(state, dir.File("r.img"), back));
    EXPECT_EQ(ToAscii(back), a);
  }
}

}  // namespace
}  // namespace pixtra::raster
