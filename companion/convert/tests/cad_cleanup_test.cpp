// The CAD clean-up's rules on small drawings of the kind the centre-line
// tracer leaves: what goes in, what a CAD user should get out.

#include "convert/cad_cleanup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace pixtra::convert {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

Point On(Point c, double r, double deg) {
  return {c.x + r * std::cos(deg * kDegree), c.y - r * std::sin(deg * kDegree)};
}

// Counterclockwise arc of circle (c, r) from a1 to a2 degrees, run that way.
Segment Arc(Point c, double r, double a1, double a2) {
  return ArcSegment{c, r, a1, a2, On(c, r, a1), On(c, r, a2)};
}
// The same arc run clockwise, from a2 back to a1.
Segment ArcBack(Point c, double r, double a1, double a2) {
  return ArcSegment{c, r, a1, a2, On(c, r, a2), On(c, r, a1)};
}
// An arc of circle (c, r) between two given points, counterclockwise.
Segment ArcFromTo(Point c, double r, Point from, Point to) {
  auto angle = [&](Point p) { return std::atan2(c.y - p.y, p.x - c.x) / kDegree; };
  double a1 = angle(from), a2 = angle(to);
  if (a2 <= a1) a2 += 360;
  return ArcSegment{c, r, a1, a2, from, to};
}
Segment Line(Point a, Point b) { return LineSegment{a, b}; }

// A drawing of paths, each a list of segments that join end to start.
Drawing Paths(const std::vector<std::vector<Segment>>& paths) {
  Drawing d;
  d.width = d.height = 200;
  for (const auto& p : paths) {
    size_t first = d.segments.size();
    d.segments.insert(d.segments.end(), p.begin(), p.end());
    d.objects.push_back({first, d.segments.size()});
  }
  return d;
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::fabs(v) < 0.05 ? 0.0 : v);
  return text;
}
std::string Pt(Point p) { return Num(p.x) + "," + Num(p.y); }

// The result as text, one segment each, objects separated by "|".
std::vector<std::string> Listing(const Drawing& d) {
  std::vector<std::string> out;
  for (size_t o = 0; o < d.objects.size(); ++o) {
    if (o > 0) out.push_back("|");
    for (size_t i = d.objects[o].first; i < d.objects[o].last; ++i) {
      const Segment& s = d.segments[i];
      if (const auto* l = std::get_if<LineSegment>(&s)) {
        out.push_back("line " + Pt(l->from) + " " + Pt(l->to));
      } else if (const auto* a = std::get_if<ArcSegment>(&s)) {
        out.push_back((IsFullCircle(*a) ? "circle " : "arc ") + Pt(a->centre) + " r" +
                      Num(a->radius) + (IsFullCircle(*a) ? "" : " sweep " + Num(ArcSweep(*a))));
      } else {
        out.push_back("bezier");
      }
    }
  }
  return out;
}

const Point kC{100, 100};

struct CleanupCase {
  const char* name;
  Drawing in;
  double snapAngle;
  std::vector<std::string> expected;
};
void PrintTo(const CleanupCase& c, std::ostream* os) { *os << c.name; }

class CadCleanup : public ::testing::TestWithParam<CleanupCase> {};

TEST_P(CadCleanup, GivesWhatACadUserDraws) {
  CleanupCase c = GetParam();
  CleanupTolerances t = TolerancesFor(3, 300);
  t.snapAngle = c.snapAngle;
  CleanUpCad(c.in, t);
  EXPECT_EQ(Listing(c.in), c.expected) << c.in;
}

