// GEM metafiles: the 24-word header (normalised device coordinates, y up,
// page size in tenths of a millimetre), line attributes, polylines of at
// most kMaxPoints vertices, arcs and circles as GDP calls in tenths of a
// degree; Bezier curves are flattened for every reader's sake.

#include <cmath>
#include <vector>

#include "byte_cursor.h"
#include "drawing_builder.h"
#include "formats.h"
#include "output_sink.h"
#include "pen_path.h"

namespace pixtra::convert {

namespace {

// The same value opens the header and ends the record list, so ReadGem tests for it in both
// places.
constexpr uint16_t kEndOfFile = 0xFFFF;
constexpr int kHeaderWords = 24;
constexpr size_t kMaxPoints = 128;
constexpr uint16_t kPolyline = 6, kFilledArea = 9, kGdp = 11, kLineWidth = 16, kLineColour = 17,
                   kLineEnds = 108;
constexpr uint16_t kGdpArc = 2, kGdpCircle = 4, kGdpEllipse = 5, kGdpEllipticalArc = 6;

// Turns the pen movements from WalkPen into records. Lines and flattened curves gather in points_
// until Flush writes them as one polyline, while arcs get a record of their own.
class GemPen : public PolylinePen<GemPen, kMaxPoints> {
 public:
  GemPen(OutputSink& out, const Drawing& d, const ConvertSettings& s, const Frame16& f)
      : out_(out), frame_(f), tolerance_(FlatnessPixels(d, s)) {}

  bool failed() const { return out_.failed(); }

  void Arc(const PenArc& a) {
    // Lines still waiting must be written before the arc, or the records would leave the drawing's
    // order.
    Flush();
    // The small margin lets a sweep that rounding left just short of 360 still count as a circle.
    bool full = std::fabs(a.sweep) >= 360 - 1e-9;
    double r = a.radius * frame_.kx;
    if (full) {
      Record(kGdp, 3, 0, kGdpCircle);
      Point(a.centre);
      out_.I16(0), out_.I16(0);
      // The radius is the x value of the third point, where ReadGem picks it up as pts[4]; for the
      // arc below it is in the fourth, pts[6].
      out_.I16(Frame16::Clamp(std::lround(r))), out_.I16(0);
    } else {
      // The record has no direction, so a negative sweep is written from its far end: start 10
      // with sweep -30 gives begin 340 and end 10.
      double begin = a.sweep > 0 ? a.startAngle : a.startAngle + a.sweep;
      begin = std::fmod(begin, 360.0);
      if (begin < 0) begin += 360;
      double end = std::fmod(begin + std::fabs(a.sweep), 360.0);
      Record(kGdp, 4, 2, kGdpArc);
      Point(a.centre);
      out_.I16(0), out_.I16(0), out_.I16(0), out_.I16(0);
      out_.I16(Frame16::Clamp(std::lround(r))), out_.I16(0);
      // Rounding can reach 3600, as with 359.97 degrees, which wraps to 0. An end of 0 is instead
      // written as 3600, so an arc from 270 to 360 does not end below its start.
      out_.I16(static_cast<int16_t>(std::lround(begin * 10) % 3600));
      long e = std::lround(end * 10);
      out_.I16(static_cast<int16_t>(e == 0 ? 3600 : e));
    }
    pen_ = a.end;
  }
  void Curve(const BezierSegment& b) {
    FlattenSegment(Segment{b}, tolerance_, [&](pixtra::convert::Point p) { LineTo(p); });
  }
  // A single point makes no line and is dropped.
  void Flush() {
    if (points_.size() >= 2) {
      Record(kPolyline, uint16_t(points_.size()), 0, 0);
      for (const auto& p : points_) Point(p);
    }
    points_.clear();
  }
  // The counts must match the words that follow, as a reader uses them to find the next record. A
  // point takes two words, an integer one.
  void Record(uint16_t opcode, uint16_t points, uint16_t ints, uint16_t sub) {
    out_.U16(opcode), out_.U16(points), out_.U16(ints), out_.U16(sub);
  }

