/*
 * Tests the TIFF reader and writer at byte level. One test writes a picture, checks the file's
 * bytes and reads it back. The others build small files from lists of directory entries: BuildTiff
 * lays them out, Read puts the bytes in a scratch file and runs the reader, and the result is
 * compared as ASCII art. Refused files are made by damaging one detail of a valid file, so that
 * each message can be tied to its cause.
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
using testing::TempDir;
using testing::ToAscii;
using testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

// TIFF field types: SHORT has 16 bits, LONG 32, and RATIONAL is two LONGs, numerator then
// denominator. A RATIONAL never fits the four-byte value field, so its entry holds an offset.
constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
// Entry values from kTail on point into the bytes after the directories.
constexpr uint32_t kTail = 0x40000000;

struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

// Low byte first. The casts drop everything above 16 bits, and Put32 relies on that when it passes
// its whole value for the low half.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}

// An "II" file: header, the directories in order, then tail.
Bytes BuildTiff(const std::vector<std::vector<Entry>>& dirs, const Bytes& tail) {
  size_t dirBytes = 0;
  // A directory takes 2 bytes for the entry count, 12 per entry and 4 for the offset of the next
  // one. With the six entries of Basic that is 78 bytes, so the tail starts at 8 + 78 = 86.
  for (const auto& d : dirs) dirBytes += 2 + 12 * d.size() + 4;
  const uint32_t tailAt = static_cast<uint32_t>(8 + dirBytes);
  Bytes b = {'I', 'I', 42, 0};
  Put32(b, 8);
  for (size_t i = 0; i < dirs.size(); ++i) {
    Put16(b, static_cast<uint32_t>(dirs[i].size()));
    for (const Entry& e : dirs[i]) {
      Put16(b, e.tag);
      Put16(b, e.type);
      Put32(b, e.count);
      // The tail's position depends on the number of entries, so callers give kTail + n and it is
      // resolved here: with the tail at 86, kTail + 2 becomes 88. Smaller values are written
      // unchanged.
      Put32(b, e.value >= kTail ? e.value - kTail + tailAt : e.value);
    }
    // The size is taken before these four bytes are appended, so adding 4 gives the place just
    // behind them, where the next directory starts. Zero ends the chain.
    Put32(b, i + 1 < dirs.size() ? static_cast<uint32_t>(b.size() + 4) : 0);
  }
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// The tests change entries by position: 2 is the bits per sample, 4 the photometric value and 5
// the strip offset. Keep this order, or they will damage the wrong entry. With photometric 1 a
// zero bit is ink, with 0 it is white.
std::vector<Entry> Basic(uint32_t width, uint32_t height, uint32_t compression = 1,
                         uint32_t photometric = 1, uint32_t strip = kTail) {
  return {{256, kLong, 1, width},        {257, kShort, 1, height},      {258, kShort, 1, 1},
          {259, kShort, 1, compression}, {262, kShort, 1, photometric}, {273, kLong, 1, strip}};
}

RasterDesc Read(const Bytes& file, RasterState& state, bool* ok = nullptr) {
  TempDir dir;
  WriteBytes(dir.File("t.tif"), file);
  RasterDesc desc;
  const bool result = ReadTiffFile(state, dir.File("t.tif"), desc);
  if (ok) *ok = result;
  return desc;
}

TEST(TiffCodecTest, OwnFilesReadBackBitIdenticalWithTheirResolution) {
  TempDir dir;
  RasterDesc desc = DescFromAscii(
      "*-------*-------*\n"
      "-*******-*******-\n",
      47244, 11810);
  RasterState state;
  ASSERT_TRUE(WriteTiffFile(state, desc.bits, desc, dir.File("o.tif")));
  const Bytes b = ReadBytes(dir.File("o.tif"));
  // 8 bytes of header, 2 + 12 × 12 + 4 of directory and two rationals of 8 bytes make 174. Each
  // row of 17 pixels then takes 3 bytes.
  ASSERT_EQ(b.size(), 174u + 2 * 3);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 12, 0}));
  // Entry 8: StripOffsets LONG 1 = 174; entry 12: ResolutionUnit SHORT 1 = 3
  // (centimetre); numerators in pixels per metre over 100.
  EXPECT_EQ(Bytes(b.begin() + 10 + 7 * 12, b.begin() + 10 + 8 * 12),
            (Bytes{0x11, 1, 4, 0, 1, 0, 0, 0, 174, 0, 0, 0}));
  EXPECT_EQ(Bytes(b.begin() + 10 + 11 * 12, b.begin() + 10 + 12 * 12),
            (Bytes{0x28, 1, 3, 0, 1, 0, 0, 0, 3, 0, 0, 0}));
  // 47244 is 0xB88C and is stored as 47244 / 100 per centimetre, so no digit of the pixels per
  // metre is lost. 11810 is 0x2E22.
  EXPECT_EQ(Bytes(b.begin() + 158, b.begin() + 174),
            (Bytes{0x8C, 0xB8, 0, 0, 100, 0, 0, 0, 0x22, 0x2E, 0, 0, 100, 0, 0, 0}));
  EXPECT_EQ(Bytes(b.begin() + 174, b.begin() + 177),
            Bytes(desc.bits.begin(), desc.bits.begin() + 3));
  // Rows lie 4 bytes apart in memory but 3 in the file, so the second one starts at bits + 4 and
  // its padding byte is not written.
  EXPECT_EQ(Bytes(b.begin() + 177, b.end()), Bytes(desc.bits.begin() + 4, desc.bits.begin() + 7));
  RasterDesc back;
  ASSERT_TRUE(ReadTiffFile(state, dir.File("o.tif"), back)) << state.lastRasterMessage;
  EXPECT_EQ(ToAscii(back), ToAscii(desc));
  EXPECT_EQ(back.xResolution, 47244);  // 1200 dpi survives
  EXPECT_EQ(back.yResolution, 11810);
}

TEST(TiffCodecTest, ReadsTheVariantsOfTheFormat) {
  const Bytes rows = {0x7F, 0xFE};  // 16 × 1: ink at both ends
  struct Case {
    const char* name;
    Bytes file;
    const char* art;
    // Expected wherever a file has no resolution entries.
    int32_t xPpm = 11800;
  };
  // Tag 254 with value 1 marks a reduced copy. Its row is the first tail byte, 0x00, and would
  // read as eight ink pixels, so taking the wrong directory shows up in both width and content.
  std::vector<Entry> reduced = Basic(8, 1);
  reduced.insert(reduced.begin(), {254, kLong, 1, 1});
  std::vector<Entry> full = Basic(16, 1, 1, 1, kTail + 2);
  full.insert(full.begin(), {254, kLong, 1, 0});
  std::vector<Entry> withRps = Basic(16, 1);
  withRps.push_back({278, kShort, 1, 1});
  withRps.push_back({279, kLong, 1, 2});
  // The rational fills the first 8 bytes of the tail, so the strip moves to kTail + 8.
  std::vector<Entry> withRes = Basic(16, 1, 1, 1, kTail + 8);
  withRes.push_back({282, kRational, 1, kTail});
  withRes.push_back({283, kShort, 1, 5});  // wrong type: 0.0
  // The same 300 as dots per inch (other programs' files) and with no unit.
  std::vector<Entry> inInches = withRes;
  // 300 per inch is 300 × 39.37, cut to 11810, and unit 1 is expected to give the same. The case
  // without a unit entry, whose denominator is zero, expects 300 × 100 = 30000.
  inInches.push_back({296, kShort, 1, 2});
  std::vector<Entry> noUnit = withRes;
  noUnit.push_back({296, kShort, 1, 1});
  const Bytes twoDirs = BuildTiff({reduced, full}, Bytes{0, 0, 0x7F, 0xFE});
  // In PackBits 0x80 does nothing, 0xFE repeats the next byte 3 times and 0xFD 4 times. A row of
  // 16 pixels takes 2 bytes, so after the literal 0x7F only one of the four 0xFE bytes is used and
  // the rest must not spill into row two.
  const std::vector<Case> cases = {
      {"plain", BuildTiff({Basic(16, 1)}, rows), "*--------------*\n"},
      {"white is zero, all zero bytes", BuildTiff({Basic(16, 1, 1, 0)}, {0, 0}),
       "----------------\n"},
      {"packbits repeat and no-op", BuildTiff({Basic(24, 1, 32773)}, {0x80, 0xFE, 0xAA}),
       "-*-*-*-*-*-*-*-*-*-*-*-*\n"},
      {"packbits literal, run cut at row end",
       BuildTiff({Basic(16, 2, 32773)}, {0x00, 0x7F, 0xFD, 0xFE, 0x01, 0x00, 0xFF}),
       "*--------------*\n********--------\n"},
      {"second directory is the full image", twoDirs, "*--------------*\n"},
      {"rows per strip and byte counts", BuildTiff({withRps}, rows), "*--------------*\n"},
      {"x resolution from the rational, y of wrong type",
       BuildTiff({withRes}, {0x2C, 1, 0, 0, 0, 0, 0, 0, 0x7F, 0xFE}), "*--------------*\n", 30000},
      {"resolution unit inch", BuildTiff({inInches}, {0x2C, 1, 0, 0, 1, 0, 0, 0, 0x7F, 0xFE}),
       "*--------------*\n", 11810},
      {"resolution unit none", BuildTiff({noUnit}, {0x2C, 1, 0, 0, 1, 0, 0, 0, 0x7F, 0xFE}),
       "*--------------*\n", 11810},
  };
  for (const Case& c : cases) {
    RasterState state;
    bool ok = false;
    RasterDesc desc = Read(c.file, state, &ok);
    ASSERT_TRUE(ok) << c.name << ": " << state.lastRasterMessage;
    EXPECT_EQ(ToAscii(desc), c.art) << c.name;
    EXPECT_EQ(desc.xResolution, c.xPpm) << c.name;
  }
}

TEST(TiffCodecTest, StripOffsetArraysAndShortOffsets) {
  // Two LONG offsets: the value field points to the array; the first wins
  // and the rows are read on from there as one sequence.
  std::vector<Entry> dir = Basic(8, 2);
  dir[5] = {273, kLong, 2, kTail};
  Bytes tail = {0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFE};
  Bytes file = BuildTiff({dir}, tail);
  const uint32_t rowsAt = static_cast<uint32_t>(file.size() - 2);
  // BuildTiff moves entry values but not offsets inside the tail, so the first array element is
  // patched afterwards. The array starts 10 bytes before the end: 8 bytes of offsets, then 2 of
  // rows. The second offset stays 0 and would lead into the header if it were followed.
  for (int i = 0; i < 4; ++i) file[file.size() - 10 + i] = static_cast<uint8_t>(rowsAt >> (8 * i));
  RasterState state;
  bool ok = false;
  RasterDesc desc = Read(file, state, &ok);
  ASSERT_TRUE(ok) << state.lastRasterMessage;
  EXPECT_EQ(ToAscii(desc), "*-------\n-------*\n");

  // Two SHORT offsets fit into the value field itself.
  std::vector<Entry> shorts = Basic(8, 1);
  // Built only to learn where the row lands. Changing an entry's value does not move anything, so
  // the offset, 86, still holds in the second build.
  Bytes probe = BuildTiff({shorts}, {0xAA});
  // The first offset sits in the low half, the second, 7, in the high half. Read as one LONG this
  // would be 458838, far past the end of the file.
  shorts[5] = {273, kShort, 2, static_cast<uint32_t>(probe.size() - 1) | (7u << 16)};
  desc = Read(BuildTiff({shorts}, {0xAA}), state, &ok);
  ASSERT_TRUE(ok) << state.lastRasterMessage;
  EXPECT_EQ(ToAscii(desc), "-*-*-*-*\n");
}

TEST(TiffCodecTest, RefusedFilesAndTheirMessages) {
  Bytes motorola = BuildTiff({Basic(8, 1)}, {0});
  motorola[0] = motorola[1] = 'M';
  Bytes not42 = BuildTiff({Basic(8, 1)}, {0});
  not42[2] = 43;
  Bytes dirPastEnd = BuildTiff({Basic(8, 1)}, {0});
  dirPastEnd[4] = 0xF0;
  std::vector<Entry> looped = Basic(8, 1);
  looped.insert(looped.begin(), {254, kLong, 1, 1});
  Bytes loop = BuildTiff({looped}, {0});
  // The reduced mark sends the reader on to the next directory, which is this one again. Without a
  // stop it would never finish.
  loop[8 + 2 + 12 * looped.size()] = 8;  // next directory: itself
  std::vector<Entry> noPhotometric = Basic(8, 1);
  noPhotometric.erase(noPhotometric.begin() + 4);
  std::vector<Entry> eightBits = Basic(8, 1);
  eightBits[2].value = 8;
  // The strip offset 0x3FFFFFFF is just below kTail and so reaches the file unchanged. In the huge
  // claim 0x81 yields 128 bytes, while a single row of 32767 pixels needs 4096.
  ExpectReads(
      ReadTiffFile, "t.tif",
      {
          {"empty", {}, nullptr, "Anfang des TIFF - Files fehlerhaft"},
          {"Motorola order", motorola, nullptr, "Anfang des TIFF - Files fehlerhaft"},
          {"not 42", not42, nullptr, "Anfang des TIFF - Files fehlerhaft"},
          {"directory past the end", dirPastEnd, nullptr, "Anfang des TIFF - Files fehlerhaft"},
          {"directory loop", loop, nullptr, "Anfang des TIFF - Files fehlerhaft"},
          {"no photometric", BuildTiff({noPhotometric}, {0}), nullptr,
           "Fehlende Angaben im TIFF-File"},
          {"8 bits", BuildTiff({eightBits}, {0}), nullptr, "Nur monochrone TIFF-File unterstuetzt"},
          {"LZW", BuildTiff({Basic(8, 1, 5)}, {0}), nullptr,
           "Falsche Komprimierungsart im TIFF-File"},
          {"strip past the end", BuildTiff({Basic(8, 1, 1, 1, 0x3FFFFFFF)}, {0}), nullptr,
           "Fehler beim Einlesen der TIFF-Bilddaten"},
          {"rows missing", BuildTiff({Basic(8, 3)}, {0, 0}), nullptr,
           "Fehler beim Einlesen der TIFF-Bilddaten"},
          {"packbits rows missing", BuildTiff({Basic(8, 2, 32773)}, {0x00, 0x12, 0x00}), nullptr,
           "Fehler beim Einlesen der TIFF-Bilddaten"},
          {"huge claim", BuildTiff({Basic(32767, 32767, 32773)}, {0x81, 0}), nullptr,
           "Fehler beim Einlesen der TIFF-Bilddaten"},
          {"width 65535", BuildTiff({Basic(65535, 0)}, {}), nullptr,
           "Bild zu groß: höchstens 32767 × 32767 Pixel"},
      });
  testing::ExpectOpenFailures(ReadTiffFile, WriteTiffFile, "tif", "Kann TIFF File nicht öffnen",
                              "Kann TIF File nicht zum Schreiben öfffnen");
}

}  // namespace
}  // namespace pixtra::raster