// An octagon's corners on a circle of radius 30 with the chords' middles
// 2.3 px inside: a polygon, not a circle. Twelve corners: a circle.
std::vector<Segment> Polygon(int corners, double r) {
  std::vector<Segment> p;
  for (int i = 0; i < corners; ++i) {
    p.push_back(Line(On(kC, r, 360.0 * i / corners), On(kC, r, 360.0 * (i + 1) / corners)));
  }
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CadCleanup,
    ::testing::Values(
        CleanupCase{"CircleFromTwoArcs",
                    Paths({{Arc(kC, 40, 10, 190),
                            ArcFromTo({100.4, 99.8}, 40.3, On(kC, 40, 190), On(kC, 40, 10))}}),
                    0,
                    {"circle 100.2,100.1 r40.1"}},
        // As the tracer leaves a small bore: two arcs and three chords.
        CleanupCase{"CircleFromArcsAndShortLines",
                    Paths({{Arc(kC, 28, 80, 190), Arc(kC, 28, 190, 300),
                            Line(On(kC, 28, 300), On(kC, 28.4, 330)),
                            Line(On(kC, 28.4, 330), On(kC, 27.8, 355)),
                            Line(On(kC, 27.8, 355), On(kC, 28, 380)), Arc(kC, 28, 20, 80)}}),
                    0,
                    {"circle 100.0,100.0 r28.0"}},
        CleanupCase{"ArcsOfOneCircleInAnOpenPath",
                    Paths({{Line({20, 60}, On(kC, 40, 180)), ArcBack(kC, 40, 90, 180),
                            ArcBack(kC, 40, 30, 90)}}),
                    0,
                    {"line 20.0,60.0 60.0,100.0", "arc 100.0,100.0 r40.0 sweep 150.0"}},
        CleanupCase{
            "TwelveChordsAreACircle", Paths({Polygon(12, 30)}), 0, {"circle 100.0,100.0 r30.0"}},
        CleanupCase{"AnOctagonStaysAnOctagon",
                    Paths({Polygon(8, 60)}),
                    0,
                    {"line 57.6,142.4 100.0,160.0", "line 100.0,160.0 142.4,142.4",
                     "line 142.4,142.4 160.0,100.0", "line 160.0,100.0 142.4,57.6",
                     "line 142.4,57.6 100.0,40.0", "line 100.0,40.0 57.6,57.6",
                     "line 57.6,57.6 40.0,100.0", "line 40.0,100.0 57.6,142.4"}},
        CleanupCase{"ThreeCollinearLines",
                    Paths({{Line({10, 50}, {60, 50.6}), Line({60, 50.6}, {110, 50.2}),
                            Line({110, 50.2}, {160, 50.4})}}),
                    0,
                    {"line 10.0,50.2 160.0,50.4"}},
        CleanupCase{"CollinearLinesOfTwoPathsJoin",
                    Paths({{Line({10, 50}, {80, 50})}, {Line({81, 50}, {160, 50})}}),
                    0,
                    {"line 10.0,50.0 160.0,50.0"}},
        CleanupCase{"TJunctionWithAOnePixelGap",
                    Paths({{Line({10, 50}, {150, 50})}, {Line({80, 51}, {80, 120})}}),
                    0,
                    {"line 10.0,50.0 150.0,50.0", "|", "line 80.0,50.0 80.0,120.0"}},
        CleanupCase{"XJunctionOfFourEnds",
                    Paths({{Line({20, 50}, {79, 50})},
                           {Line({81, 50.5}, {150, 50.5})},
                           {Line({80, 10}, {80, 49})},
                           {Line({80.4, 51}, {80.4, 110})}}),
                    0,
                    {"line 20.0,50.0 150.0,50.5", "|", "line 80.0,10.0 80.4,110.0"}},
        // A rectangle whose corners the thinning cut: four edges that meet.
        CleanupCase{
            "RectangleWithCutCorners",
            Paths({{Line({12, 10}, {98, 10}), Line({98, 10}, {100, 12}), Line({100, 12}, {100, 58}),
                    Line({100, 58}, {98, 60}), Line({98, 60}, {12, 60}), Line({12, 60}, {10, 58}),
                    Line({10, 58}, {10, 12}), Line({10, 12}, {12, 10})}}),
            0,
            {"line 10.0,10.0 100.0,10.0", "line 100.0,10.0 100.0,60.0", "line 100.0,60.0 10.0,60.0",
             "line 10.0,60.0 10.0,10.0"}},
        // A turned rectangle as the thinning of 3-pixel strokes leaves it: a
        // 9-pixel cut at one corner, two short pieces at another.
        CleanupCase{"TurnedRectangleWithLongCuts",
                    Paths({{Line({704, 992}, {681, 882}), Line({681, 882}, {683, 873}),
                            Line({683, 873}, {890, 829}), Line({890, 829}, {894, 829}),
                            Line({894, 829}, {897, 836}), Line({897, 836}, {920, 945}),
                            Line({920, 945}, {704, 992})}}),
                    0,
                    {"line 704.0,992.0 679.3,873.8", "line 679.3,873.8 894.4,828.1",
                     "line 894.4,828.1 920.1,945.0", "line 920.1,945.0 704.0,992.0"}},
        // A scanned ring: two halves in paths of their own, a noise spur
        // where they meet.
        CleanupCase{"HalvesOfARingWithASpurAreACircle",
                    Paths({{Arc(kC, 40, 90, 270)},
                           {ArcFromTo({100.3, 100}, 40.2, On(kC, 40, 270), On(kC, 40, 90))},
                           {Line(On(kC, 40, 90), {100, 57})}}),
                    0,
                    {"circle 100.3,100.0 r40.2"}},
        CleanupCase{"ANearlyClosedArcIsTheCircle",
                    Paths({{Arc(kC, 30, 100, 450)}}),
                    0,
                    {"circle 100.0,100.0 r30.0"}},
        CleanupCase{"AShortPieceOnItsOwnStays",
                    Paths({{Line({10, 50}, {150, 50})}, {Line({80, 80}, {81, 81})}}),
                    0,
                    {"line 10.0,50.0 150.0,50.0", "|", "line 80.0,80.0 81.0,81.0"}},
        // The tracer ran the line 5 px into the arc it is tangent to.
        CleanupCase{"LineMeetsItsTangentArcAtTheContact",
                    Paths({{Line({20, 60}, {105, 60}),
                            ArcSegment{kC, 40, 0, 97.1, {105, 60}, On(kC, 40, 0)}}}),
                    0,
                    {"line 20.0,60.0 100.0,60.0", "arc 100.0,100.0 r40.0 sweep 90.0"}},
        // The tracer ended a straight line with a nearly straight Bezier.
        CleanupCase{"AFlatBezierIsPartOfTheLine",
                    Paths({{Line({10, 50}, {100, 50}),
                            BezierSegment{{100, 50}, {120, 50.6}, {140, 49.7}, {160, 50}}}}),
                    0,
                    {"line 10.0,50.0 160.0,50.0"}},
        CleanupCase{"NearHorizontalLineKeepsItsAngle",
                    Paths({{Line({10, 50}, {150, 51.5})}}),
                    0,
                    {"line 10.0,50.0 150.0,51.5"}},
        CleanupCase{"NearHorizontalLineSnapped",
                    Paths({{Line({10, 50}, {150, 51.5}), Line({150, 51.5}, {150, 120})}}),
                    1,
                    {"line 10.0,50.8 150.0,50.8", "line 150.0,50.8 150.0,120.0"}},
        CleanupCase{"SteepLineIsNotSnapped",
                    Paths({{Line({10, 50}, {150, 60})}}),
                    1,
                    {"line 10.0,50.0 150.0,60.0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CadCleanupTolerances, FollowPresetAndResolution) {
  CleanupTolerances normal = TolerancesFor(3, 300);
  EXPECT_EQ(normal, CleanupTolerances{});
  EXPECT_LT(TolerancesFor(1, 300).circle, normal.circle);
  EXPECT_GT(TolerancesFor(5, 300).snap, normal.snap);
  EXPECT_DOUBLE_EQ(TolerancesFor(3, 600).straight, 2 * normal.straight);
  EXPECT_EQ(TolerancesFor(3, 150), normal);
}

TEST(CadCleanupBadNumbers, LeaveTheDrawingAsItIs) {
  for (double bad : {std::nan(""), 1e300, -std::numeric_limits<double>::infinity()}) {
    Drawing d = Paths({{Line({10, 50}, {80, 50}), Line({80, 50}, {bad, 50})}});
    const Drawing before = d;
    CleanUpCad(d, CleanupTolerances{});
    EXPECT_EQ(Listing(d), Listing(before)) << bad;
  }
}

TEST(CadCleanupLinesOnly, BuildsNoCircles) {
  Drawing d = Paths({Polygon(12, 30)});
  CleanupTolerances t;
  t.arcs = false;
  CleanUpCad(d, t);
  EXPECT_EQ(d.segments.size(), 12u);
}

}  // namespace
}  // namespace pixtra::convert
