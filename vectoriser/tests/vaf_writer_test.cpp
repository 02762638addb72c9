/*
 * Writes VAF files with VafWriter and checks them as raw bytes or through the reader. The full
 * calling order is Open, ResetTotals, WriteHeader, the count records, the geometry, FinishFile and
 * Close. The header and the count records go out before the geometry, so FinishFile goes back and
 * patches in the box and the totals gathered meanwhile. Close reports whether the file arrived;
 * the failure tests make writes fall short to see that a loss is still known at that point.
 */
#include "vectoriser/vaf_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testsupport/file_bytes.h"
#include "testsupport/file_size_limit.h"
#include "trace_bitmap_fixture.h"
#include "vectoriser/geometry_pen.h"
#include "vectoriser/vaf_reader.h"
#include "vectoriser/vaf_sink.h"

namespace pixtra::vectoriser {
namespace {

using testing::TempPath;

using pixtra::testsupport::FileSizeLimit;
using pixtra::testsupport::ReadBytes;

// Writes one file through the whole calling order, with `body` between the count
// records and FinishFile.
template <class Body>
VafDocument WriteFile(VafWriter& w, const std::filesystem::path& path, Body body) {
  // EXPECT is used here because a failing ASSERT returns without a value, which a function
  // returning a document cannot do.
  EXPECT_TRUE(w.Open(path));
  w.ResetTotals();
  w.WriteHeader(640, 480, 11811, 3937);
  for (uint8_t key : kVafCountKeys) w.WriteCountRecord(key);
  body(w);
  w.FinishFile();
  EXPECT_TRUE(w.Close());
  VafReadResult r = ReadVafFile(path);
  EXPECT_TRUE(r.ok) << r.message;
  return r.document;
}

TEST(VafWriter, EmptyFileIs58BytesWithZeroCountsAndTheEmptyBox) {
  auto path = TempPath("empty.vaf");
  VafWriter w;
  VafDocument doc = WriteFile(w, path, [](VafWriter&) {});
  EXPECT_EQ(std::filesystem::file_size(path), 58u);
  EXPECT_EQ(doc.header, (VafHeader{640, 480, 30000, 30000, 0, 0}));
  EXPECT_EQ(doc.resolution, (VafResolution{11811, 3937}));
  std::vector<VafCount> zeros = {{2, 0}, {4, 0}, {7, 0}, {6, 0}};
  EXPECT_EQ(doc.counts, zeros);
  EXPECT_TRUE(doc.elements.empty());
  EXPECT_EQ(w.counters(), RunCounters{});
}

TEST(VafWriter, ExactBytesOfHeaderAndOneLine) {
  auto path = TempPath("bytes.vaf");
  VafWriter w;
  WriteFile(w, path, [](VafWriter& w) { w.WriteLine(10, 20, 30, 5); });
  // Numbers are little-endian: 640 is 0x0280 and goes out as 80 02, 11811 is 0x2e23 and 3937 is
  // 0x0f61. The line runs from 10,20 to 30,5, so the box sorts each coordinate into minimum and
  // maximum while the line record keeps the drawing direction.
  std::vector<uint8_t> expected = {9,  12, 0,  0x80, 2,    0xe0, 1, 10,   0,    5, 0,
                                   30, 0,  20, 0,  // header, box 10,5 .. 30,20
                                   10, 8,  0,  0x23, 0x2e, 0,    0, 0x61, 0x0f, 0, 0,  // resolution
                                   1,  5,  0,  2,    1,    0,    0, 0,                 // lines 1
                                   1,  5,  0,  4,    0,    0,    0, 0,                 // arcs 0
                                   1,  5,  0,  7,    0,    0,    0, 0,                 // objects 0
                                   1,  5,  0,  6,    0,    0,    0, 0,                 // Beziers 0
                                   2,  8,  0,  10,   0,    20,   0, 30,   0,    5, 0};
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST(VafWriter, BoxTakesOnlyEndPointsOfArcsAndBeziers) {
  auto path = TempPath("box.vaf");
  VafWriter w;
  VafDocument doc = WriteFile(w, path, [](VafWriter& w) {
    w.BeginObject();
    w.WriteBezier({{50, 60}, {70, 80}, {-100, -100}, {900, 900}});
    w.WriteArc({{40, 65}, {60, 90}, {-500, 500}, 1000, 1000, 0, 3600});
    w.EndObject();
  });
  // Minimum x 40 and maximum y 90 come from the arc, minimum y 60 and maximum x 70 from the
  // Bezier. The control points and the arc's third point lie outside and have no effect.
  EXPECT_EQ(doc.header, (VafHeader{640, 480, 40, 60, 70, 90}));
  EXPECT_EQ(doc.CountFor(kVafBezier), 1);
  EXPECT_EQ(doc.CountFor(kVafArc), 1);
  EXPECT_EQ(doc.CountFor(kVafObjectBegin), 1);
  EXPECT_EQ(doc.CountFor(kVafLine), 0);
  ASSERT_EQ(doc.elements.size(), 4u);
  EXPECT_EQ(std::get<VafBezier>(doc.elements[1]),
            (VafBezier{{50, 60}, {70, 80}, {-100, -100}, {900, 900}}));
  EXPECT_EQ(std::get<VafArc>(doc.elements[2]).angle2, 3600);
}

TEST(VafWriter, CountsAndBoxLiveUntilTheNextReset) {
  auto path = TempPath("persist.vaf");
  VafWriter w;
  WriteFile(w, path, [](VafWriter& w) {
    for (int i = 0; i < 40000; ++i) w.WriteLine(i % 100, 1, 2, 3);
  });
  EXPECT_EQ(w.counters().lineCount, 40000) << "counts beyond 16 bits";
  // The start points cover x 0 to 99 at y 1 and the common end point is 2,3, which makes 0,1 ..
  // 99,3.
  EXPECT_EQ(w.box(), (VafBox{0, 1, 99, 3}));
  EXPECT_EQ(ReadVafFile(path).document.CountFor(kVafLine), 40000);
  w.ResetTotals();
  EXPECT_EQ(w.counters(), RunCounters{});
  EXPECT_EQ(w.box(), VafBox{});
}

TEST(VafWriter, ShortWritesSetTheFlagAndStillCount) {
  const auto path = TempPath("short.vaf");
  VafWriter w;
  {
    FileSizeLimit limit(1000);
    ASSERT_TRUE(w.Open(path));
    w.ResetTotals();
    w.WriteHeader(10, 10, 0, 0);
    for (uint8_t key : kVafCountKeys) w.WriteCountRecord(key);
    int written = 0;
    // The records so far take 58 bytes and a line takes 11, so 358 lines nearly fill the buffer
    // (58 + 3938 = 3996) and the flag is due soon after. The cap of 10000 ends the loop if the
    // flag never comes.
    while (!w.vafWriteFailed() && written < 10000) {
      w.WriteLine(1, 2, 3, 4);
      ++written;
    }
    EXPECT_TRUE(w.vafWriteFailed()) << "the 4000-byte buffer must overflow";
    // The line whose write failed is counted as well, so the totals tell what was handed to the
    // writer, not what was stored.
    EXPECT_EQ(w.counters().lineCount, written);
    w.ResetTotals();
    EXPECT_FALSE(w.vafWriteFailed());
    w.Discard();

    // Records that are still in the stream buffer fail only when it is flushed.
    ASSERT_TRUE(w.Open(path));
    w.ResetTotals();
    w.WriteHeader(10, 10, 0, 0);
    // Header and resolution are 26 bytes and 100 lines are 1100, together 1126: over the 1000
    // bytes allowed but under the 4000-byte buffer, so the loss stays unnoticed until FinishFile.
    for (int i = 0; i < 100; ++i) w.WriteLine(1, 2, 3, 4);
    EXPECT_FALSE(w.vafWriteFailed());
    w.FinishFile();
    EXPECT_TRUE(w.vafWriteFailed());
    EXPECT_FALSE(w.Close()) << "the lost records are not forgotten by a second flush";
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "a broken file never takes the name";
}

TEST(VafWriter, ADeviceTargetGetsTheWholeFileOrAFailure) {
  VafWriter w;
  for (const char* device : {"/dev/null", "/dev/full"}) {
    SCOPED_TRACE(device);
    ASSERT_TRUE(w.Open(device));
    w.ResetTotals();
    w.WriteHeader(10, 10, 0, 0);
    for (uint8_t key : kVafCountKeys) w.WriteCountRecord(key);
    w.WriteLine(1, 2, 3, 4);
    w.FinishFile();
    EXPECT_FALSE(w.vafWriteFailed()) << "the counts are patched in a private copy";
    // /dev/full can be opened but refuses writes for lack of space, so the failure appears at
    // Close, when the finished copy goes to the device.
    EXPECT_EQ(w.Close(), std::string(device) == "/dev/null");
  }
}

TEST(GeometryPenOnVafSink, StrokesFromTheCurrentPoint) {
  auto path = TempPath("pen.vaf");
  VafWriter w;
  VafDocument doc = WriteFile(w, path, [](VafWriter& w) {
    VafSink sink(w);
    GeometryPen pen(sink);
    pen.BeginObject();
    pen.MoveTo(1, 2);
    pen.LineTo(5, 2);
    // The pen's current point becomes the Bezier's end point 9,9 and not a control point, so the
    // next LineTo starts there. MoveTo writes no record, which leaves six elements in total.
    pen.BezierTo(VafPoint{5, 2}, VafPoint{9, 9}, VafPoint{6, 0}, VafPoint{9, 5});
    pen.LineTo(1, 2);
    pen.ArcTo(VafArc{{1, 2}, {3, 4}, {2, 3}, 1, 1, 0, 900});
    EXPECT_EQ(pen.current(), (FitPoint{3, 4}));
    pen.EndObject();
  });
  ASSERT_EQ(doc.elements.size(), 6u);
  EXPECT_EQ(std::get<VafLine>(doc.elements[1]), (VafLine{{1, 2}, {5, 2}}));
  EXPECT_EQ(std::get<VafBezier>(doc.elements[2]), (VafBezier{{5, 2}, {9, 9}, {6, 0}, {9, 5}}));
  EXPECT_EQ(std::get<VafLine>(doc.elements[3]), (VafLine{{9, 9}, {1, 2}}));
  EXPECT_EQ(std::get<VafArc>(doc.elements[4]), (VafArc{{1, 2}, {3, 4}, {2, 3}, 1, 1, 0, 900}));
  EXPECT_TRUE(std::holds_alternative<VafObjectEnd>(doc.elements[5]));
}

TEST(VafWriter, SetResolutionChangesOnlyTheResolutionBytes) {
  auto path = TempPath("res.vaf");
  VafWriter w;
  WriteFile(w, path, [](VafWriter& w) { w.WriteLine(1, 1, 2, 2); });
  std::vector<uint8_t> before = ReadBytes(path);
  ASSERT_TRUE(VafWriter::SetResolution(path, 23622, -5));
  std::vector<uint8_t> after = ReadBytes(path);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // The header record is 15 bytes and the type and length of the resolution record 3 more, so
    // its two 32-bit values lie in bytes 18 to 25.
    if (i >= 18 && i < 26) continue;  // the resolution payload
    EXPECT_EQ(after[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(ReadVafFile(path).document.resolution, (VafResolution{23622, -5}));
  // A missing file has to be refused, not created as a side effect of opening it for the patch.
  EXPECT_FALSE(VafWriter::SetResolution(TempPath("missing.vaf"), 1, 1));
  EXPECT_FALSE(std::filesystem::exists(TempPath("missing.vaf")));
}

TEST(VafWriter, FinishFileWithoutCountRecordsOrHeaderChangesNothing) {
  auto path = TempPath("bare.vaf");
  VafWriter w;
  ASSERT_TRUE(w.Open(path));
  w.ResetTotals();
  // With no header this line starts at offset 0. A box patch at its usual place, byte 7, would
  // overwrite the line's end point.
  w.WriteLine(1, 2, 3, 4);
  w.FinishFile();
  w.WriteLine(5, 6, 7, 8);  // writing goes on at the end after the patches
  ASSERT_TRUE(w.Close());
  std::vector<uint8_t> expected = {2, 8, 0, 1, 0, 2, 0, 3, 0, 4, 0,
                                   2, 8, 0, 5, 0, 6, 0, 7, 0, 8, 0};
  EXPECT_EQ(ReadBytes(path), expected);
}

}  // namespace
}  // namespace pixtra::vectoriser
