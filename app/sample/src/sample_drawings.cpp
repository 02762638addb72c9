#include "app/sample_drawings.h"

#include "sample_geometry.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace pixtra::sample {

namespace {

std::vector<Point> Star(Point c, double outer, double inner, int tips, double deg) {
  std::vector<Point> out;
  for (int i = 0; i < 2 * tips; ++i)
    out.push_back(Polar(c, i % 2 ? inner : outer, deg + 180.0 * i / tips));
  return out;
}

// Lines that cross in one pixel: drawn as rays out of the common centre pixel,
// so the crossing stays one pixel thick. Angles at least 45 degrees apart.
void Rays(SampleCanvas& canvas, Point c, double length, std::initializer_list<double> degs) {
  for (double d : degs) DrawLine(canvas, c, Polar(c, length, d));
}

// An obround slot: two half circles joined by tangent lines.
void Slot(SampleCanvas& canvas, Point a, Point b, double r, double width) {
  if (width <= 1) {
    std::vector<Point> chain;
    for (int i = 0; i <= 64; ++i) chain.push_back(Polar(b, r, -90 + 180.0 * i / 64));
    for (int i = 0; i <= 64; ++i) chain.push_back(Polar(a, r, 90 + 180.0 * i / 64));
    DrawPolyline(canvas, chain, width, true);
    return;
  }
  DrawLine(canvas, {a.x, a.y - r}, {b.x, b.y - r}, width);
  DrawLine(canvas, {a.x, a.y + r}, {b.x, b.y + r}, width);
  DrawArc(canvas, b, r, -90, 180, width);
  DrawArc(canvas, a, r, 90, 180, width);
}

void Arrow(SampleCanvas& canvas, Point tip, double deg, double size) {
  FillPolygon(canvas, {tip, Polar(tip, size, deg + 180 - 12), Polar(tip, size, deg + 180 + 12)});
}

}  // namespace

SampleCanvas SampleDrawing() {
  SampleCanvas c(1200, 850);
  const double w = 3;
  DrawRectangle(c, {20, 20}, {1179, 829}, w);

  // Title block, its lines ending on the frame.
  DrawLine(c, {800, 700}, {1179, 700}, w);
  DrawLine(c, {800, 700}, {800, 829}, w);
  DrawLine(c, {800, 760}, {1179, 760}, w);
  DrawLine(c, {990, 760}, {990, 829}, w);
  DrawText(c, {820, 716}, 28, "PIXTRA MUSTER", w);
  DrawText(c, {820, 780}, 24, "M 1:2", w);
  DrawText(c, {1010, 780}, 24, "BLATT 1", w);
  DrawText(c, {40, 40}, 30, "FLANSCH 80", w);

  // A plate with a chamfered corner, a bore with a collar and four holes.
  DrawPolyline(c, {{100, 150}, {600, 150}, {650, 200}, {650, 550}, {100, 550}}, w, true);
  const Point bore{375, 350};
  DrawCircle(c, bore, 110, w);
  DrawCircle(c, bore, 60, w);
  for (Point h : {Point{160, 210}, Point{590, 250}, Point{160, 490}, Point{590, 490}}) {
    DrawCircle(c, h, 28, w);
  }
  // Dashed centre lines through the bore.
  for (double x = 230; x < 520; x += 30) DrawLine(c, {x, bore.y}, {x + 18, bore.y}, 1.5);
  for (double y = 205; y < 495; y += 30) DrawLine(c, {bore.x, y}, {bore.x, y + 18}, 1.5);

  // Dimension line with arrow heads and its figure.
  DrawLine(c, {100, 570}, {100, 640}, 1.5);
  DrawLine(c, {650, 570}, {650, 640}, 1.5);
  DrawLine(c, {104, 620}, {646, 620}, 1.5);
  Arrow(c, {101, 620}, 180, 22);
  Arrow(c, {649, 620}, 0, 22);
  DrawText(c, {350, 586}, 24, "550", w);

  // Lines at every 15 degrees round a hub, and an arc over them.
  const Point hub{960, 290};
  for (int k = 0; k < 24; ++k) DrawLine(c, Polar(hub, 40, 15.0 * k), Polar(hub, 160, 15.0 * k), w);
  DrawArc(c, hub, 190, 20, 140, w);
  DrawCircle(c, hub, 20, w);

  // A slot and a leader at an odd angle.
  Slot(c, {860, 560}, {1080, 560}, 45, w);
  DrawLine(c, {700, 660}, {850, 590}, w);
  DrawLine(c, {700, 660}, {760, 660}, w);

  // Dots of dirt as a scanner leaves them.
  uint32_t seed = 12345;
  for (int i = 0; i < 16; ++i) {
    seed = seed * 1103515245u + 12345u;
    int x = 40 + static_cast<int>((seed >> 8) % 700);
    seed = seed * 1103515245u + 12345u;
    int y = 660 + static_cast<int>((seed >> 8) % 150);
    c.Set(x, y);
    if (i % 3 == 0) c.Set(x + 1, y);
  }
  return c;
}

