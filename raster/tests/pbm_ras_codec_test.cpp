/*
 * Checks the PBM and Sun raster codecs byte by byte. The read tests build small files in memory
 * from a header and rows, pass them to the reader as named cases, and compare the result with an
 * ASCII picture or with the expected error text. The write tests go the other way: they turn a
 * picture into a RasterDesc, save it in a temporary directory and inspect the stored bytes.
 * RasHeader serves both directions of the Sun raster tests, so a mistake in it shows in both.
 */
#include <gtest/gtest.h>

#include <string>

#include "ascii_bitmap.h"
#include "codec_read_cases.h"
#include "raster/raster_codecs.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::DescFromAscii;
using testing::ReadBytes;
using testing::ReadCase;
using testing::TempDir;
using testing::ToAscii;
using testing::WriteBytes;

// Joins a text header with binary rows. The header goes through std::string, so the literal's
// terminating zero is not copied between header and rows.
std::vector<uint8_t> Bytes(const std::string& text, std::vector<uint8_t> data = {}) {
  std::vector<uint8_t> b(text.begin(), text.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Every picture these readers give has 300 dpi.
void ExpectReads(RasterReadFn read, const char* fileName, const std::vector<ReadCase>& cases) {
  // Readers report pixels per metre, and the cases compare that whole number: 300 dpi counts as
  // 11810 here, one less than 300 × 39.37 = 11811.
  testing::ExpectReads(read, fileName, cases, 11810);
}

TEST(PbmCodecTest, ReadsHeadersAndRows) {
  // 17 pixels need (17 + 7) / 8 = 3 bytes per row. In 80 00 80 the first byte sets pixel 0 and the
  // third sets pixel 16; a set bit is black in PBM.
  const std::vector<uint8_t> rows17x3 = {0x80, 0, 0x80, 0xFF, 0xFF, 0x80, 0, 0, 0};
  const char* art17x3 =
      "*---------------*\n"
      "*****************\n"
      "-----------------\n";
  // A case gives either a picture or a null picture with the message. P1 digits may run across
  // line ends and comments: 11 and 000 together make the second row of five. The two oversized
  // cases fail at different points: 99999999999999 must be caught by the size limit, while 32767 ×
  // 32767 is just allowed and fails because three bytes stand in for 4096 × 32767.
  ExpectReads(
      ReadPbmFile, "a.pbm",
      {
          {"comment", Bytes("P4\n# made by hand\n17 3\n", rows17x3), art17x3, nullptr},
          {"two comments, tabs", Bytes("P4\n#a\n#b\n  17\t3\n", rows17x3), art17x3},
          {"plain P1 digits", Bytes("P1\n# plain\n5 2\n0 1 0 0 1\n11\n# c\n 000\n"),
           "-*--*\n**---\n"},
          {"plain P1 without blanks", Bytes("P1\n3 1\n101"), "*-*\n"},
          {"plain P1 too few digits", Bytes("P1\n3 2\n1 0 1 0 1"), nullptr,
           "Fehler beim Einlesen der PBM-Bilddaten"},
          {"plain P1 with a foreign character", Bytes("P1\n3 1\n1 x 1"), nullptr,
           "Fehler beim Einlesen der PBM-Bilddaten"},
          {"long line cut", Bytes("P4\n1 1" + std::string(300, ' ') + "\n", {0x80}), "*\n"},
          {"CR LF leaves an empty size line", Bytes("P4\r\n2 1\r\n", {0x40}), nullptr,
           "Keine Bildgröße im PBM-File"},
          {"size on two lines", Bytes("P4\n2\n1\n", {0x40}), nullptr,
           "Keine Bildgröße im PBM-File"},
          {"no magic", Bytes("X4\n2 1\n", {0x40}), nullptr, "Scheinbar kein PBM-File"},
          {"empty file", {}, nullptr, "Scheinbar kein PBM-File"},
          {"negative", Bytes("P4\n-2 1\n", {0x40}), nullptr, "Falsche Bildgröße im PBM-File"},
          {"huge", Bytes("P4\n99999999999999 1\n", {0x40}), nullptr,
           "Bild zu groß: höchstens 32767 × 32767 Pixel"},
          {"rows missing", Bytes("P4\n17 3\n", {1, 2, 3}), nullptr,
           "Fehler beim Einlesen der PBM-Bilddaten"},
          {"huge claim", Bytes("P4\n32767 32767\n", {1, 2, 3}), nullptr,
           "Fehler beim Einlesen der PBM-Bilddaten"},
      });
}

// A black pixel is a 0 bit in the RasterDesc but a 1 bit in PBM, so the writer has to flip the
// rows.
TEST(PbmCodecTest, WriterHeaderAndInvertedRows) {
  TempDir dir;
  RasterDesc desc = DescFromAscii(
      "*---------------*\n"
      "*****************\n"
      "-----------------\n");
  RasterState state;
  ASSERT_TRUE(WritePbmFile(state, desc.bits, desc, dir.File("o.pbm")));
  std::vector<uint8_t> b = ReadBytes(dir.File("o.pbm"));
  // The header takes 8 bytes, then come 3 rows of 3 bytes. Rows therefore start at offsets 8, 11
  // and 14.
  ASSERT_EQ(b.size(), 8u + 9u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "P4\n17 3\n");
  // Only bit 7 of each last byte is a pixel; the rest is padding.
  EXPECT_EQ(b[8], 0x80);
  EXPECT_EQ(b[9], 0x00);
  EXPECT_EQ(b[10] & 0x80, 0x80);
  EXPECT_EQ(b[11], 0xFF);
  EXPECT_EQ(b[13] & 0x80, 0x80);
  EXPECT_EQ(b[14], 0x00);
}

// Builds the 32-byte header of eight 32-bit words. The length word is fixed at 0, so a test that
// expects another length must patch it.
std::vector<uint8_t> RasHeader(uint32_t width, uint32_t height, uint32_t depth, uint32_t type,
                               uint32_t mapType) {
  std::vector<uint8_t> b;
  for (uint32_t w : {0x59A66A95u, width, height, depth, 0u, type, mapType, 0u}) {
    // Most significant byte first: 17 becomes 00 00 00 11.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(w >> s));
  }
  return b;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SunRasterCodecTest, ReadsAndRefuses) {
  // Sun raster rows are padded to 16 bits, so 17 pixels take 4 bytes here against 3 in PBM.
  const std::vector<uint8_t> rows = {0x80, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0x80, 0x00};
  const char* art = "*---------------*\n*****************\n";
  std::vector<uint8_t> badMagic = RasHeader(17, 2, 1, 1, 0);
  badMagic[0] = 0;
  // The accepted cases carry a length word of 0, so the reader has to work out the data size from
  // width and height. Width 65535 is refused even with no rows, and the last case claims 3 × 4 =
  // 12 bytes but supplies 8.
  ExpectReads(ReadRasFile, "a.ras",
              {
                  {"standard", Cat(RasHeader(17, 2, 1, 1, 0), rows), art},
                  {"old type 0", Cat(RasHeader(17, 2, 1, 0, 0), rows), art},
                  {"short header", std::vector<uint8_t>(31, 0), nullptr,
                   "Anfang des Sun RAS-Files fehlerhaft"},
                  {"magic", Cat(badMagic, rows), nullptr, "Scheinbar kein Sun RAS-File"},
                  {"depth 8", Cat(RasHeader(17, 2, 8, 1, 0), rows), nullptr,
                   "Nur monochrone Sun RAS-File unterstuetzt"},
                  {"run-length type 2", Cat(RasHeader(17, 2, 1, 2, 0), rows), nullptr,
                   "Falscher Sun RAS ras_type"},
                  {"colour map", Cat(RasHeader(17, 2, 1, 1, 1), rows), nullptr,
                   "Falscher Sun RAS ras_maptype"},
                  {"width 65535 height 0", RasHeader(65535, 0, 1, 1, 0), nullptr,
                   "Bild zu groß: höchstens 32767 × 32767 Pixel"},
                  {"rows missing", Cat(RasHeader(17, 3, 1, 1, 0), rows), nullptr,
                   "Fehler beim Einlesen der RAS-Bilddaten"},
              });
}

TEST(SunRasterCodecTest, WriterHeaderAndRows) {
  TempDir dir;
  RasterDesc desc = DescFromAscii("*---------------*\n*****************\n");
  RasterState state;
  ASSERT_TRUE(WriteRasFile(state, desc.bits, desc, dir.File("o.ras")));
  std::vector<uint8_t> b = ReadBytes(dir.File("o.ras"));
  std::vector<uint8_t> header = RasHeader(17, 2, 1, 1, 0);
  // The length is the fifth word, bytes 16 to 19, and its lowest byte comes last.
  header[19] = 8;  // ras_length: 4 bytes per row × 2
  ASSERT_EQ(b.size(), 32u + 8u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 32), header);
  EXPECT_EQ(b[32], 0x80);
  EXPECT_EQ(b[33], 0x00);
  // Bit 7 of the third byte is pixel 16. The bits after it and byte 35 are padding and stay
  // unchecked.
  EXPECT_EQ(b[34] & 0x80, 0x80);
  EXPECT_EQ(b[36], 0xFF);
}

}  // namespace
}  // namespace pixtra::raster
