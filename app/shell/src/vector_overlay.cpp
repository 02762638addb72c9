/*
 * Draws the lines, arcs and Bezier curves of a vector file into the window area that shows part of
 * an image. DrawOverlay checks the display settings, loads the whole file and hands the bytes to
 * DrawOverlayRecords. That function walks the records, drops those hidden by the settings or
 * rejected by Visible, and maps the rest to window pixels through Mapper. Output goes through an
 * OverlayCanvas, which is also asked before each complete record whether to stop. Checking the
 * settings can change them, so it belongs once in a drawing pass.
 */
#include "app/vector_overlay.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "vectoriser/vaf_records.h"

namespace pixtra::shell {
namespace {

using vectoriser::kVafArc;
using vectoriser::kVafBezier;
using vectoriser::kVafLine;

// The index counts 16-bit words, low byte first, and the cast restores the sign: FF FF reads as
// -1. There is no bounds check, so callers compare the record length first; word 8 needs 18 bytes.
int Word(std::span<const uint8_t> p, size_t i) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
}

// Maps source pixels to window pixels, with fx / 2 added to hit the middle of an enlarged pixel.
// Lines are cut to int before the offset is added, curves after it: with ox 10, factor 0.5 and x
// one left of sx0, LineX gives 10 and CurveX 9. The place is held by reference and must outlive
// the mapper.
struct Mapper {
  double fx, fy;
  const OverlayPlace& pl;
  int LineX(int x) const { return pl.ox + static_cast<int>(fx * (x - pl.sx0) + fx / 2); }
  int LineY(int y) const { return pl.oy + static_cast<int>(fy * (y - pl.sy0) + fy / 2); }
  int ArcX(int x) const {
    // The factor is cut to int before halving, so below 2 this adds nothing. At factor 4 an arc
    // point lies 2 pixels further on than the same line point.
    int hx = static_cast<int>(fx) / 2;
    return static_cast<int>(pl.ox + hx + fx * (x - pl.sx0) + fx / 2);
  }
  int ArcY(int y) const {
    int hy = static_cast<int>(fy) / 2;
    return static_cast<int>(pl.oy + hy + fy * (y - pl.sy0) + fy / 2);
  }
  int CurveX(int x) const { return static_cast<int>(pl.ox + fx * (x - pl.sx0) + fx / 2); }
  int CurveY(int y) const { return static_cast<int>(pl.oy + fy * (y - pl.sy0) + fy / 2); }
};

// One point within the column range or within the row range is enough; the two need not hold
// together. This is a coarse filter in source pixels, and exact clipping is not done here.
bool Visible(const int* xs, const int* ys, int n, const OverlayPlace& pl) {
  for (int i = 0; i < n; ++i) {
    if (xs[i] >= pl.sx0 && xs[i] <= pl.sx0 + pl.sourceW) return true;
    if (ys[i] >= pl.sy0 && ys[i] <= pl.sy0 + pl.sourceH) return true;
  }
  return false;
}

// Uses the pen selected at the time, so callers choose black first. The last stroke returns to the
// start to close the box.
void NodeMark(OverlayCanvas& c, int x, int y) {
  c.MoveTo(x - 1, y - 1);
  c.LineTo(x + 1, y - 1);
  c.LineTo(x + 1, y + 1);
  c.LineTo(x - 1, y + 1);
  c.LineTo(x - 1, y - 1);
}

}  // namespace

bool OverlayActive(DisplaySettings& d, bool hasVectorFile) {
  bool active = d.displayMode > 0;
  // Mode 1 counts for a single call. It is used up even if the result is false because no shape is
  // switched on or there is no file; higher modes stay.
  if (d.displayMode == 1) d.displayMode = 0;
  return active && (d.linesShown || d.arcsShown || d.beziersShown) && hasVectorFile;
}

