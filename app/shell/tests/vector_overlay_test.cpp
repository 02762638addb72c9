/*
 * Feeds hand-built overlay records to the drawing code and compares the text log of its canvas
 * calls with what is expected. The byte builders make a record stream, DrawOverlayRecords walks it
 * with given settings and placement, and the recording canvas turns each call into one string, so
 * order and coordinates can be checked together. Each scenario uses a fresh canvas, because the
 * log and the stop counter only ever grow. The settings object is also state under test, since
 * showing the overlay once changes it.
 */
#include "app/vector_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixtra::shell {
namespace {

// Records what the overlay draws, one string per call.
class Recorder : public OverlayCanvas {
 public:
  // The pen's enum value indexes the table, so the names must stand in the order of OverlayPen.
  void SelectPen(OverlayPen pen) override {
    static const char* names[] = {"red", "black", "green", "blue"};
    calls.push_back(std::string("pen ") + names[static_cast<int>(pen)]);
  }
  void MoveTo(int x, int y) override { Add("move", {x, y}); }
  void LineTo(int x, int y) override { Add("line", {x, y}); }
  void Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override {
    Add("arc", {l, t, r, b, xs, ys, xe, ye});
  }
  // Answers no for the first stopAfter questions and yes from then on: with stopAfter 1 the first
  // call returns false and the second true.
  bool StopRequested() override { return ++asked > stopAfter; }

  void Add(const std::string& what, std::vector<int> v) {
    std::string s = what;
    for (int n : v) s += " " + std::to_string(n);
    calls.push_back(s);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.starts_with(prefix);
    return n;
  }
  std::vector<std::string> calls;
  int asked = 0, stopAfter = 1 << 30;
};

// Appends a type byte, the payload length in bytes, a zero byte and the words, low byte first. Ten
// words give length 20, and 1800 (0x0708) is stored as 08 07.
void Record(std::vector<uint8_t>& out, uint8_t type, std::vector<int> words) {
  out.push_back(type);
  out.push_back(static_cast<uint8_t>(words.size() * 2));
  out.push_back(0);
  for (int w : words) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
  }
}

std::vector<uint8_t> Line(int x1, int y1, int x2, int y2) {
  std::vector<uint8_t> v;
  Record(v, 2, {x1, y1, x2, y2});
  return v;
}

// The 200 x 200 target comes first and the 100 x 100 source second, which gives a zoom of two.
constexpr OverlayPlace kZoom2{0, 0, 200, 200, 0, 0, 100, 100};

// At zoom two, line points land one pixel past the doubled value (10 becomes 21) and arc points
// two pixels past it (10 becomes 22). Each node mark is a 2 x 2 square starting at the doubled
// point.
TEST(VectorOverlay, ZoomTwoMapsLinesAndArcPointsAsTheViewDoes) {
  DisplaySettings d;
  Recorder r;
  auto bytes = Line(10, 10, 20, 10);
  // An arc from (10,10) around (20,10): point 1 seen from the centre lies at 180 degrees.
  Record(bytes, 4, {10, 10, 30, 10, 20, 10, 10, 10, 1800, 0});
  ASSERT_EQ(DrawOverlayRecords(bytes, d, kZoom2, r), OverlayResult::kDrawn);
  std::vector<std::string> expected = {"pen red",
                                       "pen red",
                                       "move 21 21",
                                       "line 41 21",
                                       "pen black",
                                       "move 20 20",
                                       "line 22 20",
                                       "line 22 22",
                                       "line 20 22",
                                       "line 20 20",
                                       "move 40 20",
                                       "line 42 20",
                                       "line 42 22",
                                       "line 40 22",
                                       "line 40 20",
                                       "pen red",
                                       "arc 22 2 62 42 22 22 62 22"};
  ASSERT_GE(r.calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(r.calls.begin(), r.calls.begin() + expected.size()), expected);
}

// Angles are in tenths of a degree. Point 1 lies at 1800, and an angle of up to 1801 still counts
// as belonging to it; from 1802 the two end points swap places in the Arc call.
TEST(VectorOverlay, ArcDirectionFollowsAngleOne) {
  DisplaySettings d;
  d.colourMode = 1;
  for (auto [angle1, forward] :
       {std::pair{1800, true}, {1801, true}, {1802, false}, {900, false}}) {
    Recorder r;
    std::vector<uint8_t> bytes;
    Record(bytes, 4, {10, 10, 30, 10, 20, 10, 10, 10, angle1, 0});
    DrawOverlayRecords(bytes, d, {0, 0, 100, 100, 0, 0, 100, 100}, r);
    std::string arc = forward ? "arc 10 0 30 20 10 10 30 10" : "arc 10 0 30 20 30 10 10 10";
    EXPECT_EQ(r.Count(arc), 1) << angle1 << ": " << r.calls[2];
    EXPECT_EQ(r.Count("pen green"), 1);
    EXPECT_EQ(r.Count("pen black"), 0);  // no node marks in colour mode 1
  }
}

