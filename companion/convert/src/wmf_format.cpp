// Windows metafiles with the placeable header: logical units are square
// fractions of an inch (the drawing's pixels where they fit 16 bits), y
// down; one pen of the line width and a hollow brush; connected lines as
// POLYLINE records, arcs as ARC, circles as ELLIPSE. Filled objects (traced
// outlines) come first, flattened into one POLYPOLYGON with the alternate
// (even-odd) fill, a solid black brush and no pen, so holes stay open. The reader also takes
// MOVETO/LINETO, POLYGON, POLYPOLYGON, RECTANGLE, CHORD and PIE.

#include <cmath>
#include <numbers>
#include <vector>

#include "byte_cursor.h"
#include "drawing_builder.h"
#include "formats.h"
#include "output_sink.h"
#include "pen_path.h"

namespace pixtra::convert {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t kEof = 0x0000, kSetMapMode = 0x0103, kSetBkMode = 0x0102, kSetWindowOrg = 0x020B,
                   kSetWindowExt = 0x020C, kCreatePen = 0x02FA, kCreateBrush = 0x02FC,
                   kSelectObject = 0x012D, kDeleteObject = 0x01F0, kMoveTo = 0x0214,
                   kLineTo = 0x0213, kPolyline = 0x0325, kPolygon = 0x0324, kPolyPolygon = 0x0538,
                   kArc = 0x0817, kEllipse = 0x0418, kRectangle = 0x041B, kChord = 0x0830,
                   kPie = 0x081A, kSetPolyFillMode = 0x0106;
constexpr int16_t kPenNull = 5, kBrushSolid = 0, kBrushNull = 1, kFillAlternate = 1;
constexpr size_t kMaxPoints = 4000;
constexpr double kRadian = std::numbers::pi / 180;

// The sink WalkPen draws into. MoveTo and LineTo come from PolylinePen and gather points in
// drawing pixels; Flush converts them to device units as it writes. Each record starts through
// Head, which is how maxRecord_ stays right for the file header.
class WmfPen : public PolylinePen<WmfPen, kMaxPoints> {
 public:
  WmfPen(OutputSink& out, const Drawing& d, const ConvertSettings& s, const Frame16& f)
      : out_(out), frame_(f), tolerance_(FlatnessPixels(d, s)) {}

  bool failed() const { return out_.failed(); }
  uint32_t maxRecord() const { return maxRecord_; }