SampleCanvas A4LineArt() {
  SampleCanvas c(2480, 3508);
  // Frame and title block: T junctions where the block meets the frame,
  // an X junction inside it.
  DrawRectangle(c, {60, 60}, {2419, 3447});
  DrawLine(c, {1480, 3147}, {2419, 3147});
  DrawLine(c, {1480, 3147}, {1480, 3447});
  DrawLine(c, {1480, 3297}, {2419, 3297});
  DrawLine(c, {1900, 3147}, {1900, 3447});
  DrawText(c, {1520, 3190}, 60, "PIXTRA");
  DrawText(c, {1940, 3190}, 60, "A4 300");
  DrawText(c, {1520, 3340}, 60, "LINIEN");
  DrawText(c, {1940, 3340}, 60, "BLATT 2");

  // Rays at every 7.5 degrees, not touching each other.
  const Point star{620, 620};
  for (int k = 0; k < 48; ++k) DrawLine(c, Polar(star, 60, 7.5 * k), Polar(star, 420, 7.5 * k));

  // Concentric circles.
  const Point rings{1860, 620};
  for (double r : {12.0, 30.0, 60.0, 100.0, 160.0, 240.0, 330.0, 420.0}) DrawCircle(c, rings, r);

  // Arcs of several radii and spans, both directions.
  for (int i = 0; i < 8; ++i) {
    const Point centre{240.0 + 285.0 * i, 1300};
    const double r = 30 + 16.0 * i;
    DrawArc(c, centre, r, 10.0 * i, 45 + 37.5 * i);
    DrawArc(c, {centre.x, 1560}, 20 + 15.0 * (7 - i), 200, -(60 + 30.0 * i));
  }
  // An S curve of two tangent arcs, and slots of lines joined to half circles.
  DrawArc(c, {300, 1800}, 120, 180, -180);
  DrawArc(c, {540, 1800}, 120, 180, 180);
  Slot(c, {900, 1800}, {1300, 1800}, 70, 1);
  Slot(c, {1550, 1800}, {2250, 1800}, 110, 1);

  // Rectangles, nested and rotated.
  DrawRectangle(c, {150, 2050}, {650, 2450});
  DrawRectangle(c, {200, 2100}, {600, 2400});
  DrawRectangle(c, {300, 2200}, {500, 2300});
  for (int i = 0; i < 4; ++i) {
    DrawPolyline(c, RotatedRectangle({880.0 + 240 * i, 2250}, 180, 110, 10 + 20.0 * i), 1, true);
  }
  // A grid: X junctions inside, T junctions on its border.
  for (int i = 0; i <= 6; ++i) {
    DrawLine(c, {1900, 2020.0 + 70 * i}, {2320, 2020.0 + 70 * i});
    DrawLine(c, {1900.0 + 70 * i, 2020}, {1900.0 + 70 * i, 2440});
  }
  // Lone crossings and tees at several orientations.
  for (int i = 0; i < 4; ++i) {
    const double a = 20.0 * i + (i == 2 ? 5 : 0);
    Rays(c, {240.0 + 300 * i, 2640}, 90, {a, a + 90, a + 180, a + 270});
    Rays(c, {1440.0 + 240 * i, 2640}, 90, {a, a + 180, a + 90 - 30.0 * (i % 2)});
  }
  // Parallel lines closer and closer, a zigzag and a spiral.
  for (int i = 0, y = 2820; i < 8; ++i, y += 3 + i)
    DrawLine(c, {150, double(y)}, {1000, double(y + 40)});
  DrawPolyline(c, {{1100, 3000},
                   {1180, 2820},
                   {1260, 3000},
                   {1340, 2820},
                   {1420, 3000},
                   {1500, 2900},
                   {1580, 3000},
                   {1660, 2900}});
  std::vector<Point> spiral;
  for (int i = 0; i <= 1400; ++i) spiral.push_back(Polar({2100, 2920}, 20 + 0.11 * i, i * 0.9));
  DrawPolyline(c, spiral);

  // Lettering in three sizes.
  DrawText(c, {150, 3130}, 40, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  DrawText(c, {150, 3210}, 60, "0123456789 -+=/.:");
  DrawText(c, {150, 3310}, 90, "LINIENBILD");
  return c;
}

SampleCanvas A4Shapes() {
  SampleCanvas c(2480, 3508);
  // Discs and rings of many sizes.
  for (int i = 0; i < 8; ++i) {
    const double r = 6 + 14.0 * i;
    FillDisc(c, {180.0 + 290 * i, 250}, r);
    DrawCircle(c, {180.0 + 290 * i, 560}, 40 + 10.0 * i, 6 + 6.0 * i);
  }
  // Squares rotated in steps, triangles, stars.
  for (int i = 0; i < 6; ++i) {
    FillPolygon(c, RotatedRectangle({220.0 + 400 * i, 900}, 220, 160, 15.0 * i));
    FillPolygon(
        c, {{120.0 + 400 * i, 1300}, {330.0 + 400 * i, 1300}, {150.0 + 400 * i + 30 * i, 1100}});
    FillPolygon(c, Star({220.0 + 400 * i, 1550}, 150, 60 + 10.0 * i, 5 + i, 90));
  }
  // A plate with holes of every kind, and a hole holding an island.
  FillRectangle(c, 150, 1800, 1150, 2400);
  for (int i = 0; i < 5; ++i) FillDisc(c, {260.0 + 180 * i, 1920}, 20 + 10.0 * i, 0);
  FillRectangle(c, 250, 2050, 650, 2300, 0);
  FillDisc(c, {450, 2175}, 60);
  FillPolygon(c, Star({900, 2180}, 180, 80, 6, 0), 0);
  // Two squares meeting in one corner pixel, and a checkerboard.
  FillRectangle(c, 1300, 1800, 1499, 1999);
  FillRectangle(c, 1500, 2000, 1699, 2199);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      if ((x + y) % 2) FillRectangle(c, 1800 + 60 * x, 1800 + 60 * y, 1859 + 60 * x, 1859 + 60 * y);
    }
  }
  // Thick strokes at many angles and widths.
  for (int k = 0; k < 24; ++k) {
    const Point hub{620, 2800};
    DrawLine(c, Polar(hub, 130, 15.0 * k), Polar(hub, 380, 15.0 * k), 6 + 1.0 * k);
  }
  DrawArc(c, {1700, 2800}, 300, 200, 140, 40);
  DrawArc(c, {1700, 2800}, 200, 20, 140, 24);
  DrawLine(c, {1250, 2650}, {2300, 2450}, 30);
  // Thick lettering.
  DrawText(c, {150, 3220}, 150, "PIXTRA", 26);
  DrawText(c, {1250, 3250}, 90, "DTP 1234", 14);
  DrawText(c, {1250, 3380}, 60, "FLAECHEN", 8);
  return c;
}