TEST(VectorOverlay, BezierInTwentyPiecesAndCoincidentPoints) {
  DisplaySettings d;
  d.colourMode = 1;
  Recorder r;
  std::vector<uint8_t> bytes;
  Record(bytes, 6, {5, 5, 5, 5, 5, 5, 5, 5});
  DrawOverlayRecords(bytes, d, {0, 0, 100, 100, 0, 0, 100, 100}, r);
  EXPECT_EQ(r.Count("pen blue"), 1);
  EXPECT_EQ(r.Count("move 5 5"), 1);
  EXPECT_EQ(r.Count("line 5 5"), 20);
  EXPECT_EQ(r.Count("line"), 20);

  // Start, end, first control, second control: the curve ends at the end point.
  Recorder s;
  bytes.clear();
  // At t = 0.5 the curve is at x = (0 + 3*20 + 3*40 + 60) / 8 = 30 and y = (3*30 + 3*30) / 8 =
  // 22.5.
  Record(bytes, 6, {0, 0, 60, 0, 20, 30, 40, 30});
  DrawOverlayRecords(bytes, d, {0, 0, 100, 100, 0, 0, 100, 100}, s);
  EXPECT_EQ(s.calls.back(), "pen red");  // the first pen again at the end
  EXPECT_EQ(s.calls[s.calls.size() - 2], "line 60 0");
  // t reaches 0.5 by nineteen additions of 0.05: (30, 22.5) give or take a rounding.
  EXPECT_EQ(s.Count("line 30 22") + s.Count("line 29 22"), 1);
}

// Mode 1 shows the overlay a single time: both DrawOverlay and OverlayActive use it up, while the
// default mode stays active for as long as the second argument is true.
TEST(VectorOverlay, SwitchesVisibilityAndShowOnce) {
  DisplaySettings d;
  d.linesShown = d.arcsShown = d.beziersShown = false;
  d.displayMode = 1;
  std::string missing = "/nonexistent/trace.vaf";
  Recorder r;
  EXPECT_EQ(DrawOverlay(d, &missing, kZoom2, r), OverlayResult::kNotDrawn);
  EXPECT_EQ(d.displayMode, 0);  // consumed even so
  EXPECT_TRUE(r.calls.empty());

  DisplaySettings once;
  once.displayMode = 1;
  EXPECT_TRUE(OverlayActive(once, true));
  EXPECT_FALSE(OverlayActive(once, true));
  DisplaySettings always;
  EXPECT_TRUE(OverlayActive(always, true));
  EXPECT_TRUE(OverlayActive(always, true));
  EXPECT_FALSE(OverlayActive(always, false));

  // Outside the source in both x and y: skipped; a line switched off: skipped.
  DisplaySettings shown;
  shown.colourMode = 1;
  Recorder v;
  auto bytes = Line(500, 500, 600, 600);
  // Both x values lie outside, but y = 50 is within 0 to 100, and one coordinate in range is
  // enough for the line to be drawn.
  auto inside = Line(500, 50, 600, 600);  // one y inside
  bytes.insert(bytes.end(), inside.begin(), inside.end());
  DrawOverlayRecords(bytes, shown, {0, 0, 100, 100, 0, 0, 100, 100}, v);
  EXPECT_EQ(v.Count("move"), 1);
  shown.linesShown = false;
  Recorder off;
  DrawOverlayRecords(bytes, shown, {0, 0, 100, 100, 0, 0, 100, 100}, off);
  EXPECT_EQ(off.Count("move"), 0);
}

TEST(VectorOverlay, StopsAtTheRightButtonAndAtACutRecord) {
  DisplaySettings d;
  d.colourMode = 1;
  Recorder r;
  // The first question lets the first line through and the second one ends the drawing before the
  // other line.
  r.stopAfter = 1;
  auto bytes = Line(1, 1, 2, 2);
  auto more = Line(3, 3, 4, 4);
  bytes.insert(bytes.end(), more.begin(), more.end());
  EXPECT_EQ(DrawOverlayRecords(bytes, d, {0, 0, 100, 100, 0, 0, 100, 100}, r),
            OverlayResult::kStopped);
  EXPECT_EQ(r.Count("move 1 1"), 1);
  EXPECT_EQ(r.Count("move 3 3"), 0);

  // A record the file cuts off is not read; unknown types are passed over.
  Recorder c;
  std::vector<uint8_t> cut;
  Record(cut, 9, {1, 2, 3, 4, 5, 6});
  auto line = Line(7, 7, 8, 8);
  // Dropping the last byte leaves the line's header promising eight payload bytes with only seven
  // present; the result is still kDrawn.
  cut.insert(cut.end(), line.begin(), line.end() - 1);
  EXPECT_EQ(DrawOverlayRecords(cut, d, {0, 0, 100, 100, 0, 0, 100, 100}, c), OverlayResult::kDrawn);
  EXPECT_EQ(c.Count("move"), 0);
}

}  // namespace
}  // namespace pixtra::shell