  // Flushes first so that the lines gathered so far keep their place before the arc. The box is
  // built from the rounded centre and one rounded radius, which keeps it square unless a side is
  // clamped.
  void Arc(const PenArc& a) {
    Flush();
    int16_t cx = frame_.X(a.centre.x), cy = frame_.Y(a.centre.y);
    long r = std::lround(a.radius * frame_.kx);
    int16_t left = Frame16::Clamp(cx - r), right = Frame16::Clamp(cx + r);
    int16_t top = Frame16::Clamp(cy - r), bottom = Frame16::Clamp(cy + r);
    if (std::fabs(a.sweep) >= 360 - 1e-9) {
      Record(kEllipse, {bottom, right, top, left});
    } else {
      // The radial points lie on the circle: readers take them into the
      // picture's extent.
      double from = a.sweep > 0 ? a.startAngle : a.startAngle + a.sweep;
      double to = from + std::fabs(a.sweep);
      double reach = double(r);
      // Angles count counterclockwise while y grows downwards, hence the minus for y: 90 degrees
      // lies at cy - r.
      auto ray = [&](double deg, int16_t& x, int16_t& y) {
        x = Frame16::Clamp(std::lround(cx + reach * std::cos(deg * kRadian)));
        y = Frame16::Clamp(std::lround(cy - reach * std::sin(deg * kRadian)));
      };
      int16_t xs, ys, xe, ye;
      ray(from, xs, ys);
      ray(to, xe, ye);
      // At radius 100 a sweep of 0.2 degrees spans about 0.35 units, so both ends can round to one
      // point; a short line then replaces the arc.
      if (xs == xe && ys == ye) {  // would read as a full ellipse
        points_.push_back(a.start);
        points_.push_back(a.end);
        Flush();
      } else {
        Record(kArc, {ye, xe, ys, xs, bottom, right, top, left});
      }
    }
    pen_ = a.end;
  }
  void Curve(const BezierSegment& b) {
    FlattenSegment(Segment{b}, tolerance_, [&](Point p) { LineTo(p); });
  }
  void Flush() {
    // A single point is what LineTo carries over after a full polyline; if nothing follows it,
    // there is no line to draw.
    if (points_.size() >= 2) {
      // Two words of size, one of function, one of count, then two per point: 3 points make 10
      // words.
      uint32_t words = 3 + 1 + 2 * uint32_t(points_.size());
      Head(words, kPolyline);
      out_.I16(static_cast<int16_t>(points_.size()));
      for (Point p : points_) {
        out_.I16(frame_.X(p.x));
        out_.I16(frame_.Y(p.y));
      }
    }
    points_.clear();
  }
  // One POLYPOLYGON of the polygons (device units already).
  void PolyPolygon(const std::vector<std::vector<Point>>& polygons) {
    // The counts of all polygons come before the first point. Two polygons of 4 and 3 points take
    // 3 + 1 + 2 + 14 = 20 words. The 16-bit casts rely on the limits FilledPolygons has checked.
    uint32_t words = 3 + 1 + uint32_t(polygons.size());
    for (const auto& p : polygons) words += 2 * uint32_t(p.size());
    Head(words, kPolyPolygon);
    out_.I16(static_cast<int16_t>(polygons.size()));
    for (const auto& p : polygons) out_.I16(static_cast<int16_t>(p.size()));
    for (const auto& p : polygons)
      for (Point q : p) out_.I16(int16_t(q.x)), out_.I16(int16_t(q.y));
  }
  void Record(uint16_t function, std::initializer_list<int16_t> params) {
    Head(3 + uint32_t(params.size()), function);
    for (int16_t v : params) out_.I16(v);
  }
  // `words` includes the three written here, so the caller must add exactly words - 3 more 16-bit
  // values, or readers lose the next record.
  void Head(uint32_t words, uint16_t function) {
    out_.U32(words);
    out_.U16(function);
    maxRecord_ = std::max(maxRecord_, words);
  }

 private:
  OutputSink& out_;
  Frame16 frame_;
  double tolerance_;
  uint32_t maxRecord_ = 3;
};

// The filled objects flattened into polygons of device units, repeated
// points dropped; none (so everything is stroked) when the settings ask for
// strokes or a POLYPOLYGON could not hold them.
std::vector<std::vector<Point>> FilledPolygons(const Drawing& d, const ConvertSettings& s,
                                               const Frame16& frame) {
  std::vector<std::vector<Point>> polygons;
  if (!s.fillOutlines) return polygons;
  const double tolerance = FlatnessPixels(d, s);
  for (const ObjectRange& o : d.objects) {
    if (!o.filled || o.first >= o.last || o.last > d.segments.size()) continue;
    std::vector<Point> polygon;
    auto add = [&](Point p) {
      // Compared after rounding, so points that fall on the same device unit collapse: at kx = 1,
      // x = 10.2 and x = 10.4 are both 10.
      Point q{double(frame.X(p.x)), double(frame.Y(p.y))};
      if (polygon.empty() || !(polygon.back() == q)) polygon.push_back(q);
    };
    add(GeometricStart(d.segments[o.first]));
    for (size_t i = o.first; i < o.last; ++i) {
      if (i > o.first) add(GeometricStart(d.segments[i]));
      FlattenSegment(d.segments[i], tolerance, add);
    }
    if (polygon.size() >= 3) polygons.push_back(std::move(polygon));
    // The polygon count, like each point count below, is written as a signed 16-bit number. One
    // excess gives up the fill for the whole drawing, and WriteWmf then strokes everything.
    if (polygons.size() > 32767) return {};
  }
  size_t points = 0;
  for (const auto& p : polygons) {
    if (p.size() > 32767) return {};
    points += p.size();
  }
  if (points > (size_t{1} << 28)) return {};
  return polygons;
}

}  // namespace

