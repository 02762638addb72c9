// Helper of the outline-mode comparison with potrace (bench/dtp_vs_potrace.py):
//   sheet OUT.pbm              the small shapes and lettering on one sheet
//   schematic WIDTH OUT.pbm    a circuit drawing with WIDTH-pixel strokes and filled parts
//   crop IN.pbm TOP BOTTOM OUT.pbm   rows TOP .. BOTTOM-1
//   trace IN.bmp OUT.vaf       an outline-mode run as the shell starts it (merge pass on)
//   render IN.vaf OUT.pbm      filled outlines plus a one-pixel stroke, at the image size
//   iou SOURCE.pnm OTHER.pnm   intersection over union of ink (P4, P5 or P6)
//   segments IN.vaf            lines plus Beziers

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/sample_drawings.h"
#include "vectoriser/engine_state.h"
#include "vectoriser/raster_row_source.h"
#include "vectoriser/trace_run.h"
#include "vectoriser/tracing_modes.h"
#include "vectoriser/vaf_reader.h"

namespace {

using namespace pixtra::vectoriser;
namespace sample = pixtra::sample;

// Ink mask, one byte per pixel.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;
};

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// P4, P5 and P6; grey values below half the maximum are ink.
bool ReadPnm(const std::string& path, Mask& mask, std::string& error) {
  std::string b;
  if (!ReadFile(path, b)) {
    error = "cannot read " + path;
    return false;
  }
  size_t pos = 0;
  // Reads the next header number, skipping white space and comments that run from # to the end of
  // the line. It returns -1 when no digit follows. Digits stop being taken once the value reaches
  // 1000000, which prevents overflow and still leaves a value the range check rejects.
  auto token = [&]() -> long {
    for (;;) {
      while (pos < b.size() && std::isspace(uint8_t(b[pos]))) ++pos;
      if (pos < b.size() && b[pos] == '#') {
        while (pos < b.size() && b[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    long v = 0;
    bool any = false;
    while (pos < b.size() && std::isdigit(uint8_t(b[pos])) && v < 1000000) {
      v = v * 10 + (b[pos++] - '0');
      any = true;
    }
    return any ? v : -1;
  };
  if (b.size() < 2 || b[0] != 'P' || (b[1] != '4' && b[1] != '5' && b[1] != '6')) {
    error = path + ": not a binary PNM file";
    return false;
  }
  const char kind = b[1];
  pos = 2;
  // The two declarators are evaluated in order, so the width is taken from the header before the
  // height.
  long w = token(), h = token();
  // A P4 header has no maximum value, so asking for one would eat into the pixel data.
  long maxval = kind == '4' ? 1 : token();
  // A maximum above 255 would mean two bytes per sample, which the loop below does not read.
  if (w <= 0 || h <= 0 || w > 40000 || h > 40000 || maxval <= 0 || maxval > 255) {
    error = path + ": unsupported PNM header";
    return false;
  }
  ++pos;  // the one whitespace after the header
  const size_t channels = kind == '6' ? 3 : 1;
  // P4 packs eight pixels into a byte and starts each row on a new one: a width of 10 takes 2
  // bytes. The grey and colour kinds take one byte per sample.
  const size_t rowBytes = kind == '4' ? size_t(w + 7) / 8 : size_t(w) * channels;
  // The position is compared first because the unsigned subtraction would wrap around if it lay
  // past the end. Extra bytes after the image are ignored.
  if (pos > b.size() || b.size() - pos < rowBytes * size_t(h)) {
    error = path + ": truncated";
    return false;
  }
  mask.width = int(w);
  mask.height = int(h);
  mask.ink.assign(size_t(w) * size_t(h), 0);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(b.data()) + pos;
  for (long y = 0; y < h; ++y) {
    const uint8_t* row = data + rowBytes * size_t(y);
    for (long x = 0; x < w; ++x) {
      bool ink;
      if (kind == '4') {
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of the row's second byte. A set
        // bit is ink.
        ink = (row[x / 8] >> (7 - x % 8)) & 1;
      } else {
        unsigned sum = 0;
        for (size_t c = 0; c < channels; ++c) sum += row[size_t(x) * channels + c];
        // Both sides are doubled to stay in whole numbers. With a maximum of 255, grey 127 is ink
        // (254 < 255) and 128 is not; for colour the sum of the three samples is compared with
        // three times the maximum.
        ink = sum * 2 < unsigned(maxval) * channels;
      }
      mask.ink[size_t(y) * size_t(w) + size_t(x)] = ink;
    }
  }
  return true;
}

// Packs the mask into P4 rows, the reverse of the P4 branch in ReadPnm.
bool WritePbm(const std::string& path, const Mask& mask) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P4\n" << mask.width << " " << mask.height << "\n";
  std::vector<char> row(size_t(mask.width + 7) / 8);
  for (int y = 0; y < mask.height; ++y) {
    // The row buffer is reused, so it must be cleared for each line; this also leaves the padding
    // bits at the end white.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < mask.width; ++x)
      if (mask.ink[size_t(y) * mask.width + x]) row[x / 8] |= char(0x80 >> (x % 8));
    out.write(row.data(), std::streamsize(row.size()));
  }
  return bool(out);
}

Mask ToMask(const sample::SampleCanvas& c) {
  Mask m{c.width, c.height, c.ink};
  // Any nonzero ink value becomes 1, the form a Mask holds everywhere else.
  for (auto& v : m.ink) v = v != 0;
  return m;
}

// The filled small shapes at three scales, then lines of thick lettering.
// The one-pixel figures (lines, circles, junctions) are centre-line material.
sample::SampleCanvas ShapeSheet() {
  std::vector<sample::NamedShape> shapes;
  for (sample::NamedShape& s : sample::SmallShapes())
    if (s.name != "line" && s.name != "circle" && s.name != "t-junction" && s.name != "x-junction")
      shapes.push_back(std::move(s));
  const int cell = 200;
  const int textTop = 3 * cell + 20;
  sample::SampleCanvas sheet(int(shapes.size()) * cell + 40, textTop + 5 * 90 + 40);
  for (size_t i = 0; i < shapes.size(); ++i) {
    const sample::SampleCanvas& s = shapes[i].canvas;
    for (int scale = 1; scale <= 3; ++scale) {
      const int ox = 20 + int(i) * cell, oy = 20 + (scale - 1) * cell;
      // Integer division repeats each source pixel scale times in both directions. Whatever would
      // reach beyond the cell is cut off, so neighbours never overlap.
      for (int y = 0; y < s.height * scale && y < cell; ++y)
        for (int x = 0; x < s.width * scale && x < cell; ++x)
          if (s.At(x / scale, y / scale)) sheet.Set(ox + x, oy + y);
    }
  }
  const char* lines[] = {"PIXTRA 0123456789", "VEKTORISIERUNG", "KONTUR UND KURVEN",
                         "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ"};
  const double heights[] = {70, 60, 50, 40, 30};
  const double widths[] = {11, 9, 7, 6, 4};
  for (int i = 0; i < 5; ++i)
    sample::DrawText(sheet, {20, double(textTop + i * 90)}, heights[i], lines[i], widths[i]);
  return sheet;
}

// A circuit diagram at 300 dpi: wires, component boxes, resistor zigzags,
// capacitor plates, a ground symbol, filled junction dots, diode triangles
// and lettering, every stroke `width` pixels wide.
sample::SampleCanvas Schematic(double width) {
  // Three rows have their bus at y = 200, 580 and 960. Each part sits between a wire from y to y +
  // 60 and one from y + 168 to y + 230, so every symbol must span y + 60 to y + 168 to stay
  // connected.
  sample::SampleCanvas c(1800, 1200);
  using sample::Point;
  const double w = width;
  for (int row = 0; row < 3; ++row) {
    const double y = 200 + 380 * row;
    sample::DrawLine(c, {80, y}, {1720, y}, w);  // the bus of the row
    for (int k = 0; k < 6; ++k) {
      const double x = 200 + 260 * k + 30 * row;
      // Adding the row shifts the sequence, so the first column shows a resistor, a capacitor and
      // a diode from top to bottom.
      const int kind = (k + row) % 4;
      sample::DrawLine(c, {x, y}, {x, y + 60}, w);
      if (kind == 0) {  // resistor
        std::vector<Point> zig{{x, y + 60}};
        // Six corners alternate 18 pixels right and left, 16 apart, from y + 72 to y + 152.
        for (int i = 0; i < 6; ++i) zig.push_back({x + (i % 2 ? -18.0 : 18.0), y + 72 + 16 * i});
        zig.push_back({x, y + 168});
        sample::DrawPolyline(c, zig, w);
      } else if (kind == 1) {  // capacitor
        sample::DrawLine(c, {x, y + 60}, {x, y + 104}, w);
        // The plates are 20 pixels apart from centre to centre and one pixel thicker than the
        // wires, so at width 3 a gap of about 16 pixels stays open.
        sample::DrawLine(c, {x - 40, y + 104}, {x + 40, y + 104}, w + 1);
        sample::DrawLine(c, {x - 40, y + 124}, {x + 40, y + 124}, w + 1);
        sample::DrawLine(c, {x, y + 124}, {x, y + 168}, w);
      } else if (kind == 2) {  // diode
        sample::FillPolygon(c, {{x - 30, y + 80}, {x + 30, y + 80}, {x, y + 130}});
        sample::DrawLine(c, {x - 30, y + 132}, {x + 30, y + 132}, w);
        sample::DrawLine(c, {x, y + 60}, {x, y + 80}, w);
        sample::DrawLine(c, {x, y + 132}, {x, y + 168}, w);
      } else {  // a boxed part with a round lamp
        sample::DrawRectangle(c, {x - 45, y + 60}, {x + 45, y + 168}, w);
        sample::DrawCircle(c, {x, y + 114}, 28, w);
        sample::DrawLine(c, {x - 20, y + 94}, {x + 20, y + 134}, w);
      }
      sample::DrawLine(c, {x, y + 168}, {x, y + 230}, w);
      // The piece reaches 130 pixels to each side and columns are 260 apart, so the pieces of one
      // row meet end to end.
      sample::DrawLine(c, {x - 130, y + 230}, {x + 130, y + 230}, w);
      // The dot grows with the stroke to stay visible as a junction: at width 3 its radius is 10.5
      // pixels.
      sample::FillDisc(c, {x, y}, 2.5 * w + 3);
      sample::FillDisc(c, {x, y + 230}, 2.5 * w + 3);
      char label[8];
      // The kind picks the letter and the number runs on over the rows, from 1 to 18, so three
      // characters and the terminator fit easily.
      std::snprintf(label, sizeof label, "%c%d", "RCDL"[kind], row * 6 + k + 1);
      sample::DrawText(c, {x + 40, y + 20}, 24, label, std::max(1.0, w - 1));
    }
    // ground symbol at the row's end
    const double gx = 1660, gy = y + 230;
    sample::DrawLine(c, {gx, y}, {gx, gy}, w);
    // Three bars, 12 pixels apart, with half widths of 36, 24 and 12.
    for (int i = 0; i < 3; ++i)
      sample::DrawLine(c, {gx - 36 + 12 * i, gy + 12 * i}, {gx + 36 - 12 * i, gy + 12 * i}, w);
  }
  sample::FillRectangle(c, 60, 1140, 600, 1160);
  sample::DrawText(c, {640, 1120}, 40, "SCHALTPLAN 1:1", w + 1);
  return c;
}

int SchematicSheet(double width, const std::string& out) {
  // Written as a negated range so that NaN is refused too. Text that is not a number arrives as 0
  // from atof and is refused as well, before anything is drawn.
  if (!(width >= 1 && width <= 20) || !WritePbm(out, ToMask(Schematic(width)))) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int Sheet(const std::string& out) {
  if (!WritePbm(out, ToMask(ShapeSheet()))) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int Crop(const std::string& in, int top, int bottom, const std::string& out) {
  Mask m;
  std::string error;
  if (!ReadPnm(in, m, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The top is clamped first because it is the lower limit for the bottom. On 100 rows, 90 to 200
  // keeps rows 90 to 99, and a reversed range such as 50 to 20 gives an image of height 0.
  top = std::clamp(top, 0, m.height);
  bottom = std::clamp(bottom, top, m.height);
  Mask c{m.width, bottom - top, {}};
  c.ink.assign(m.ink.begin() + ptrdiff_t(top) * m.width,
               m.ink.begin() + ptrdiff_t(bottom) * m.width);
  return WritePbm(out, c) ? 0 : 1;
}

// The outline mode over one bitmap, as the shell runs it (packSegments on).
int Trace(const std::string& bmp, const std::string& vaf) {
  EngineState engine;
  // The mode and packSegments are both set before ScanImage starts, since the run works from these
  // values.
  engine.options.opt_dtp_vek = true;
  SilentFrontEnd frontEnd;
  RasterRowSource image;
  // Open reports success as 0, unlike the VAF writer below, which returns true.
  if (image.Open(bmp, engine.rowCacheBudget, &frontEnd) != 0) {
    std::fprintf(stderr, "cannot open %s\n", bmp.c_str());
    return 1;
  }
  if (!engine.vaf.Open(vaf)) {
    std::fprintf(stderr, "cannot create %s\n", vaf.c_str());
    return 1;
  }
  pixtra::vectoriser::ShellValues shell;
  shell.packSegments = true;
  TraceRun run(engine, image, frontEnd, shell);
  ScanImage(run);
  // The output is closed before the function returns, so a following render or segments call finds
  // the complete file.
  engine.vaf.Close();
  image.Close(false);
  return 0;
}

// A straight piece of outline in pixel coordinates, where whole numbers are pixel centres.
struct Edge {
  double x0, y0, x1, y1;
};

// Splits the curve into chords. The control polygon is never shorter than the curve, so its length
// in pixels gives chords of about a pixel or less on average: evenly spaced points from (0,0) to
// (30,0) give 30 chords of one pixel.
void AddBezier(std::vector<Edge>& edges, const VafBezier& b) {
  const double ax = b.start.x, ay = b.start.y, bx = b.control1.x, by = b.control1.y;
  const double cx = b.control2.x, cy = b.control2.y, dx = b.end.x, dy = b.end.y;
  double polygon =
      std::hypot(bx - ax, by - ay) + std::hypot(cx - bx, cy - by) + std::hypot(dx - cx, dy - cy);
  // Coinciding points still give one piece, which avoids dividing by zero, and the upper limit
  // bounds the work for huge curves.
  int steps = std::clamp(int(std::ceil(polygon)), 1, 4096);
  double px = ax, py = ay;
  // At the last step t is exactly 1 and s exactly 0, so the chain ends precisely on the end point
  // and closed outlines stay closed for the fill.
  for (int i = 1; i <= steps; ++i) {
    double t = double(i) / steps, s = 1 - t;
    double x = s * s * s * ax + 3 * s * s * t * bx + 3 * s * t * t * cx + t * t * t * dx;
    double y = s * s * s * ay + 3 * s * s * t * by + 3 * s * t * t * cy + t * t * t * dy;
    edges.push_back({px, py, x, y});
    px = x;
    py = y;
  }
}

// Even-odd fill of all outlines (holes are outlines of their own) sampled at
// pixel centres, which is where our outlines run, plus a one-pixel stroke.
Mask RenderVaf(const VafDocument& doc) {
  Mask m{doc.header.width, doc.header.height, {}};
  m.ink.assign(size_t(m.width) * size_t(m.height), 0);
  std::vector<Edge> edges;
  // Only lines and Beziers form outlines here; other elements are passed over.
  for (const VafElement& e : doc.elements) {
    if (auto* l = std::get_if<VafLine>(&e))
      edges.push_back({double(l->from.x), double(l->from.y), double(l->to.x), double(l->to.y)});
    if (auto* b = std::get_if<VafBezier>(&e)) AddBezier(edges, *b);
  }
  // Holds, for each pixel row, the x positions where outlines cross it, gathered over all outlines
  // together so that an inner outline cuts a hole into the outer one.
  std::vector<std::vector<double>> crossings(size_t(m.height));
  for (const Edge& e : edges) {
    double ylo = std::min(e.y0, e.y1), yhi = std::max(e.y0, e.y1);
    // The lower end belongs to the edge and the upper one does not: from y = 2 to 5, rows 2, 3 and
    // 4 count. A corner between two edges that run on downwards is thus counted once, which keeps
    // the pairs right. Horizontal edges get an empty range, so the division below never meets a
    // zero height.
    int from = std::max(0, int(std::ceil(ylo))),
        to = std::min(m.height - 1, int(std::ceil(yhi)) - 1);
    for (int y = from; y <= to; ++y) {
      if (!(y >= ylo && y < yhi)) continue;
      double t = (y - e.y0) / (e.y1 - e.y0);
      crossings[size_t(y)].push_back(e.x0 + t * (e.x1 - e.x0));
    }
  }
  for (int y = 0; y < m.height; ++y) {
    auto& xs = crossings[size_t(y)];
    std::sort(xs.begin(), xs.end());
    // Ink lies between the first and second crossing, the third and fourth, and so on: 2, 8, 12,
    // 20 fills 2 to 8 and 12 to 20. A crossing left without a partner is ignored.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Only centres between the crossings are filled: 2.3 and 5.7 give pixels 3 to 5. Clamping
      // keeps outlines that leave the image from writing outside the mask.
      int a = std::max(0, int(std::ceil(xs[i]))),
          b = std::min(m.width - 1, int(std::floor(xs[i + 1])));
      for (int x = a; x <= b; ++x) m.ink[size_t(y) * m.width + x] = 1;
    }
  }
  // The stroke: every pixel whose centre lies within half a pixel of the path.
  for (const Edge& e : edges) {
    const double dx = e.x1 - e.x0, dy = e.y1 - e.y0, len2 = dx * dx + dy * dy;
    // The search box is the edge's own box widened by half a pixel and cut to the image, so only
    // pixels that can be in reach are tested.
    const int x0 = std::max(0, int(std::floor(std::min(e.x0, e.x1) - 0.5)));
    const int x1 = std::min(m.width - 1, int(std::ceil(std::max(e.x0, e.x1) + 0.5)));
    const int y0 = std::max(0, int(std::floor(std::min(e.y0, e.y1) - 0.5)));
    const int y1 = std::min(m.height - 1, int(std::ceil(std::max(e.y0, e.y1) + 0.5)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // The centre is projected onto the edge and held between its ends; an edge without length
        // counts as a point. The comparison uses squares, 0.25 for half a pixel, so a horizontal
        // edge at y = 0.5 marks both row 0 and row 1.
        double t = len2 > 0 ? std::clamp(((x - e.x0) * dx + (y - e.y0) * dy) / len2, 0.0, 1.0) : 0;
        double ex = e.x0 + t * dx - x, ey = e.y0 + t * dy - y;
        if (ex * ex + ey * ey <= 0.25) m.ink[size_t(y) * m.width + x] = 1;
      }
  }
  return m;
}

int Render(const std::string& vaf, const std::string& out) {
  VafReadResult r = ReadVafFile(vaf);
  // The header is required because the image size comes from it.
  if (!r.ok || !r.document.hasHeader) {
    std::fprintf(stderr, "%s: %s\n", vaf.c_str(), r.message.c_str());
    return 1;
  }
  return WritePbm(out, RenderVaf(r.document)) ? 0 : 1;
}

int Iou(const std::string& a, const std::string& b) {
  Mask ma, mb;
  std::string error;
  if (!ReadPnm(a, ma, error) || !ReadPnm(b, mb, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Pixels are compared by index, which only matches positions when both sizes agree.
  if (ma.width != mb.width || ma.height != mb.height) {
    std::fprintf(stderr, "sizes differ: %dx%d and %dx%d\n", ma.width, ma.height, mb.width,
                 mb.height);
    return 1;
  }
  uint64_t both = 0, either = 0;
  for (size_t i = 0; i < ma.ink.size(); ++i) {
    both += ma.ink[i] & mb.ink[i];
    either += ma.ink[i] | mb.ink[i];
  }
  // With 90 pixels inked in both and 120 in either, the result is 0.75. Two blank images count as
  // identical, which also avoids dividing by zero.
  std::printf("%.6f\n", either ? double(both) / double(either) : 1.0);
  return 0;
}

// Prints three numbers: the total, the lines and the Beziers. Unlike Render it needs no header,
// since the image size plays no part.
int Segments(const std::string& vaf) {
  VafReadResult r = ReadVafFile(vaf);
  if (!r.ok) {
    std::fprintf(stderr, "%s: %s\n", vaf.c_str(), r.message.c_str());
    return 1;
  }
  const VafDocument& d = r.document;
  std::printf("%lld %lld %lld\n", (long long)(d.RecordsOf(kVafLine) + d.RecordsOf(kVafBezier)),
              (long long)d.RecordsOf(kVafLine), (long long)d.RecordsOf(kVafBezier));
  return 0;
}

}  // namespace

// A mode runs only if both its word and its argument count match; anything else prints the usage
// and returns 2, which tells a wrong call from a failed one, which returns 1.
int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "sheet") return Sheet(a[1]);
  if (a.size() == 3 && a[0] == "schematic") return SchematicSheet(std::atof(a[1].c_str()), a[2]);
  if (a.size() == 5 && a[0] == "crop")
    return Crop(a[1], std::atoi(a[2].c_str()), std::atoi(a[3].c_str()), a[4]);
  if (a.size() == 3 && a[0] == "trace") return Trace(a[1], a[2]);
  if (a.size() == 3 && a[0] == "render") return Render(a[1], a[2]);
  if (a.size() == 3 && a[0] == "iou") return Iou(a[1], a[2]);
  if (a.size() == 2 && a[0] == "segments") return Segments(a[1]);
  std::fprintf(stderr,
               "usage: dtp_compare_tool sheet OUT.pbm | schematic WIDTH OUT.pbm | crop IN.pbm TOP "
               "BOTTOM OUT.pbm | trace IN.bmp "
               "OUT.vaf | render IN.vaf OUT.pbm | iou A.pnm B.pnm | segments IN.vaf\n");
  return 2;
}