std::vector<NamedShape> SmallShapes() {
  std::vector<NamedShape> out;
  auto add = [&](const char* name, int w, int h, auto draw) {
    SampleCanvas c(w, h);
    draw(c);
    out.push_back({name, std::move(c)});
  };
  add("square", 48, 48, [](SampleCanvas& c) { FillRectangle(c, 8, 8, 39, 39); });
  add("ring", 48, 48, [](SampleCanvas& c) { DrawCircle(c, {23.5, 23.5}, 15, 8); });
  add("disc", 48, 48, [](SampleCanvas& c) { FillDisc(c, {23.5, 23.5}, 16); });
  add("l", 48, 48, [](SampleCanvas& c) {
    FillPolygon(c, {{8, 6}, {20, 6}, {20, 30}, {40, 30}, {40, 42}, {8, 42}});
  });
  add("cross", 48, 48, [](SampleCanvas& c) {
    FillRectangle(c, 19, 6, 28, 41);
    FillRectangle(c, 6, 19, 41, 28);
  });
  add("letters", 80, 48, [](SampleCanvas& c) { DrawText(c, {8, 8}, 30, "PXA", 4); });
  add("diagonal", 48, 48, [](SampleCanvas& c) {
    FillRectangle(c, 6, 6, 23, 23);
    FillRectangle(c, 24, 24, 41, 41);
  });
  add("line", 48, 48, [](SampleCanvas& c) { DrawLine(c, {5, 40}, {42, 9}); });
  add("circle", 48, 48, [](SampleCanvas& c) { DrawCircle(c, {24, 24}, 17); });
  add("t-junction", 48, 48, [](SampleCanvas& c) { Rays(c, {24, 12}, 17, {0, 180, 270}); });
  add("x-junction", 48, 48, [](SampleCanvas& c) { Rays(c, {24, 24}, 17, {45, 135, 225, 315}); });
  add("speck", 16, 16, [](SampleCanvas& c) { c.Set(8, 8); });
  return out;
}

std::vector<std::string> SampleNames() {
  std::vector<std::string> names{"drawing",   "a4-lines",    "a4-shapes",
                                 "cad-sheet", "cad-sheet-3", "cad-sheet-scan"};
  for (const NamedShape& s : SmallShapes()) names.push_back("shapes-" + s.name);
  return names;
}

std::optional<SampleCanvas> SampleByName(std::string_view kind) {
  if (kind == "drawing") return SampleDrawing();
  if (kind == "a4-lines") return A4LineArt();
  if (kind == "a4-shapes") return A4Shapes();
  if (kind == "cad-sheet") return CadSheet(1).canvas;
  if (kind == "cad-sheet-3") return CadSheet(3).canvas;
  if (kind == "cad-sheet-scan") return ScanLike(CadSheet(3)).canvas;
  constexpr std::string_view kPrefix = "shapes-";
  if (kind.substr(0, kPrefix.size()) == kPrefix) {
    for (NamedShape& s : SmallShapes()) {
      if (s.name == kind.substr(kPrefix.size())) return std::move(s.canvas);
    }
  }
  return std::nullopt;
}

}  // namespace pixtra::sample