// Writes in file order: placeable header, standard header with two gaps, setup records, the fill,
// the strokes, the end record. The gaps are patched last, once the size and the largest record are
// known.
Status WriteWmf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  const ConvertSettings& s = c.settings;
  OutputSink out(file, c.cancel);
  Frame16 frame = MakeFrame16(d, false);
  int16_t right = frame.X(d.width), bottom = frame.Y(d.height);
  // Logical units per inch. 11811 pixels per metre with kx = 1 give 300; a scale of 2 halves this
  // to 150, and readers then show the picture twice as large.
  double inch = d.ppmX * 0.0254 * frame.kx / s.scale;
  uint16_t perInch = static_cast<uint16_t>(std::clamp(std::lround(inch), 1L, 65535L));
  uint16_t placeable[10] = {uint16_t(kPlaceableKey & 0xFFFF),
                            uint16_t(kPlaceableKey >> 16),
                            0,
                            0,
                            0,
                            uint16_t(right),
                            uint16_t(bottom),
                            perInch,
                            0,
                            0};
  uint16_t checksum = 0;
  for (uint16_t w : placeable) {
    checksum ^= w;
    out.U16(w);
  }
  out.U16(checksum);
  std::vector<std::vector<Point>> areas = FilledPolygons(d, s, frame);
  // Taken after the placeable header, whose 22 bytes do not count towards the size in the standard
  // header.
  uint64_t headerAt = out.position();
  out.U16(1), out.U16(9), out.U16(0x0300);
  out.U32(0);                                // size in words, patched below
  out.U16(uint16_t(areas.empty() ? 2 : 4));  // objects: the pens and the brushes
  out.U32(0);                                // largest record, patched below
  out.U16(0);

  // Follows `areas`, not the setting: when FilledPolygons gave up, no segment is marked and all
  // get their stroke.
  std::vector<bool> filled = FilledSegments(d, !areas.empty());

  WmfPen pen(out, d, s, frame);
  pen.Record(kSetMapMode, {8});  // MM_ANISOTROPIC: window and viewport set by the reader
  pen.Record(kSetWindowOrg, {0, 0});
  pen.Record(kSetWindowExt, {bottom, right});
  pen.Record(kSetBkMode, {1});
  // Objects take the lowest free index: the fill's pen and brush are 2 and 3.
  int16_t width = Frame16::Clamp(std::max(1L, std::lround(s.lineWidth / 25.4 * perInch)));
  // A line of 0.35 mm at 300 units per inch is 4.13, so 4 units; a width of 0 still gives 1.
  pen.Record(kCreatePen, {0, width, 0, 0, 0});
  pen.Record(kCreateBrush, {kBrushNull, 0, 0, 0});  // ellipses stay hollow
  if (!areas.empty()) {
    pen.Record(kCreatePen, {kPenNull, 0, 0, 0, 0});
    pen.Record(kCreateBrush, {kBrushSolid, 0, 0, 0});  // black
    pen.Record(kSelectObject, {2});
    pen.Record(kSelectObject, {3});
    pen.Record(kSetPolyFillMode, {kFillAlternate});
    pen.PolyPolygon(areas);
  }
  // Back to the visible pen and the hollow brush before any stroke; with the fill's objects, arcs
  // would be invisible and circles solid black.
  pen.Record(kSelectObject, {0});
  pen.Record(kSelectObject, {1});
  WalkPen(d, pen, areas.empty() ? nullptr : &filled);
  // WalkPen leaves the last polyline in points_; without this it would be missing from the
  // strokes.
  pen.Flush();
  for (int16_t i = 0; i < (areas.empty() ? 2 : 4); ++i) pen.Record(kDeleteObject, {i});
  pen.Record(kEof, {});

  uint64_t words = (out.position() - headerAt) / 2;
  if (words > 0xFFFFFFFFu) return Status::Fail("Zeichnung zu groß für eine Windows-Metadatei");
  uint8_t size[4], largest[4];
  for (int i = 0; i < 4; ++i) {
    size[i] = uint8_t(words >> (8 * i));
    largest[i] = uint8_t(pen.maxRecord() >> (8 * i));
  }
  // Byte 6 follows type, header size and version; byte 12 follows the file size and the object
  // count.
  out.Patch(headerAt + 6, size, 4);
  out.Patch(headerAt + 12, largest, 4);
  return out.Close();
}

