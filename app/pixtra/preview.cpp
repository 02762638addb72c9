/*
 * Paints a scan and vector elements into an RGB pixel buffer and writes such a buffer as a PNG
 * file. DrawPreview fills the paper, adds the black pixels if asked, then draws the elements in
 * document order, so later ones cover earlier ones. Arcs and curves are broken into straight
 * lines, and all vector drawing reaches the buffer through Painter, which clips it. WritePng hands
 * the picture to libpng and commits the file only after a complete write.
 */
#include "preview.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "messages.h"
#include "platform/safe_file.h"
#include "raster/png_library.h"

namespace pixtra::cli {
namespace {

using vectoriser::VafArc;
using vectoriser::VafBezier;
using vectoriser::VafLine;

struct Point {
  int x, y;
};

class Painter {
 public:
  explicit Painter(PreviewPicture& p) : p_(p) {}

  // Points off the picture are dropped one by one, so callers may draw past the edges. The cast
  // comes before the product so that large pictures do not overflow int.
  void Plot(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
    p_.pixels[static_cast<size_t>(y) * p_.width + x] = colour;
  }

  // Bresenham, both ends included.
  void Line(Point a, Point b, Rgb colour) {
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    // Coordinates are 16-bit, so a line has at most about 65536 steps.
    for (int guard = 0; guard < 200000; ++guard) {
      Plot(a.x, a.y, colour);
      if (a.x == b.x && a.y == b.y) return;
      // Both tests use this one value although the first may change err. From (0,0) to (3,1) err
      // starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        a.x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        a.y += sy;
      }
    }
  }

  // The outline of the 3 x 3 square around the point.
  void Node(Point c) {
    for (int d = -1; d <= 1; ++d) {
      Plot(c.x + d, c.y - 1, kPreviewNode);
      Plot(c.x + d, c.y + 1, kPreviewNode);
      Plot(c.x - 1, c.y + d, kPreviewNode);
      Plot(c.x + 1, c.y + d, kPreviewNode);
    }
  }

 private:
  PreviewPicture& p_;
};

Point At(const vectoriser::VafPoint& p) { return {p.x, p.y}; }

// An elliptic arc counter-clockwise on the screen from the ray through
// `from` to the ray through `to`, inside the box of centre and radii.
void Arc(Painter& paint, const VafArc& a, Point from, Point to, Rgb colour) {
  const double cx = a.centre.x, cy = a.centre.y;
  const double rx = std::abs(a.radiusX), ry = std::abs(a.radiusY);
  // Screen y runs down: counter-clockwise on the screen is a growing angle of (x, -y).
  const double start = std::atan2(-(from.y - cy), from.x - cx);
  double end = std::atan2(-(to.y - cy), to.x - cx);
  // Makes the sweep run forward: 135 to -135 degrees becomes 135 to 225, over the left side. Equal
  // rays give a full turn.
  if (end <= start) end += 2 * M_PI;
  // About one step per pixel of length at the larger radius: a quarter turn of radius 10 is 15.7
  // long and takes 16 steps.
  const double length = (end - start) * std::max(rx, ry);
  const int steps = std::clamp(static_cast<int>(std::ceil(length)), 8, 100000);
  Point last{static_cast<int>(std::lround(cx + rx * std::cos(start))),
             static_cast<int>(std::lround(cy - ry * std::sin(start)))};
  for (int i = 1; i <= steps; ++i) {
    const double t = start + (end - start) * i / steps;
    const Point next{static_cast<int>(std::lround(cx + rx * std::cos(t))),
                     static_cast<int>(std::lround(cy - ry * std::sin(t)))};
    paint.Line(last, next, colour);
    last = next;
  }
}

// The direction rule of the overlay: the arc runs from point 1 when its first
// angle is point 1's angle seen from the centre, else from point 2.
void DrawArc(Painter& paint, const VafArc& a, Rgb colour) {
  // The vector runs from point 1 to the centre. The formula below turns it into tenths of a degree
  // counter-clockwise from the right: point 1 above the centre gives about 900, left of it 1800,
  // below it 2700.
  const double dy = a.centre.y - a.start.y, dx = a.centre.x - a.start.x;
  const double angle = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
  const double tenths = 1800 - 1800 * angle / 3.1415926;
  // Arc goes only counter-clockwise, so swapping the ends selects the other part of the ellipse.
  if (std::abs(a.angle1 - static_cast<int>(tenths)) < 2) {
    Arc(paint, a, At(a.start), At(a.end), colour);
  } else {
    Arc(paint, a, At(a.end), At(a.start), colour);
  }
}

// 20 straight pieces by de Casteljau's construction.
void DrawBezier(Painter& paint, const VafBezier& b, Rgb colour) {
  const double px[4] = {double(b.start.x), double(b.control1.x), double(b.control2.x),
                        double(b.end.x)};
  const double py[4] = {double(b.start.y), double(b.control1.y), double(b.control2.y),
                        double(b.end.y)};
  Point last = At(b.start);
  for (int i = 1; i < 20; ++i) {
    const double t = 0.05 * i;
    double x[4], y[4];
    std::copy(px, px + 4, x);
    std::copy(py, py + 4, y);
    // Each pass works in place; k rises, so x[k + 1] still holds its old value. 0, 10, 20, 30 at t
    // = 0.5 becomes 5, 15, 25, then 10, 20, then 15.
    for (int pass = 3; pass > 0; --pass) {
      for (int k = 0; k < pass; ++k) {
        x[k] += (x[k + 1] - x[k]) * t;
        y[k] += (y[k + 1] - y[k]) * t;
      }
    }
    const Point next{static_cast<int>(x[0]), static_cast<int>(y[0])};
    paint.Line(last, next, colour);
    last = next;
  }
  // The twentieth piece goes to the stored end itself, so the curve meets it without the
  // truncation above.
  paint.Line(last, At(b.end), colour);
}

}  // namespace