OverlayResult DrawOverlayRecords(std::span<const uint8_t> vaf, const DisplaySettings& d,
                                 const OverlayPlace& place, OverlayCanvas& canvas) {
  // A copy is used so that an empty source size can become 1 before Mapper's factors divide by it.
  OverlayPlace pl = place;
  if (pl.sourceW == 0) pl.sourceW = 1;
  if (pl.sourceH == 0) pl.sourceH = 1;
  const Mapper m{static_cast<double>(pl.targetW) / pl.sourceW,
                 static_cast<double>(pl.targetH) / pl.sourceH, pl};
  const bool marks = d.colourMode == 0;
  const bool colours = d.colourMode == 1;
  canvas.SelectPen(OverlayPen::kRed);
  size_t at = 0;
  OverlayResult result = OverlayResult::kDrawn;
  // A record is a type byte, a two-byte payload length with the low byte first, and the payload.
  while (at + 3 <= vaf.size()) {
    const uint8_t type = vaf[at];
    const size_t length = vaf[at + 1] | (vaf[at + 2] << 8);
    at += 3;
    if (at + length > vaf.size()) break;  // a record cut off ends the file
    std::span<const uint8_t> p = vaf.subspan(at, length);
    // Moving on before the tests lets every continue below, and any unknown or too short record,
    // go on with the next header.
    at += length;
    if (canvas.StopRequested()) {
      result = OverlayResult::kStopped;
      break;
    }
    if (type == kVafLine && d.linesShown && length >= 8) {
      int xs[2] = {Word(p, 0), Word(p, 2)}, ys[2] = {Word(p, 1), Word(p, 3)};
      if (!Visible(xs, ys, 2, pl)) continue;
      int x1 = m.LineX(xs[0]), y1 = m.LineY(ys[0]), x2 = m.LineX(xs[1]), y2 = m.LineY(ys[1]);
      canvas.SelectPen(OverlayPen::kRed);
      canvas.MoveTo(x1, y1);
      canvas.LineTo(x2, y2);
      if (marks) {
        canvas.SelectPen(OverlayPen::kBlack);
        NodeMark(canvas, x1, y1);
        NodeMark(canvas, x2, y2);
      }
    } else if (type == kVafArc && d.arcsShown && length >= 18) {
      const int px1 = Word(p, 0), py1 = Word(p, 1), px2 = Word(p, 2), py2 = Word(p, 3);
      const int cx = Word(p, 4), cy = Word(p, 5), rx = Word(p, 6), ry = Word(p, 7);
      const int angle1 = Word(p, 8);
      int xs[2] = {cx - rx, cx + rx}, ys[2] = {cy - ry, cy + ry};
      if (!Visible(xs, ys, 2, pl)) continue;
      // The start point's angle is turned into tenths of a degree. A start point level with the
      // centre and to its right gives about 0, one straight above it (smaller y) gives 900.
      const double angle = (cy - py1 == 0 && cx - px1 == 0) ? 0.0 : std::atan2(cy - py1, cx - px1);
      const double a = 1800 - 1800 * angle / 3.1415926;
      // Word 8 tells which end the arc starts from. If it matches the first point's angle to
      // within one tenth, the ends are passed as stored, otherwise they are swapped.
      const bool forward = std::abs(angle1 - static_cast<int>(a)) < 2;
      int x1 = m.ArcX(px1), y1 = m.ArcY(py1), x2 = m.ArcX(px2), y2 = m.ArcY(py2);
      canvas.SelectPen(colours ? OverlayPen::kGreen : OverlayPen::kRed);
      if (forward) {
        canvas.Arc(m.ArcX(xs[0]), m.ArcY(ys[0]), m.ArcX(xs[1]), m.ArcY(ys[1]), x1, y1, x2, y2);
      } else {
        canvas.Arc(m.ArcX(xs[0]), m.ArcY(ys[0]), m.ArcX(xs[1]), m.ArcY(ys[1]), x2, y2, x1, y1);
      }
      if (marks) {
        canvas.SelectPen(OverlayPen::kBlack);
        NodeMark(canvas, x1, y1);
        NodeMark(canvas, x2, y2);
      }
    } else if (type == kVafBezier && d.beziersShown && length >= 16) {
      // Stored as start, end, first control, second control.
      int xs[4] = {Word(p, 0), Word(p, 4), Word(p, 6), Word(p, 2)};
      int ys[4] = {Word(p, 1), Word(p, 5), Word(p, 7), Word(p, 3)};
      if (!Visible(xs, ys, 4, pl)) continue;
      double X[4], Y[4];
      for (int i = 0; i < 4; ++i) X[i] = m.CurveX(xs[i]), Y[i] = m.CurveY(ys[i]);
      canvas.SelectPen(colours ? OverlayPen::kBlue : OverlayPen::kRed);
      canvas.MoveTo(static_cast<int>(X[0]), static_cast<int>(Y[0]));
      double t = 0.05;
      // Nineteen steps run from t = 0.05 to 0.95. The end point is drawn separately afterwards, so
      // the rounding collected in t cannot leave the curve short of it.
      for (int i = 0; i < 19; ++i, t += 0.05) {
        double ax = X[0] + t * (X[1] - X[0]), bx = X[1] + t * (X[2] - X[1]),
               cx = X[2] + t * (X[3] - X[2]);
        double ay = Y[0] + t * (Y[1] - Y[0]), by = Y[1] + t * (Y[2] - Y[1]),
               cy = Y[2] + t * (Y[3] - Y[2]);
        // Repeated linear interpolation (de Casteljau) reduces three points to two, then to one.
        // ax must be updated before bx because it needs the old bx.
        ax += t * (bx - ax), bx += t * (cx - bx);
        ay += t * (by - ay), by += t * (cy - by);
        canvas.LineTo(static_cast<int>(ax + t * (bx - ax)), static_cast<int>(ay + t * (by - ay)));
      }
      canvas.LineTo(static_cast<int>(X[3]), static_cast<int>(Y[3]));
      if (marks) {
        canvas.SelectPen(OverlayPen::kBlack);
        NodeMark(canvas, static_cast<int>(X[0]), static_cast<int>(Y[0]));
        NodeMark(canvas, static_cast<int>(X[3]), static_cast<int>(Y[3]));
      }
    }
  }
  canvas.SelectPen(OverlayPen::kRed);
  return result;
}

OverlayResult DrawOverlay(DisplaySettings& viewDisplay, const std::string* vectorFile,
                          const OverlayPlace& place, OverlayCanvas& canvas) {
  // This test has to come before the file name is used, since it is what rejects a null pointer. A
  // file that cannot be opened also gives kNotDrawn, but mode 1 has been used up by then.
  if (!OverlayActive(viewDisplay, vectorFile != nullptr)) return OverlayResult::kNotDrawn;
  std::FILE* f = std::fopen(vectorFile->c_str(), "rb");
  if (!f) return OverlayResult::kNotDrawn;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  // With an item size of 1, fread returns a byte count, so a short last chunk is kept.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return DrawOverlayRecords(bytes, viewDisplay, place, canvas);
}

}  // namespace pixtra::shell