// Replays the records into a DrawingBuilder, which is given the size of a unit in mm. Records
// whose function the switch does not name are skipped; an impossible record length or a missing
// end record fails the whole file.
Result<Drawing> ReadWmf(Bytes bytes, const ConvertSettings& s) {
  ByteCursor in(bytes);
  uint32_t key = 0;
  double mmPerUnit = 25.4 / s.dpi;
  std::optional<Box> page;
  if (in.U32(key) && key == kPlaceableKey) {
    int16_t l = 0, t = 0, r = 0, b = 0;
    uint16_t hmf = 0, perInch = 0;
    if (!in.U16(hmf) || !in.I16(l) || !in.I16(t) || !in.I16(r) || !in.I16(b) || !in.U16(perInch) ||
        !in.Skip(6)) {
      return Status::Fail("Windows-Metadatei: Kopf unvollständig");
    }
    if (perInch > 0) mmPerUnit = 25.4 / perInch;
    Box box;
    box.Add(Point{double(l), double(t)});
    box.Add(Point{double(r), double(b)});
    if (box.maxX > box.minX && box.maxY > box.minY) page = box;
  } else {
    in.Seek(0);
  }
  size_t headerStart = in.offset();
  uint16_t type = 0, headerWords = 0;
  if (!in.U16(type) || !in.U16(headerWords) || (type != 1 && type != 2) || headerWords < 9 ||
      !in.Seek(headerStart + size_t{headerWords} * 2)) {
    return Status::Fail("Keine Windows-Metadatei");
  }
  DrawingBuilder builder(mmPerUnit, false);
  if (page) builder.SetPage(*page);
  Point pen;
  std::vector<int16_t> p;
  auto line = [&](Point a, Point b) { builder.Line(a, b); };
  auto ellipticArc = [&](Point c, double rx, double ry, double a1, double a2, bool full) {
    // Boxes are in whole units, so a circle's radii can differ slightly through rounding; up to 1
    // apart they become a true arc of the mean radius.
    if (std::fabs(rx - ry) <= 1) {
      builder.Arc(c, (rx + ry) / 2, full ? 0 : a1, full ? 360 : a2);
      return;
    }
    if (full) a1 = 0, a2 = 360;
    if (a2 <= a1) a2 += 360;
    // Steps of about 5 degrees: 90 degrees give 18 lines, and 10 degrees the minimum of 4.
    int n = std::clamp(int((a2 - a1) / 5), 4, 720);
    Point last;
    for (int i = 0; i <= n; ++i) {
      double t = (a1 + (a2 - a1) * i / n) * kRadian;
      Point q{c.x + rx * std::cos(t), c.y - ry * std::sin(t)};
      if (i > 0) line(last, q);
      last = q;
    }
  };
  for (;;) {
    size_t at = in.offset();
    uint32_t words = 0;
    uint16_t function = 0;
    if (!in.U32(words) || !in.U16(function)) {
      return Status::Fail("Windows-Metadatei unvollständig (Endesatz fehlt)");
    }
    // Tested before the length, so the end record is accepted whatever size it states.
    if (function == kEof) break;
    // The first test keeps words - 3 from wrapping below zero; the second bounds the resize by the
    // bytes present and lets the reads below go unchecked.
    if (words < 3 || (words - 3) > in.remaining() / 2) {
      return Status::Fail("Windows-Metadatei: ungültige Satzlänge an Position " +
                          std::to_string(at));
    }
    p.resize(words - 3);
    for (auto& v : p) in.I16(v);
    auto P = [&](size_t i) { return Point{double(p[i]), double(p[i + 1])}; };
    switch (function) {
      case kMoveTo:
        // y comes before x in the parameters, unlike the point lists that P reads.
        if (p.size() >= 2) pen = {double(p[1]), double(p[0])};
        break;
      case kLineTo:
        if (p.size() >= 2) {
          Point to{double(p[1]), double(p[0])};
          line(pen, to);
          pen = to;
        }
        break;
      case kPolyline:
      case kPolygon: {
        // 3 points need 7 words, the count and three pairs; a record too short for its count is
        // ignored.
        if (p.empty() || p[0] < 2 || size_t(p[0]) * 2 + 1 > p.size()) break;
        size_t n = size_t(p[0]);
        builder.BeginObject();
        for (size_t i = 1; i < n; ++i) line(P(1 + 2 * (i - 1)), P(1 + 2 * i));
        if (function == kPolygon && !(P(1) == P(1 + 2 * (n - 1)))) line(P(1 + 2 * (n - 1)), P(1));
        builder.EndObject();
        break;
      }
      case kPolyPolygon: {
        if (p.empty() || p[0] < 1 || size_t(p[0]) + 1 > p.size()) break;
        // `next` is the index of the current polygon's first x. With counts 4 and 3 it starts at 3
        // and moves on to 11.
        size_t polys = size_t(p[0]), next = 1 + polys;
        for (size_t k = 0; k < polys; ++k) {
          if (p[1 + k] < 2) break;
          size_t n = size_t(p[1 + k]);
          if (next + 2 * n > p.size()) break;
          builder.BeginObject();
          for (size_t i = 1; i < n; ++i) line(P(next + 2 * (i - 1)), P(next + 2 * i));
          line(P(next + 2 * (n - 1)), P(next));
          builder.EndObject();
          next += 2 * n;
        }
        break;
      }
      case kRectangle:
        if (p.size() >= 4) {
          Point tl{double(p[3]), double(p[2])}, br{double(p[1]), double(p[0])};
          builder.BeginObject();
          line(tl, {br.x, tl.y});
          line({br.x, tl.y}, br);
          line(br, {tl.x, br.y});
          line({tl.x, br.y}, tl);
          builder.EndObject();
        }
        break;
      case kEllipse:
        if (p.size() >= 4) {
          Point c{(p[1] + p[3]) / 2.0, (p[0] + p[2]) / 2.0};
          ellipticArc(c, std::abs(p[1] - p[3]) / 2.0, std::abs(p[0] - p[2]) / 2.0, 0, 360, true);
        }
        break;
      case kArc:
      case kChord:
      case kPie:
        if (p.size() >= 8) {
          Point c{(p[5] + p[7]) / 2.0, (p[4] + p[6]) / 2.0};
          double rx = std::abs(p[5] - p[7]) / 2.0, ry = std::abs(p[4] - p[6]) / 2.0;
          Point start{double(p[3]), double(p[2])}, end{double(p[1]), double(p[0])};
          double a1 = std::atan2(c.y - start.y, start.x - c.x) / kRadian;
          double a2 = std::atan2(c.y - end.y, end.x - c.x) / kRadian;
          bool full = start == end;
          if (rx <= 0 || ry <= 0) break;
          // atan2 yields -180 to 180, so 90 to -90 would run backwards; it becomes 90 to 270.
          if (a2 <= a1) a2 += 360;
          ellipticArc(c, rx, ry, a1, a2, full);
          if (!full && function != kArc) {
            Point s1{c.x + rx * std::cos(a1 * kRadian), c.y - ry * std::sin(a1 * kRadian)};
            Point e1{c.x + rx * std::cos(a2 * kRadian), c.y - ry * std::sin(a2 * kRadian)};
            if (function == kChord) {
              line(e1, s1);
            } else {
              line(e1, c);
              line(c, s1);
            }
          }
        }
        break;
      default:
        break;
    }
  }
  return builder.Finish(s);
}

}  // namespace pixtra::convert