 private:
  // Within the class this name hides the type Point, which therefore needs its namespace.
  void Point(pixtra::convert::Point p) {
    out_.I16(frame_.X(p.x));
    out_.I16(frame_.Y(p.y));
  }
  OutputSink& out_;
  Frame16 frame_;
  double tolerance_;
};

}  // namespace

Status WriteGem(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  const ConvertSettings& s = c.settings;
  OutputSink out(file, c.cancel);
  Frame16 frame = MakeFrame16(d, true);
  Box extent = ExtentOf(d);
  int16_t ext[4] = {0, 0, 0, 0};
  if (!extent.empty()) {
    // Image y grows downwards, so maxY gives the lower edge and comes first.
    ext[0] = frame.X(extent.minX), ext[1] = frame.Y(extent.maxY);
    ext[2] = frame.X(extent.maxX), ext[3] = frame.Y(extent.minY);
  }
  // Pixels over pixels per metre, times 10000: 1000 pixels at 10000 per metre are 1000 tenths, or
  // 100 mm, before scaling. The lower bound of 1 matters because ReadGem ignores a page size of
  // zero.
  auto tenthsMm = [&](double pixels, int32_t ppm) {
    return static_cast<uint16_t>(
        std::clamp(std::lround(pixels * 10000.0 / ppm * s.scale), 1L, 65535L));
  };
  uint16_t header[kHeaderWords] = {kEndOfFile, kHeaderWords, 101, 0};
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint16_t>(ext[i]);
  header[8] = tenthsMm(d.width, d.ppmX);
  header[9] = tenthsMm(d.height, d.ppmY);
  header[10] = 0, header[11] = 0;  // coordinate window: the image
  header[12] = static_cast<uint16_t>(frame.X(d.width));
  header[13] = static_cast<uint16_t>(frame.Y(0));
  for (uint16_t w : header) out.U16(w);

  GemPen pen(out, d, s, frame);
  // Dividing by the scale offsets the scaled page size above, so the line keeps its set width on
  // paper whatever the scale.
  double widthUnits = s.lineWidth * d.ppmX * frame.kx / (1000 * s.scale);
  pen.Record(kLineWidth, 1, 0, 0);
  out.I16(Frame16::Clamp(std::max(1L, std::lround(widthUnits)))), out.I16(0);
  pen.Record(kLineColour, 0, 1, 0);
  out.U16(1);
  pen.Record(kLineEnds, 0, 2, 0);
  out.U16(2), out.U16(2);
  WalkPen(d, pen);
  // The last polyline is still in points_ and has to precede the end mark.
  pen.Flush();
  out.U16(kEndOfFile);
  return out.Close();
}

Result<Drawing> ReadGem(Bytes bytes, const ConvertSettings& s) {
  ByteCursor in(bytes);
  uint16_t id = 0, headerWords = 0;
  // Four words are the least that include the coordinate flag, header[3].
  if (!in.U16(id) || id != kEndOfFile || !in.U16(headerWords) || headerWords < 4) {
    return Status::Fail("Keine GEM-Metadatei");
  }
  // Words that a shorter header lacks stay zero, and the length tests below keep them from being
  // used.
  uint16_t header[kHeaderWords] = {id, headerWords};
  for (int i = 2; i < std::min<int>(headerWords, kHeaderWords); ++i) {
    if (!in.U16(header[i])) return Status::Fail("GEM-Metadatei: Kopf unvollständig");
  }
  // Skips what a longer header holds beyond the known words: with 30 words, records begin at byte
  // 60.
  if (!in.Seek(size_t{headerWords} * 2)) return Status::Fail("GEM-Metadatei: Kopf unvollständig");
  bool rc = header[3] == 2;  // raster coordinates: y down
  auto word = [&](int i) { return static_cast<int16_t>(header[i]); };
  // The corners may come in either order, depending on the direction of y.
  Box window{double(std::min(word(10), word(12))), double(std::min(word(11), word(13))),
             double(std::max(word(10), word(12))), double(std::max(word(11), word(13)))};
  bool haveWindow = headerWords >= 14 && window.maxX > window.minX && window.maxY > window.minY;
  bool havePage = headerWords >= 10 && header[8] > 0 && header[9] > 0;
  double mmPerUnit = 25.4 / s.dpi;
  // The scale comes from the width alone: a window of 1000 units on a page of 2000 tenths gives
  // 0.2 mm per unit. Without both, a unit counts as one dot at the set resolution.
  if (haveWindow && havePage) mmPerUnit = header[8] / 10.0 / (window.maxX - window.minX);
  DrawingBuilder builder(mmPerUnit, !rc);
  if (haveWindow) builder.SetPage(window);

  std::vector<int16_t> pts, ints;
  for (;;) {
    uint16_t opcode = 0, nPts = 0, nInts = 0, sub = 0;
    if (!in.U16(opcode)) return Status::Fail("GEM-Metadatei unvollständig (Endemarke fehlt)");
    if (opcode == kEndOfFile) break;
    if (!in.U16(nPts) || !in.U16(nInts) || !in.U16(sub)) {
      return Status::Fail("GEM-Metadatei: Eintrag unvollständig");
    }
    // Checked before the vectors grow, so a false count cannot request memory for data that is not
    // there; the reads below then have enough bytes.
    if (size_t{nPts} * 4 + size_t{nInts} * 2 > in.remaining()) {
      return Status::Fail("GEM-Metadatei: Eintrag länger als die Datei");
    }
    pts.resize(size_t{nPts} * 2);
    ints.resize(nInts);
    for (auto& v : pts) in.I16(v);
    for (auto& v : ints) in.I16(v);
    auto P = [&](size_t i) { return Point{double(pts[2 * i]), double(pts[2 * i + 1])}; };
    if ((opcode == kPolyline || opcode == kFilledArea) && nPts >= 2) {
      builder.BeginObject();
      for (size_t i = 1; i < nPts; ++i) builder.Line(P(i - 1), P(i));
      // A filled area is kept as its outline, closed if the last point differs from the first.
      if (opcode == kFilledArea && !(P(0) == P(nPts - 1))) builder.Line(P(nPts - 1), P(0));
      builder.EndObject();
    } else if (opcode == kGdp) {
      if (sub == kGdpArc && nPts >= 4 && nInts >= 2) {
        double r = std::abs(pts[6]);
        double a1 = ints[0] / 10.0, a2 = ints[1] / 10.0;
        if (r > 0) builder.Arc(P(0), r, a1, a2);
      } else if (sub == kGdpCircle && nPts >= 3) {
        double r = std::abs(pts[4]);
        if (r > 0) builder.Arc(P(0), r, 0, 360);
      } else if ((sub == kGdpEllipse || sub == kGdpEllipticalArc) && nPts >= 2) {
        // Elliptical: flattened into lines, counterclockwise in device units.
        double rx = std::abs(pts[2]), ry = std::abs(pts[3]);
        double a1 = 0, a2 = 360;
        if (sub == kGdpEllipticalArc && nInts >= 2) a1 = ints[0] / 10.0, a2 = ints[1] / 10.0;
        // An end at or before the start means passing through zero: 270 to 90 becomes 270 to 450.
        if (a2 <= a1) a2 += 360;
        int n = std::clamp(int((a2 - a1) / 5), 4, 720);
        Point c = P(0), last;
        builder.BeginObject();
        for (int i = 0; i <= n; ++i) {
          double t = (a1 + (a2 - a1) * i / n) * 3.14159265358979323846 / 180;
          // In raster coordinates y points down, so the sine is negated to keep the turn
          // counterclockwise.
          Point p{c.x + rx * std::cos(t), c.y + (rc ? -1 : 1) * ry * std::sin(t)};
          if (i > 0) builder.Line(last, p);
          last = p;
        }
        builder.EndObject();
      }
    }
  }
  return builder.Finish(s);
}

}  // namespace pixtra::convert
