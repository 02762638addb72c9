// VAF files through the vectoriser's own reader and writer.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "formats.h"
#include "vectoriser/vaf_reader.h"
#include "vectoriser/vaf_writer.h"

namespace pixtra::convert {

namespace {

namespace vx = pixtra::vectoriser;

Point FromVaf(vx::VafPoint p) { return {double(p.x), double(p.y)}; }

// Rounds before the range test, so 32767.4 still fits and 32767.5 does not. The test is a negated
// conjunction so that NaN fails it too; `out` is set on success alone.
bool ToVaf(Point p, vx::VafPoint& out) {
  double x = std::round(p.x), y = std::round(p.y);
  if (!(x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767)) return false;
  out = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return true;
}

int16_t Tenths(double degrees) {
  double t = std::round(degrees * 10);
  return static_cast<int16_t>(std::clamp(t, -32768.0, 32767.0));
}

}  // namespace

// Converts the parsed elements one by one; object begin and end records become index ranges over
// the segments, since a Drawing keeps segments and objects in separate lists.
Result<Drawing> ReadVaf(Bytes bytes, const ConvertSettings&) {
  vx::VafReadResult read = vx::ParseVaf(bytes);
  if (!read.ok) return Status::Fail(read.message);
  const vx::VafDocument& doc = read.document;
  if (!doc.hasHeader) return Status::Fail("Keine VAF-Datei: der Kopfsatz fehlt");
  Drawing d;
  // A zero resolution keeps the Drawing's default, because later scaling divides by ppmX and ppmY.
  if (doc.hasResolution) {
    if (doc.resolution.xPixelsPerMetre > 0) d.ppmX = doc.resolution.xPixelsPerMetre;
    if (doc.resolution.yPixelsPerMetre > 0) d.ppmY = doc.resolution.yPixelsPerMetre;
  }
  d.segments.reserve(doc.elements.size());
  std::optional<size_t> open;
  // Ends the open object as the half-open range [open, segments.size()); an object without
  // segments is dropped. With nothing open it does nothing, so a begin, an end and the end of the
  // list can all call it.
  auto close = [&] {
    if (open && *open < d.segments.size()) d.objects.push_back({*open, d.segments.size()});
    open.reset();
  };
  for (const vx::VafElement& e : doc.elements) {
    if (const auto* l = std::get_if<vx::VafLine>(&e)) {
      d.segments.push_back(LineSegment{FromVaf(l->from), FromVaf(l->to)});
    } else if (const auto* a = std::get_if<vx::VafArc>(&e)) {
      // Angles are stored in tenths of a degree: 900 becomes 90.0.
      ArcSegment arc{FromVaf(a->centre), std::fabs(double(a->radiusX)),
                     a->angle1 / 10.0,   a->angle2 / 10.0,
                     FromVaf(a->start),  FromVaf(a->end)};
      d.segments.push_back(arc);
    } else if (const auto* b = std::get_if<vx::VafBezier>(&e)) {
      d.segments.push_back(BezierSegment{FromVaf(b->start), FromVaf(b->control1),
                                         FromVaf(b->control2), FromVaf(b->end)});
    } else if (std::holds_alternative<vx::VafObjectBegin>(e)) {
      close();
      open = d.segments.size();
    } else {
      close();
    }
  }
  close();
  if (doc.hasHeader && doc.header.width > 0 && doc.header.height > 0) {
    d.width = doc.header.width;
    d.height = doc.header.height;
  } else {
    Box box = ExtentOf(d);
    // Pixel coordinates count from 0, so a largest x of 99 needs a width of 100.
    d.width = box.empty() ? 1 : std::max(1, int(std::ceil(box.maxX)) + 1);
    d.height = box.empty() ? 1 : std::max(1, int(std::ceil(box.maxY)) + 1);
  }
  return d;
}

Status WriteVaf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  vx::VafWriter w;
  if (!w.Open(file)) return Status::Fail("Zieldatei kann nicht angelegt werden");
  w.ResetTotals();
  w.WriteHeader(std::clamp(d.width, 1, 32767), std::clamp(d.height, 1, 32767), d.ppmX, d.ppmY);
  for (uint8_t key : vx::kVafCountKeys) w.WriteCountRecord(key);
  auto outOfRange = [&w] {
    w.Close();  // the caller removes the file
    return Status::Fail("Koordinaten außerhalb des Bereichs einer Vektordatei");
  };
  // `object` moves forward alongside i, so objects must be sorted by segment and must not overlap.
  // With ranges [0,4) and [4,7), i = 4 passes the first and begins the second.
  size_t object = 0;
  for (size_t i = 0; i < d.segments.size(); ++i) {
    if ((i & 0xFFF) == 0 && c.cancel && c.cancel->load(std::memory_order_relaxed)) {
      w.Close();
      return Status::Fail("Abgebrochen");
    }
    while (object < d.objects.size() && d.objects[object].last <= i) ++object;
    bool begins = object < d.objects.size() && d.objects[object].first == i;
    if (begins) w.BeginObject();
    const Segment& s = d.segments[i];
    if (const auto* l = std::get_if<LineSegment>(&s)) {
      vx::VafPoint a, b;
      if (!ToVaf(l->from, a) || !ToVaf(l->to, b)) return outOfRange();
      w.WriteLine(a.x, a.y, b.x, b.y);
    } else if (const auto* a = std::get_if<ArcSegment>(&s)) {
      vx::VafArc arc;
      double r = std::round(a->radius);
      if (!ToVaf(a->from, arc.start) || !ToVaf(a->to, arc.end) || !ToVaf(a->centre, arc.centre) ||
          !(r <= 32767)) {
        return outOfRange();
      }
      arc.radiusX = arc.radiusY = static_cast<int16_t>(r);
      double sweep = ArcSweep(*a);
      if (sweep >= 360 - 1e-9) {
        // A full circle is written as 0 to 3600 whatever its start angle.
        arc.angle1 = 0, arc.angle2 = 3600;
      } else {
        // fmod keeps the sign, so -30 becomes 330. The end angle is not wrapped: a sweep of 90
        // then gives 3300 to 4200, which keeps the end above the start and still fits 16 bits.
        double a1 = std::fmod(a->angle1, 360.0);
        if (a1 < 0) a1 += 360;
        arc.angle1 = Tenths(a1);
        arc.angle2 = Tenths(a1 + sweep);
      }
      w.WriteArc(arc);
    } else {
      const auto& b = std::get<BezierSegment>(s);
      vx::VafBezier bez;
      if (!ToVaf(b.from, bez.start) || !ToVaf(b.to, bez.end) || !ToVaf(b.control1, bez.control1) ||
          !ToVaf(b.control2, bez.control2)) {
        return outOfRange();
      }
      w.WriteBezier(bez);
    }
    if (object < d.objects.size() && d.objects[object].last == i + 1) w.EndObject();
  }
  w.FinishFile();
  bool closed = w.Close();
  // Single writes go unchecked above; errors are picked up here, after Close, since buffered data
  // may fail to reach the disk as late as that.
  if (w.vafWriteFailed() || !closed) return Status::Fail("Fehler beim Schreiben der Zieldatei");
  return {};
}

}  // namespace pixtra::convert
