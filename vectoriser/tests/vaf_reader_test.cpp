/*
 * Feeds hand-written byte sequences to the VAF parser and checks the document or the error message
 * it returns. A record is a type byte, a 16-bit little-endian payload length and the payload,
 * which lets the parser step over types it does not know. In a VafReadResult, ok and message tell
 * whether parsing worked, and document holds the header, the counts, the elements and the box
 * derived from them.
 */
#include "vectoriser/vaf_reader.h"

#include <gtest/gtest.h>

namespace pixtra::vectoriser {
namespace {

std::vector<uint8_t> Minimal() {
  return {9,  12, 0, 4, 0, 3, 0, 1, 0, 1, 0, 2, 0, 2, 0,  // header 4x3, box 1,1 .. 2,2
          10, 8,  0, 1, 0, 0, 0, 2, 0, 0, 0,              // resolution 1 x 2
          1,  5,  0, 2, 1, 0, 0, 0,                       // one line
          2,  8,  0, 1, 0, 1, 0, 2, 0, 2, 0};
}

TEST(VafReader, ReadsRecordsInOrderAndSkipsUnknownTypes) {
  std::vector<uint8_t> bytes = Minimal();
  // Four records: type 200 with three payload bytes, an object begin (7), an object end (8) and
  // type 33 without payload. The two unknown ones are counted by RecordsOf but are no elements, so
  // with the line there are three elements.
  const uint8_t unknown[] = {200, 3, 0, 9, 9, 9, 7, 0, 0, 8, 0, 0, 33, 0, 0};
  bytes.insert(bytes.end(), std::begin(unknown), std::end(unknown));
  VafReadResult r = ParseVaf(bytes);
  ASSERT_TRUE(r.ok) << r.message;
  const VafDocument& d = r.document;
  EXPECT_EQ(d.header, (VafHeader{4, 3, 1, 1, 2, 2}));
  EXPECT_EQ(d.resolution, (VafResolution{1, 2}));
  EXPECT_EQ(d.CountFor(kVafLine), 1);
  EXPECT_EQ(d.CountFor(kVafArc), -1) << "absent key";
  ASSERT_EQ(d.elements.size(), 3u);
  EXPECT_EQ(std::get<VafLine>(d.elements[0]), (VafLine{{1, 1}, {2, 2}}));
  EXPECT_TRUE(std::holds_alternative<VafObjectBegin>(d.elements[1]));
  EXPECT_EQ(d.RecordsOf(200), 1);
  EXPECT_EQ(d.RecordsOf(33), 1);
  EXPECT_EQ(d.RecordsOf(kVafObjectEnd), 1);
  EXPECT_EQ(d.fileSize, bytes.size());
}

TEST(VafReader, DrawingBoxFollowsTheWriterRules) {
  std::vector<uint8_t> bytes = Minimal();
  // A Bezier whose control points lie far outside: only its end points count.
  const uint8_t bezier[] = {6, 16,   0,    5,    0,    1, 0,    0, 0,   3,
                            0, 0xff, 0x7f, 0xff, 0x7f, 0, 0x80, 0, 0x80};
  bytes.insert(bytes.end(), std::begin(bezier), std::end(bezier));
  VafDocument d = ParseVaf(bytes).document;
  // The end points 5,1 and 0,3 widen the line's box 1,1 .. 2,2 to 0,1 .. 5,3; the control points
  // sit at 32767 and -32768.
  EXPECT_EQ(d.DrawingBox(), (VafBox{0, 1, 5, 3}));
  EXPECT_FALSE(d.HeaderBoxMatches()) << "the header says 1,1 .. 2,2";
  EXPECT_TRUE(ParseVaf(Minimal()).document.HeaderBoxMatches());
  EXPECT_EQ(ParseVaf({}).document.DrawingBox(), VafBox{});
}

TEST(VafReader, EmptyInputIsAnEmptyDocument) {
  VafReadResult r = ParseVaf({});
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.document.hasHeader);
  EXPECT_FALSE(r.document.hasResolution);
}

TEST(VafReader, BrokenFilesAreMessagesNotCrashes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = Minimal();
  // The final line record still announces 8 payload bytes, but 7 are left.
  cut.pop_back();
  // The third case ends where its length says, but 4 bytes hold one point and a line needs two.
  const Case cases[] = {
      {"record head cut off", {9, 12}},
      {"payload cut off", cut},
      {"line too short for its fields", {2, 4, 0, 1, 0, 1, 0}},
      {"unknown type longer than the file", {77, 0xff, 0xff, 1}},
  };
  for (const Case& c : cases) {
    VafReadResult r = ParseVaf(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.message.find("VAF-Datei"), std::string::npos) << c.what;
  }
}

TEST(VafReader, MissingFileIsAMessage) {
  VafReadResult r = ReadVafFile("/nonexistent-dir/x.vaf");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.empty());
}

}  // namespace
}  // namespace pixtra::vectoriser
