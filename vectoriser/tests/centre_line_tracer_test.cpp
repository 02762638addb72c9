/*
 * Runs centre-line tracing over small ASCII-art bitmaps and compares the resulting paths, pixel
 * marks and drawing records with hand-worked values. Tests that open a run call the tracer or its
 * helper steps directly: a trace fills the point table and leaves its marks in the run's image, 2
 * for a used pixel and 3 for one that a later path may still cross. Those marks stay between calls
 * on the same run, so the order of traces is part of what is tested. The scan tests instead trace
 * a whole picture and check the finished file, its counters and the marked image.
 */
#include "vectoriser/centre_line_tracer.h"

#include <gtest/gtest.h>

#include "centre_line_fixture.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {
namespace {

using testing::OpenCentreLineRun;

// Copies only the first count entries, so a whole path can be compared in one expectation.
std::vector<PixelPoint> Points(const PathPointTable& t) {
  std::vector<PixelPoint> out;
  for (int i = 0; i < t.count; ++i) out.push_back(t.At(i));
  return out;
}

// The pixel has no neighbour to step to, so the table stays empty, yet its mark still changes from
// 0 to 2 and it no longer counts as untouched ink.
TEST(TraceCentreLine, IsolatedPixelIsMarkedUsedAndGivesNoPath) {
  OpenCentreLineRun r("---\n-*-\n---\n");
  ASSERT_TRUE(r.opened());
  PathPointTable table;
  const CentreLineTrace trace = TraceCentreLine(r.run(), 1, 1, table);
  EXPECT_FALSE(trace.cut);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(r.Marks(), "---\n-2-\n---\n");
}

TEST(TraceCentreLine, HorizontalLineRunsFromLeftToRight) {
  OpenCentreLineRun r("------------\n-**********-\n------------\n");
  ASSERT_TRUE(r.opened());
  PathPointTable table;
  EXPECT_FALSE(TraceCentreLine(r.run(), 1, 1, table).cut);
  ASSERT_EQ(table.count, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(table.At(i), (PixelPoint{int16_t(1 + i), 1})) << i;
    // Cc holds the step from a point to the next one, so the last point, with nothing after it,
    // has 0.
    EXPECT_EQ(table[i].Cc, i < 9 ? kEast : 0) << i;
  }
  EXPECT_EQ(r.Marks(), "------------\n-2222222222-\n------------\n");
}

constexpr const char* kCross =
    "-----*-----\n"
    "-----*-----\n"
    "-----*-----\n"
    "-----*-----\n"
    "-----*-----\n"
    "***********\n"
    "-----*-----\n"
    "-----*-----\n"
    "-----*-----\n"
    "-----*-----\n"
    "-----*-----\n";

// The vertical trace goes first and marks the shared pixel (5, 5) with 3 instead of 2. The
// horizontal trace can then run through it and get all 11 points. That second pass turns the mark
// into 2.
TEST(TraceCentreLine, CrossLeavesItsCentreFreeForTheSecondPath) {
  OpenCentreLineRun r(kCross);
  ASSERT_TRUE(r.opened());
  PathPointTable table;
  TraceCentreLine(r.run(), 5, 0, table);
  ASSERT_EQ(table.count, 11);
  EXPECT_EQ(table.At(0), (PixelPoint{5, 0}));
  EXPECT_EQ(table.At(10), (PixelPoint{5, 10}));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(table[i].Cc, kSouth) << i;
  EXPECT_EQ(r.image().PixelAt(5, 5), 3);

  TraceCentreLine(r.run(), 0, 5, table);
  ASSERT_EQ(table.count, 11);
  EXPECT_EQ(table.At(0), (PixelPoint{0, 5}));
  EXPECT_EQ(table.At(5), (PixelPoint{5, 5}));
  EXPECT_EQ(table.At(10), (PixelPoint{10, 5}));
  EXPECT_EQ(r.image().PixelAt(5, 5), 2);
}

TEST(ScanCentreLines, CrossGivesTwoStraightPaths) {
  testing::ModeRun r = testing::TraceArt(kCross);
  // Objects come in the order in which the scan meets their ink: (5, 0) lies in the top row, and
  // (0, 5) is the next start once the vertical path is marked.
  EXPECT_EQ(testing::Describe(r.vaf),
            "begin\nline (5, 0) -> (5, 10)\nend\nbegin\nline (0, 5) -> (10, 5)\nend\n");
  EXPECT_EQ(r.counters.objectCount, 2);
  EXPECT_EQ(r.vaf.CountFor(kVafLine), 2);
}

// A full piece holds 1200 points and the next piece starts on its last point. The pieces cover x 0
// to 1199, 1199 to 2398 and 2398 to 2999. The counts therefore add up to 3002 for 3000 pixels,
// because two joints are counted twice.
TEST(TraceCentreLine, LongLineIsCutIntoJoiningPieces) {
  const std::string art = std::string(3000, '*') + "\n";
  OpenCentreLineRun r(art);
  ASSERT_TRUE(r.opened());
  PathPointTable table;
  std::vector<int> counts;
  std::vector<PixelPoint> firsts, lasts;
  CentreLineTrace trace = TraceCentreLine(r.run(), 0, 0, table);
  // The same table is refilled by each trace, so the count and both ends must be noted before the
  // next call.
  counts.push_back(table.count);
  firsts.push_back(table.At(0));
  lasts.push_back(table.At(table.count - 1));
  while (trace.cut) {
    EXPECT_EQ(trace.continuation, table.At(table.count - 1));
    trace = TraceCentreLine(r.run(), trace.continuation.x, trace.continuation.y, table);
    counts.push_back(table.count);
    firsts.push_back(table.At(0));
    lasts.push_back(table.At(table.count - 1));
  }
  EXPECT_EQ(counts, (std::vector<int>{1200, 1200, 602}));
  EXPECT_EQ(firsts, (std::vector<PixelPoint>{{0, 0}, {1199, 0}, {2398, 0}}));
  EXPECT_EQ(lasts, (std::vector<PixelPoint>{{1199, 0}, {2398, 0}, {2999, 0}}));
  EXPECT_EQ(table[table.count - 1].Cc, 0);
}

TEST(ScanCentreLines, LongLineIsWrittenAsJoiningLines) {
  testing::ModeRun r = testing::TraceArt("-" + std::string(3000, '*') + "-\n");
  const std::vector<VafElement> strokes = testing::Strokes(r.vaf);
  ASSERT_EQ(strokes.size(), 3u) << testing::Describe(r.vaf);
  // Each piece ends on ink of its neighbour, so the end extension pulls it
  // one pixel into the next piece.
  EXPECT_EQ(std::get<VafLine>(strokes[0]), (VafLine{{1, 0}, {1201, 0}}));
  // Starts are extended as well. This piece is traced from 1200 to 2399 and written from 1199 to
  // 2400, while the outer ends of the line, at 1 and 3000, have no ink beyond them and stay put.
  EXPECT_EQ(std::get<VafLine>(strokes[1]), (VafLine{{1199, 0}, {2400, 0}}));
  EXPECT_EQ(std::get<VafLine>(strokes[2]), (VafLine{{2398, 0}, {3000, 0}}));
  EXPECT_EQ(r.counters.objectCount, 3);
}

TEST(TraceCentreLine, StartInsideALineWalksToItsEndFirst) {
  // The scan meets the apex first; the path must still run end to end.
  OpenCentreLineRun r(
      "----*----\n"
      "---*-*---\n"
      "--*---*--\n"
      "-*-----*-\n");
  ASSERT_TRUE(r.opened());
  PathPointTable table;
  TraceCentreLine(r.run(), 4, 0, table);
  EXPECT_EQ(Points(table),
            (std::vector<PixelPoint>{{1, 3}, {2, 2}, {3, 1}, {4, 0}, {5, 1}, {6, 2}, {7, 3}}));
  EXPECT_EQ(r.Marks(),
            "----2----\n"
            "---2-2---\n"
            "--2---2--\n"
            "-2-----2-\n");
}

// One walk to a line's end: where it starts, and the end and first trace direction it must give.
struct LineEndRow {
  const char* name;
  const char* art;
  PixelPoint start;
  LineEnd expected;
};

// GoogleTest prints parameters through this function, so a failure shows the row's name instead of
// raw bytes.
void PrintTo(const LineEndRow& row, std::ostream* os) { *os << row.name; }

class FindLineEndCases : public ::testing::TestWithParam<LineEndRow> {};

// The expected direction leads from the end back along the line, so it is the reverse of the
// walk's last step: a walk to the south-east gives kNorthWest.
TEST_P(FindLineEndCases, GivesTheEndAndTheStartDirection) {
  OpenCentreLineRun r(GetParam().art);
  ASSERT_TRUE(r.opened());
  const LineEnd end = FindLineEnd(r.image(), GetParam().start.x, GetParam().start.y);
  EXPECT_EQ(end.end, GetParam().expected.end);
  EXPECT_EQ(end.direction, GetParam().expected.direction);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLineEndCases,
    ::testing::Values(
        LineEndRow{"PlainEnd", "---*\n--*-\n-*--\n*---\n", {3, 0}, {{0, 3}, kNorthEast}},
        // two ways on: one more step, then the trace starts back up the line
        LineEndRow{"Fork",
                   "-----*\n----*-\n---*--\n--*---\n-*-*--\n*-----\n",
                   {5, 0},
                   {{1, 4}, kNorthEast}},
        // round a ring and back to the start: trace it eastwards from there
        LineEndRow{"Ring", "-**-\n*--*\n*--*\n-**-\n", {1, 0}, {{1, 0}, kEast}},
        LineEndRow{"SouthEastWalk", "*--\n-*-\n--*\n", {0, 0}, {{2, 2}, kNorthWest}},
        // a last step to the north-west has no start direction
        LineEndRow{"NorthWestWalk", "*----\n-*-**\n--*--\n", {3, 1}, {{0, 0}, kNoDirection}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkRow {
  const char* name;
  const char* art;  // the step goes from (2, 2)
  int direction;
  // 2 when the pixel is used up, 3 when another path may still pass through it.
  int expected;  // mark of the entered pixel
};

void PrintTo(const MarkRow& row, std::ostream* os) { *os << row.name; }

class MarkStep : public ::testing::TestWithParam<MarkRow> {};

TEST_P(MarkStep, MarksTheEnteredPixel) {
  OpenCentreLineRun r(GetParam().art);
  ASSERT_TRUE(r.opened());
  const int d = GetParam().direction;
  MarkStepPixel(r.image(), 2, 2, d);
  // PixelAt takes the row first, so the y offset comes before the x offset.
  EXPECT_EQ(r.image().PixelAt(2 + kDirectionDy[size_t(d)], 2 + kDirectionDx[size_t(d)]),
            GetParam().expected);
}

// In the rows that expect 3, the entered pixel has ink on both sides across the step. Going east
// from (2, 2) enters (3, 2), and the crossing has ink at (3, 1) and (3, 3). The T has it only at
// (3, 3), so its pixel is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkStep,
    ::testing::Values(
        MarkRow{"EastLineIsUsed", "-----\n-----\n*****\n-----\n-----\n", kEast, 2},
        MarkRow{"EastIntoCrossingIsFree", "---*-\n---*-\n*****\n---*-\n---*-\n", kEast, 3},
        MarkRow{"EastIntoTIsUsed", "-----\n-----\n*****\n---*-\n---*-\n", kEast, 2},
        MarkRow{"SouthIntoCrossingIsFree", "--*--\n--*--\n--*--\n*****\n--*--\n", kSouth, 3},
        MarkRow{"NorthEastAcrossADiagonalIsFree", "--*-*\n---*-\n--*-*\n-----\n-----\n", kNorthEast,
                3},
        MarkRow{"NorthEastAlongADiagonalIsUsed", "----*\n---*-\n--*--\n-*---\n*----\n", kNorthEast,
                2},
        MarkRow{"SouthWestAcrossADiagonalIsFree", "-----\n-----\n*-*--\n-*---\n--*--\n", kSouthWest,
                3}),
    [](const auto& info) { return std::string(info.param.name); });

// The first start has ink above, below and to the east, so it keeps mark 3. The second has a
// single neighbour, to the west, and gets 2.
TEST(MarkStartPixel, BranchingStartStaysFreeAnEndIsUsed) {
  OpenCentreLineRun branching("-----\n--*--\n--**-\n--*--\n-----\n");
  ASSERT_TRUE(branching.opened());
  MarkStartPixel(branching.image(), 2, 2, kEast);
  EXPECT_EQ(branching.image().PixelAt(2, 2), 3);
  OpenCentreLineRun end("-----\n--**-\n-----\n");
  ASSERT_TRUE(end.opened());
  MarkStartPixel(end.image(), 3, 1, kWest);
  EXPECT_EQ(end.image().PixelAt(1, 3), 2);
}

// Lone pixels are marked but open no object, so even the object brackets are absent.
TEST(ScanCentreLines, WhiteImageAndDotsWriteNothing) {
  testing::ModeRun r = testing::TraceArt("--------\n--*-----\n------*-\n--------\n");
  EXPECT_TRUE(r.vaf.elements.empty());
  EXPECT_EQ(r.image, "--------\n--2-----\n------2-\n--------\n");
}

TEST(ScanCentreLines, ThickBlobEndsWithAValidFile) {
  // Centre-line mode expects thin lines; a filled block must still end, with
  // every ink pixel used and counts that match the records.
  std::string art;
  for (int y = 0; y < 40; ++y) art += std::string(60, '*') + "\n";
  testing::ModeRun r = testing::TraceArt(art);
  // Only unmarked ink prints as '*', so this accepts both 2 and 3.
  EXPECT_EQ(r.image.find('*'), std::string::npos);
  // Which kinds of record a block yields is left open; there must just be at least one.
  EXPECT_GT(r.counters.lineCount + r.counters.bezierCount + r.counters.arcCount, 0);
  EXPECT_EQ(r.vaf.CountFor(kVafLine), r.vaf.RecordsOf(kVafLine));
  EXPECT_EQ(r.vaf.CountFor(kVafBezier), r.vaf.RecordsOf(kVafBezier));
  EXPECT_EQ(r.vaf.CountFor(kVafArc), r.vaf.RecordsOf(kVafArc));
  EXPECT_EQ(r.vaf.CountFor(kVafObjectBegin), r.vaf.RecordsOf(kVafObjectBegin));
}

}  // namespace
}  // namespace pixtra::vectoriser
