#include "vectoriser/outline_tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "outline_grid.h"
#include "trace_bitmap_fixture.h"
#include "vectoriser/corner_detector.h"

namespace pixtra::vectoriser {
namespace {

using test::OutlineGrid;

// pieces and closing grow together, one entry per Piece call, so closing[i] belongs to pieces[i].
// objects and ends count the begin and end calls, which must come to one each for a trace.
struct RecordedOutline {
  int objects = 0;
  int ends = 0;
  std::vector<PixelPoint> moves;
  std::vector<std::vector<PixelPoint>> pieces;
  std::vector<bool> closing;
  int pumps = 0;
};

struct RecordingSink {
  RecordedOutline out;
  void Pump() { ++out.pumps; }
  void Progress() {}
  void BeginObject() { ++out.objects; }
  void EndObject() { ++out.ends; }
  void MoveTo(PixelPoint p) { out.moves.push_back(p); }
  void Piece(std::span<const PixelPoint> points, bool closing) {
    out.pieces.emplace_back(points.begin(), points.end());
    out.closing.push_back(closing);
  }
};

RecordedOutline Trace(OutlineGrid& grid, int x, int y, int side, double cornerAngle = 40.0) {
  RecordingSink sink;
  PixelGeometry geometry;
  TraceOutline(grid, x, y, side, geometry, cornerAngle, sink);
  return sink.out;
}

// Every piece starts where the one before it ended, the first at the move
// and the last back at the first point.
void ExpectClosedChain(const RecordedOutline& o) {
  ASSERT_EQ(o.objects, 1);
  ASSERT_EQ(o.ends, 1);
  ASSERT_EQ(o.moves.size(), 1u);
  ASSERT_FALSE(o.pieces.empty());
  PixelPoint at = o.moves[0];
  for (size_t i = 0; i < o.pieces.size(); ++i) {
    ASSERT_FALSE(o.pieces[i].empty());
    EXPECT_EQ(o.pieces[i].front(), at) << "piece " << i;
    // The closing flag is allowed on the last piece alone, and required there.
    EXPECT_EQ(o.closing[i], i + 1 == o.pieces.size());
    at = o.pieces[i].back();
  }
  EXPECT_EQ(at, o.moves[0]);
}

// Consecutive points of a piece are 8-neighbours (or the closing point).
void ExpectConnectedPieces(const RecordedOutline& o) {
  // The bound skips each piece's last step, so a piece of two points is not checked at all. A
  // point that repeats the one before it fails too, as dx + dy is then 0.
  for (const auto& piece : o.pieces)
    for (size_t i = 0; i + 2 < piece.size(); ++i) {
      int dx = std::abs(piece[i + 1].x - piece[i].x);
      int dy = std::abs(piece[i + 1].y - piece[i].y);
      EXPECT_TRUE(dx <= 1 && dy <= 1 && dx + dy > 0) << piece[i] << " -> " << piece[i + 1];
    }
}

// Directions number the eight neighbours from 1 in the east, anticlockwise on screen: 2 is
// north-east, 5 west, 8 south-east. expected lists moved, x, y and direction, so {true, 2, 0, 2}
// is a step from (1, 1) to the pixel up and to the right.
struct FollowCase {
  const char* name;
  const char* art;
  int x, y, side, d;
  ContourStep expected;
};

void PrintTo(const FollowCase& c, std::ostream* out) { *out << c.name; }

class NextContourPixelTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(NextContourPixelTest, TakesFirstInkCandidate) {
  const FollowCase& c = GetParam();
  OutlineGrid grid = OutlineGrid::FromAscii(c.art);
  ContourStep s = NextContourPixel(grid, c.x, c.y, c.side, c.d);
  EXPECT_EQ(s.moved, c.expected.moved);
  if (c.expected.moved) {
    EXPECT_EQ(s.x, c.expected.x);
    EXPECT_EQ(s.y, c.expected.y);
    EXPECT_EQ(s.direction, c.expected.direction);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextContourPixelTest,
    ::testing::Values(
        // Outer boundary from a block's top-left pixel goes east along the top.
        FollowCase{"OuterTopEdge", "---\n-**\n-**\n", 1, 1, 0, 1, {true, 2, 1, 1}},
        // It turns left (north-east) before going straight.
        FollowCase{"OuterPrefersLeft", "--*\n-**\n---\n", 1, 1, 0, 1, {true, 2, 0, 2}},
        // A hole boundary turns right first: south-east from direction 1.
        FollowCase{"HolePrefersRight", "---\n-**\n--*\n", 1, 1, 1, 1, {true, 2, 2, 8}},
        // Corner marks are followed like ink.
        FollowCase{"FollowsCornerMark", "---\n-*#\n---\n", 1, 1, 0, 1, {true, 2, 1, 1}},
        // Traced pixels are ink to the follower: outlines may share them.
        FollowCase{"FollowsTracedPixels", "--o\n-**\n---\n", 1, 1, 0, 1, {true, 2, 0, 2}},
        // At the tip of a one-pixel spike it turns back the way it came.
        FollowCase{"TurnsBackAtASpikeTip", "*--\n**-\n---\n", 1, 1, 0, 1, {true, 0, 1, 5}},
        FollowCase{"HoleTurnsBackToo", "---\n**-\n---\n", 1, 1, 1, 1, {true, 0, 1, 5}},
        // A lone pixel is the only place it stops.
        FollowCase{"LonePixelStops", "---\n-*-\n---\n", 1, 1, 0, 1, {false, 0, 0, 0}},
        // Outside the image counts as background.
        FollowCase{"EdgeOfImage", "**\n", 0, 0, 0, 1, {true, 1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The row cache hands the follower all eight neighbours at once and the step
// is looked up; the grid is read one pixel at a time. From every pixel of
// random pictures (all four values, the edges, bytes split every way), in
// every direction and on both sides, both take the same step and mark the
// same cracks.
TEST(NextContourPixelTest, LookedUpStepIsTheStepRead) {
  std::mt19937 random(5);
  for (const int width : {5, 16, 17, 37}) {
    const int height = 9;
    std::vector<std::vector<int>> pixels(height, std::vector<int>(size_t(width)));
    OutlineGrid grid(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned r = random() % 8;
        const int value = r < 4 ? 1 : r < 6 ? 0 : int(r) - 4;  // half background
        pixels[size_t(y)][size_t(x)] = value;
        grid.SetPixel(y, x, value);
      }
    const auto path = testing::TempPath("follow.bmp");
    testing::WriteBytes(path, testing::TraceBitmapBytes(width, height, pixels));
    RasterRowSource source;
    ASSERT_EQ(source.Open(path, kRowCacheBudget, nullptr), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int side : {kOuterBoundary, kHoleBoundary})
          for (int d = 1; d <= 8; ++d) {
            CrackMarks read(width, height), looked(width, height);
            const ContourStep a = NextContourPixel(grid, x, y, side, d, &read);
            const ContourStep b = NextContourPixel(source, x, y, side, d, &looked);
            SCOPED_TRACE(::testing::Message() << width << " wide, at " << x << "," << y << " side "
                                              << side << " d " << d);
            ASSERT_EQ(a.moved, b.moved);
            ASSERT_EQ(a.direction, b.direction);
            ASSERT_EQ(a.x, b.x);
            ASSERT_EQ(a.y, b.y);
            for (int cx : {x, x + 1}) ASSERT_EQ(read.Marked(cx, y), looked.Marked(cx, y)) << cx;
          }
  }
}

// The marks against a plain set, the scan going down row by row. Each row
// marks its own row, rows below it and the row it has left, in bursts of one
// crack up to more than a row's worth (lists of one block and of several,
// lists turned into bits, bits given back and taken again); the cracks at
// both row ends and outside them are included.
TEST(CrackMarksTest, AnswersLikeASetOfTheRowsNotLeft) {
  std::mt19937 random(11);
  for (const int width : {1, 30, 31, 100, 300, 700}) {
    const int height = 12;
    const int rowWords = (width + 2 + 31) / 32;
    CrackMarks marks(width, height);
    std::set<std::pair<int, int>> reference;
    for (int row = 0; row < height; ++row) {
      marks.BeginRow(row);
      for (const int burst : {1, 5, 9, 17, rowWords - 1, rowWords, 3 * width}) {
        const int y = row - 1 + int(random() % unsigned(height - row + 1));
        for (int i = 0; i < burst; ++i) {
          const unsigned r = random() % 6;
          const int x = r == 0   ? 0
                        : r == 1 ? width
                        : r == 2 ? -1
                                 : int(random() % unsigned(width + 3));
          marks.Mark(x, y);
          if (y >= row && y < height && x >= 0 && x <= width + 1) reference.insert({x, y});
        }
      }
      for (int y = row - 1; y <= height; ++y)
        for (int x = -1; x <= width + 2; ++x)
          ASSERT_EQ(marks.Marked(x, y), y >= row && reference.count({x, y}) > 0)
              << width << " wide, row " << row << ", at " << x << "," << y;
    }
  }
}

TEST(CornerQueueTest, AppendDropsOldestAndRemoveKeepsOrder) {
  CornerQueue q;
  // Twelve entries go into a queue that holds ten, so x = 0 and x = 1 fall out and x = 2 becomes
  // the oldest.
  for (int i = 0; i < 12; ++i) q.Append({int16_t(i), 0, double(i), 0});
  ASSERT_EQ(q.count, 10);
  EXPECT_EQ(q.entries[0].x, 2);
  // The argument is an index and is itself removed: entries 0 to 3, with x from 2 to 5, go and six
  // stay.
  q.RemoveUpTo(3);
  ASSERT_EQ(q.count, 6);
  EXPECT_EQ(q.entries[0].x, 6);
  EXPECT_EQ(q.entries[5].x, 11);
  q.RemoveUpTo(8);
  EXPECT_EQ(q.count, 0);
}

struct PickCase {
  const char* name;
  std::array<double, 10> scores;
  std::array<double, 10> deviations;
  int expected;
};

void PrintTo(const PickCase& c, std::ostream* out) { *out << c.name; }

class PickCornerTest : public ::testing::TestWithParam<PickCase> {};

// The pick needs the oldest score above the threshold, so 40 against 40 gives -1. It then climbs
// while scores do not fall: 41, 50, 60, 55 stops at index 2 and does not reach the later 70. A
// direct neighbour with a smaller deviation takes over, as when 0.2 at index 1 beats 0.5 at index
// 2.
TEST_P(PickCornerTest, PicksFirstMaximumOrStraighterNeighbour) {
  const PickCase& c = GetParam();
  CornerQueue q;
  for (int i = 0; i < 10; ++i) q.Append({int16_t(i), 0, c.scores[i], c.deviations[i]});
  EXPECT_EQ(PickCorner(q, 40.0), c.expected);
}

constexpr std::array<double, 10> kFlat{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, PickCornerTest,
    ::testing::Values(
        PickCase{"OldestAtThresholdIsNoCorner", {40, 50, 60, 0, 0, 0, 0, 0, 0, 0}, kFlat, -1},
        PickCase{"FirstMaximum", {41, 50, 60, 55, 70, 0, 0, 0, 0, 0}, kFlat, 2},
        PickCase{"PlateauRunsOn", {41, 50, 50, 50, 40, 0, 0, 0, 0, 0}, kFlat, 3},
        PickCase{"RisingToTheEnd", {41, 42, 43, 44, 45, 46, 47, 48, 49, 50}, kFlat, 9},
        PickCase{"StraighterBefore",
                 {41, 50, 60, 55, 0, 0, 0, 0, 0, 0},
                 {1, 0.2, 0.5, 0.8, 1, 1, 1, 1, 1, 1},
                 1},
        PickCase{"StraighterAfter",
                 {41, 50, 60, 55, 0, 0, 0, 0, 0, 0},
                 {1, 0.9, 0.5, 0.2, 1, 1, 1, 1, 1, 1},
                 3},
        PickCase{"NoNeighbourBeforeOldest",
                 {90, 50, 0, 0, 0, 0, 0, 0, 0, 0},
                 {1, 0.5, 1, 1, 1, 1, 1, 1, 1, 1},
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CornerDetectorTest, ReportsRightAngleOfAnL) {
  // Along the x axis to (10, 0), then down to (10, 10).
  PixelGeometry geometry;
  CornerDetector detector(geometry, 40.0);
  std::vector<PixelPoint> corners;
  for (int x = 0; x <= 10; ++x)
    if (auto c = detector.Offer({int16_t(x), 0})) corners.push_back(*c);
  // A corner can be judged only with points on both legs, so the report has to come while this
  // second leg is offered. Going on to y = 25 leaves room for that delay and shows that the corner
  // is reported once.
  for (int y = 1; y <= 25; ++y)
    if (auto c = detector.Offer({10, int16_t(y)})) corners.push_back(*c);
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_EQ(corners[0], (PixelPoint{10, 0}));
}

TEST(CornerDetectorTest, StraightLineHasNoCorner) {
  PixelGeometry geometry;
  CornerDetector detector(geometry, 40.0);
  // x / 3 is a whole number, so the line is a staircase that steps down one pixel every three.
  // Those small steps must not be taken for corners.
  for (int x = 0; x < 50; ++x) EXPECT_FALSE(detector.Offer({int16_t(x), int16_t(x / 3)}));
}

// The detector scores a window in full only when a corner may be due; its
// corners are those of scoring every window afresh, and so is its queue when
// looked at (now and then, so that windows stay unscored in between), also
// after a Clear and a Prime in the middle of a walk.
TEST(CornerDetectorTest, CornersAndQueueAreThoseOfScoringEveryWindowAfresh) {
  std::mt19937 random(9);
  for (const int spread : {1, 3}) {
    PixelGeometry geometry, plain;
    CornerDetector detector(geometry, 40.0);
    CornerWindow window;
    CornerQueue queue;
    int x = 500, y = 500, corners = 0;
    for (int step = 0; step < 3000; ++step) {
      x += int(random() % unsigned(2 * spread + 1)) - spread;
      y += int(random() % unsigned(2 * spread + 1)) - spread;
      const PixelPoint p{int16_t(x), int16_t(y)};
      if (step % 997 == 500) {
        detector.Clear();
        window.Clear();
        queue.Clear();
      }
      if (step % 1009 == 700) {
        detector.Prime(p);
        window.Push(p);
        continue;
      }
      const auto corner = detector.Offer(p);
      window.Push(p);
      if (!window.Full()) continue;
      queue.Append(ScoreCornerWindow(window, plain));
      const int c = PickCorner(queue, 40.0);
      ASSERT_EQ(corner.has_value(), c >= 0) << "step " << step;
      if (c >= 0) {
        ASSERT_EQ(*corner, (PixelPoint{queue.entries[size_t(c)].x, queue.entries[size_t(c)].y}));
        queue.RemoveUpTo(c + 2);
        ++corners;
      }
      if (step % 37 != 0) continue;
      const CornerQueue& seen = detector.queue();
      ASSERT_EQ(seen.count, queue.count) << "step " << step;
      for (int i = 0; i < queue.count; ++i)
        ASSERT_EQ(seen.entries[size_t(i)], queue.entries[size_t(i)])
            << "step " << step << " entry " << i;
    }
    EXPECT_GT(corners, 10) << "spread " << spread;
  }
}

TEST(TraceOutlineTest, FilledSquareIsOneClosedChainCutAtItsCorners) {
  OutlineGrid grid(24, 24);
  grid.Fill(2, 2, 21, 21, 0);
  RecordedOutline o = Trace(grid, 2, 2, kOuterBoundary);
  ExpectClosedChain(o);
  ExpectConnectedPieces(o);
  std::vector<PixelPoint> cuts;
  for (const auto& piece : o.pieces) cuts.push_back(piece.front());
  EXPECT_EQ(cuts, (std::vector<PixelPoint>{{2, 2}, {21, 2}, {21, 21}, {2, 21}}));
  // The boundary is traced, the inside is not.
  for (int i = 2; i <= 21; ++i) {
    EXPECT_EQ(grid.PixelAt(2, i), 2);
    EXPECT_EQ(grid.PixelAt(21, i), 2);
    EXPECT_EQ(grid.PixelAt(i, 2), 2);
    EXPECT_EQ(grid.PixelAt(i, 21), 2);
  }
  EXPECT_EQ(grid.PixelAt(10, 10), 0);
}

TEST(TraceOutlineTest, SinglePixelIsOneZeroLengthPiece) {
  OutlineGrid grid = OutlineGrid::FromAscii("---\n-*-\n---\n");
  RecordedOutline o = Trace(grid, 1, 1, kOuterBoundary);
  ExpectClosedChain(o);
  ASSERT_EQ(o.pieces.size(), 1u);
  EXPECT_EQ(o.pieces[0], (std::vector<PixelPoint>{{1, 1}, {1, 1}}));
  EXPECT_EQ(grid.PixelAt(1, 1), 2);
}

TEST(TraceOutlineTest, OutlineWithoutCornersStartsAndEndsAtItsFirstPixel) {
  OutlineGrid grid(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::hypot(x - 32, y - 32) <= 25) grid.SetPixel(y, x, 0);
  // sy = -1 means nothing found yet. The break leaves only the inner loop; the test sy < 0 ends
  // the outer one. Here the search stops at (32, 7), the single ink pixel of the top row, since 32
  // - 25 = 7.
  int sx = 0, sy = -1;
  for (int y = 0; y < 64 && sy < 0; ++y)
    for (int x = 0; x < 64; ++x)
      if (grid.PixelAt(y, x) == 0) {
        sx = x;
        sy = y;
        break;
      }
  RecordedOutline o = Trace(grid, sx, sy, kOuterBoundary);
  ExpectClosedChain(o);
  ExpectConnectedPieces(o);
  ASSERT_EQ(o.pieces.size(), 1u);
  EXPECT_EQ(o.moves[0], (PixelPoint{int16_t(sx), int16_t(sy)}));
  // A circle of radius 25 walked over 8-neighbours has about 4 * 1.414 * 25 = 141 pixels, so more
  // than 100 points rules out a piece that covers only part of a short way round.
  EXPECT_GT(o.pieces[0].size(), 100u);
}

TEST(TraceOutlineTest, LongOutlineIsCutBeforeTheBufferOverflows) {
  // A disc whose boundary is far longer than one point buffer.
  OutlineGrid grid(820, 820);
  for (int y = 0; y < 820; ++y)
    for (int x = 0; x < 820; ++x)
      if (std::hypot(x - 410, y - 410) <= 400) grid.SetPixel(y, x, 0);
  // Row 10 is the disc's top row, 410 - 400, with ink at x = 410 alone. The loop relies on that
  // ink: past the right edge PixelAt gives background and would never end it.
  int sx = 0;
  while (grid.PixelAt(10, sx) != 0) ++sx;
  // A cornerAngle of 1000 keeps corners from cutting the outline, so the piece limit is the only
  // reason left for a second piece.
  RecordedOutline o = Trace(grid, sx, 10, kOuterBoundary, 1000.0);
  ExpectClosedChain(o);
  ASSERT_GE(o.pieces.size(), 2u);
  for (const auto& piece : o.pieces) EXPECT_LE(piece.size(), size_t(kOutlinePieceLimit + 1));
  EXPECT_EQ(o.pieces[0].size(), size_t(kOutlinePieceLimit + 1));
}

TEST(TraceOutlineTest, HoleBoundaryIsTracedFromThePixelAboveIt) {
  OutlineGrid grid(30, 30);
  grid.Fill(2, 2, 27, 27, 0);
  grid.Fill(10, 10, 19, 19, 1);
  Trace(grid, 2, 2, kOuterBoundary);
  RecordedOutline hole = Trace(grid, 10, 9, kHoleBoundary);
  ExpectClosedChain(hole);
  ExpectConnectedPieces(hole);
  // Cut at the four corners, which the follower cuts diagonally.
  std::vector<PixelPoint> cuts;
  for (const auto& piece : hole.pieces) cuts.push_back(piece.front());
  // The trace starts at (10, 9), but the chain begins at the first cut, (19, 9), and comes back to
  // it. At each corner the walk steps diagonally, here from (19, 9) to (20, 10), so the hole's
  // outline has no pixel at (20, 9).
  EXPECT_EQ(cuts, (std::vector<PixelPoint>{{19, 9}, {20, 19}, {10, 20}, {9, 10}}));
  for (int i = 10; i <= 19; ++i) {
    EXPECT_EQ(grid.PixelAt(9, i), 2);
    EXPECT_EQ(grid.PixelAt(20, i), 2);
    EXPECT_EQ(grid.PixelAt(i, 9), 2);
    EXPECT_EQ(grid.PixelAt(i, 20), 2);
  }
  EXPECT_EQ(grid.PixelAt(9, 9), 0);  // diagonal to the hole: not on its boundary
}

// Outlines that touch themselves diagonally: the walk must end whatever it
// meets, and still close back to its first point.
struct SelfTouchCase {
  const char* name;
  const char* art;
};

void PrintTo(const SelfTouchCase& c, std::ostream* out) { *out << c.name; }

class SelfTouchingOutlineTest : public ::testing::TestWithParam<SelfTouchCase> {};

TEST_P(SelfTouchingOutlineTest, EndsAndCloses) {
  const OutlineGrid grid = OutlineGrid::FromAscii(GetParam().art);
  // Hole traces start wherever the scan finds them, so try every ink pixel.
  for (int side : {0, 1})
    for (int y = 0; y < grid.height(); ++y)
      for (int x = 0; x < grid.width(); ++x) {
        if (grid.PixelAt(y, x) != 0) continue;
        // Each trace marks its grid, so every start gets a fresh copy; otherwise later starts
        // would depend on earlier ones.
        OutlineGrid g = grid;
        // A start need not lie on a boundary of the given side; the walk must still end and close.
        // A walk that never ends would hang the test instead of failing it.
        RecordedOutline o = Trace(g, x, y, side);
        // The message names side and start, which the helper's own messages lack. A fatal failure
        // in the helper returns from it alone, so the remaining starts are still tried.
        SCOPED_TRACE(::testing::Message() << "side " << side << " from " << x << "," << y);
        ExpectClosedChain(o);
      }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SelfTouchingOutlineTest,
                         ::testing::Values(SelfTouchCase{"DiagonalPair", "*--\n-*-\n"},
                                           // The walk from (1, 1) circles without it.
                                           SelfTouchCase{"LoopAwayFromStart",
                                                         "-**-\n"
                                                         "****\n"
                                                         "**-*\n"},
                                           SelfTouchCase{"HoleLoop",
                                                         "***\n"
                                                         "***\n"
                                                         "-**\n"},
                                           SelfTouchCase{"FigureEight",
                                                         "-***----\n"
                                                         "*---*---\n"
                                                         "*---*---\n"
                                                         "-***-***\n"
                                                         "----*---*\n"
                                                         "----*---*\n"
                                                         "-----***-\n"},
                                           SelfTouchCase{"Checkerboard",
                                                         "*-*-*-\n"
                                                         "-*-*-*\n"
                                                         "*-*-*-\n"
                                                         "-*-*-*\n"},
                                           SelfTouchCase{"HoleTouchingCorner",
                                                         "*****\n"
                                                         "*---*\n"
                                                         "*-*-*\n"
                                                         "*--**\n"
                                                         "*****\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's score in 16-bit integers must be the reference's on reals,
// exactly: on walks over neighbouring pixels, on scattered points, and on
// coordinates so large that the legs' sums leave 16 bits.
struct WindowCase {
  const char* name;
  int spread;  // steps (or, with scattered, coordinates) within +-spread
  int origin;  // where the walk starts, both axes
  bool scattered;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class ScoreCornerWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ScoreCornerWindowTest, IntegerScoreIsTheReferencesExactly) {
  const WindowCase& c = GetParam();
  unsigned r = 12345;
  auto next = [&r](int spread) {
    // The generator wraps in unsigned arithmetic, which is well defined, and the low eight bits
    // are dropped because they repeat in short cycles. With a spread of 1 the remainder is 0 to 2,
    // which becomes -1 to 1.
    r = r * 1103515245u + 12345u;
    return int((r >> 8) % unsigned(2 * spread + 1)) - spread;
  };
  PixelGeometry fast, plain;
  for (int trial = 0; trial < 2000; ++trial) {
    CornerWindow window;
    int x = c.origin, y = c.origin;
    for (int i = 0; i < CornerWindow::kSize; ++i) {
      if (c.scattered) {
        x = c.origin + next(c.spread), y = c.origin + next(c.spread);
      } else {
        x += next(c.spread), y += next(c.spread);
      }
      // The coordinates must fit 16 bits before the cast. The scattered case at 25000 with a
      // spread of 3000 tops out at 28000, while two such values added give at least 44000, past
      // 32767.
      window.Push({int16_t(x), int16_t(y)});
    }
    // The scores are compared without a tolerance, so a difference in the last bit fails. The
    // assertion stops at the first differing window, and the trial number identifies it.
    ASSERT_EQ(ScoreCornerWindow(window, fast), detail::ScoreCornerWindowReference(window, plain))
        << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScoreCornerWindowTest,
                         ::testing::Values(WindowCase{"NeighbourSteps", 1, 100, false},
                                           WindowCase{"NeighbourStepsAtTheOrigin", 1, 0, false},
                                           WindowCase{"LongSteps", 60, 1000, false},
                                           WindowCase{"Scattered", 200, 500, true},
                                           WindowCase{"NearTheTopOf16Bits", 1, 32700, false},
                                           WindowCase{"SumsLeave16Bits", 3000, 25000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::vectoriser