PreviewPicture DrawPreview(const raster::RasterImage& scan, const vectoriser::VafDocument& vectors,
                           const PreviewOptions& options) {
  PreviewPicture p;
  p.width = scan.Width();
  p.height = scan.Height();
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, kPreviewPaper);
  if (options.showRaster) {
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (scan.IsBlack(x, y)) p.pixels[static_cast<size_t>(y) * p.width + x] = kPreviewInk;
      }
    }
  }
  Painter paint(p);
  // With node marks all three kinds are red; without them lines are red, arcs green and curves
  // blue.
  const bool one = options.nodes;
  for (const vectoriser::VafElement& e : vectors.elements) {
    if (const VafLine* l = std::get_if<VafLine>(&e)) {
      paint.Line(At(l->from), At(l->to), kPreviewRed);
      if (one) paint.Node(At(l->from)), paint.Node(At(l->to));
    } else if (const VafArc* a = std::get_if<VafArc>(&e)) {
      DrawArc(paint, *a, one ? kPreviewRed : kPreviewGreen);
      if (one) paint.Node(At(a->start)), paint.Node(At(a->end));
    } else if (const VafBezier* b = std::get_if<VafBezier>(&e)) {
      DrawBezier(paint, *b, one ? kPreviewRed : kPreviewBlue);
      if (one) paint.Node(At(b->start)), paint.Node(At(b->end));
    }
  }
  return p;
}

namespace {

using raster::Png;

// libpng reports errors by longjmp; nothing with a destructor lives in
// the frames it jumps over.
bool WritePngStream(std::FILE* file, const PreviewPicture& picture) {
  png_structp png = Png().png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = Png().png_create_info_struct(png);
  // setjmp returns 0 at first and nonzero when libpng reports an error later, so this branch
  // cleans up after a failure in the calls below. png and info keep their values while the rows
  // are written, so they are still valid after the jump.
  if (!info || setjmp(PIXTRA_PNG_JMPBUF(png))) {
    Png().png_destroy_write_struct(&png, &info);
    return false;
  }
  Png().png_init_io(png, file);
  Png().png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                     static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  Png().png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    const Rgb* row = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
    // Rows go to libpng as raw bytes, three a pixel; padding in Rgb would shift the colours.
    static_assert(sizeof(Rgb) == 3);
    Png().png_write_row(png, reinterpret_cast<png_const_bytep>(row));
  }
  Png().png_write_end(png, nullptr);
  Png().png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const PreviewPicture& picture, const std::string& path, std::string& message) {
  if (picture.width <= 0 || picture.height <= 0) {
    message = Tr("leeres Bild");
    return false;
  }
  // Checked before the file is opened, so without a usable library nothing at `path` is touched.
  if (!Png().error.empty()) {
    message = Png().error;
    return false;
  }
  // Replaced only when complete, like every other result.
  platform::ReplacementFile out;
  std::FILE* file = out.Open(path) ? out.File() : nullptr;
  if (!file) {
    message = out.message();
    return false;
  }
  if (!WritePngStream(file, picture)) {
    out.Discard();
    message = Format(Tr("%s kann nicht geschrieben werden: %s"), path.c_str(), Tr("Schreibfehler"));
    return false;
  }
  // The picture counts as written only once the commit has succeeded.
  if (!out.Commit()) {
    message = out.message();
    return false;
  }
  return true;
}

}  // namespace pixtra::cli
