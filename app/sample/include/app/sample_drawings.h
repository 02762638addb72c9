#pragma once
// Test drawings of our own: deterministic line art and filled shapes drawn
// into a plain ink canvas, for tests, benchmarks and the demo job. No toolkit,
// no randomness: the same call always yields the same pixels.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pixtra::sample {

// One byte per pixel, row-major; 1 = ink (black), 0 = paper.
struct SampleCanvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;

  SampleCanvas() = default;
  SampleCanvas(int width, int height);  // all paper; negative sizes give 0

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t At(int x, int y) const {
    return Inside(x, y) ? ink[static_cast<size_t>(y) * width + x] : 0;
  }
  // Pixels outside the canvas are ignored, so shapes may run over the edge.
  void Set(int x, int y, uint8_t value = 1) {
    if (Inside(x, y)) ink[static_cast<size_t>(y) * width + x] = value;
  }
  size_t InkCount() const;

  bool operator==(const SampleCanvas&) const = default;
};

// Prints the canvas as rows of '*' (ink) and '-' (paper).
std::ostream& operator<<(std::ostream& out, const SampleCanvas& canvas);

// Pixel coordinates: x to the right, y downwards; pixel (x, y) has its
// centre at (x, y). Angles are degrees, counter-clockwise as seen on screen.
struct Point {
  double x = 0;
  double y = 0;
};

// Widths are in pixels. A width <= 1 draws the one-pixel form: a minimal
// 8-connected chain (every inner pixel has exactly two ink neighbours, no
// corner steps). Wider strokes are round-capped: every pixel within
// width / 2 of the centre line.
void DrawLine(SampleCanvas& canvas, Point a, Point b, double width = 1);
void DrawPolyline(SampleCanvas& canvas, const std::vector<Point>& points, double width = 1,
                  bool closed = false);
void DrawRectangle(SampleCanvas& canvas, Point corner, Point opposite, double width = 1);
void DrawCircle(SampleCanvas& canvas, Point centre, double radius, double width = 1);
// The arc from startDeg over sweepDeg (negative sweeps run clockwise).
void DrawArc(SampleCanvas& canvas, Point centre, double radius, double startDeg, double sweepDeg,
             double width = 1);

// Filled shapes; value 0 cuts holes into what is there.
void FillDisc(SampleCanvas& canvas, Point centre, double radius, uint8_t value = 1);
// Pixels whose centre lies inside the polygon (even-odd rule).
void FillPolygon(SampleCanvas& canvas, const std::vector<Point>& points, uint8_t value = 1);
// The pixels x0..x1, y0..y1 inclusive.
void FillRectangle(SampleCanvas& canvas, int x0, int y0, int x1, int y1, uint8_t value = 1);

// Stroke lettering: capitals, digits and a few signs (lower case is drawn as
// capitals, unknown characters as blanks). A glyph cell is height * 4/6 wide
// with height / 3 spacing; topLeft is the top of the capitals.
void DrawText(SampleCanvas& canvas, Point topLeft, double height, std::string_view text,
              double width = 1);
double TextWidth(double height, std::string_view text);

// Small technical drawing like a scan at 150 dpi: lines at several angles,
// circles, arcs, dimension lines and lettering, strokes about 3 pixels wide,
// a few dots of dirt. 1200 x 850.
SampleCanvas SampleDrawing();

// A4 at 300 dpi (2480 x 3508) of one-pixel 8-connected line art, as a
// thinning leaves it: lines at many angles, circles and arcs of several
// radii, rectangles, T and X junctions, lettering.
SampleCanvas A4LineArt();

// A4 at 300 dpi (2480 x 3508) of filled shapes and thick lettering: discs,
// rings, polygons, plates with holes, thick strokes at many angles.
SampleCanvas A4Shapes();

struct NamedShape {
  std::string name;  // lower case, no blanks: "square", "ring", ...
  SampleCanvas canvas;
};

// Small figures (up to about 64 x 64) with a paper margin: square, ring,
// disc, l, cross, letters, diagonal (two squares touching at one corner),
// line, circle, t-junction, x-junction, speck.
std::vector<NamedShape> SmallShapes();

// The drawings by name: "drawing", "a4-lines", "a4-shapes", "cad-sheet"
// (CadSheet with one-pixel strokes), "cad-sheet-3" (3-pixel strokes),
// "cad-sheet-scan" (those after ScanLike) or "shapes-NAME" for one of
// SmallShapes(). Nothing for an unknown name.
std::optional<SampleCanvas> SampleByName(std::string_view kind);
// All names SampleByName knows, in a stable order.
std::vector<std::string> SampleNames();

// The primitives a drawing was drawn from, in its pixel coordinates.
struct DrawnLine {
  Point a, b;
};
struct DrawnArc {
  Point centre;
  double radius = 0;
  double startDeg = 0;
  double sweepDeg = 360;  // +-360: a full circle
  bool IsCircle() const { return sweepDeg >= 360 || sweepDeg <= -360; }
};
struct DrawnPrimitives {
  std::vector<DrawnLine> lines;
  std::vector<DrawnArc> arcs;    // circles among them
  std::vector<Point> junctions;  // where primitives meet (T, X, L, line to arc)
};
struct KnownDrawing {
  SampleCanvas canvas;
  DrawnPrimitives drawn;
};

// A technical sheet whose every primitive is known: circles of radii 8 to
// 150, arcs of 40 to 300 degrees both ways, lines at many angles,
// rectangles, T and X junctions and slots (lines joined to half circles).
// Strokes `width` pixels wide. 1600 x 1200.
KnownDrawing CadSheet(double width = 1);

// The sheet as a scanner might give it: turned by `turnDeg` about its
// centre, blurred (Gaussian, `blur` pixels), grey noise of `noise` (standard
// deviation, ink = 1) added and thresholded again at the middle. The
// primitives are turned with it. The same arguments give the same pixels.
KnownDrawing ScanLike(const KnownDrawing& clean, double turnDeg = 0.3, double blur = 0.8,
                      double noise = 0.12, uint32_t seed = 1);

// Binary PBM (P4): 1 bits are ink, rows padded to whole bytes.
std::string EncodePbm(const SampleCanvas& canvas);

struct WriteResult {
  bool ok = true;
  std::string message;  // German user text when !ok
};

// Writes the canvas as a P4 file. The file appears whole or not at all: the
// bytes go to a temporary file beside it that is renamed at the end.
WriteResult WritePbm(const SampleCanvas& canvas, const std::filesystem::path& path);

}  // namespace pixtra::sample
