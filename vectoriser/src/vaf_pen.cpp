/*
 * Remembers where the last move or element ended, so a line needs only its end point; arcs and
 * Beziers bring their own start and merely update the position.
 */
#include "vectoriser/vaf_pen.h"

namespace pixtra::vectoriser {

void VafPen::MoveTo(int x, int y) { current_ = {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

void VafPen::LineTo(int x, int y) {
  writer_.WriteLine(current_.x, current_.y, x, y);
  MoveTo(x, y);
}

void VafPen::ArcTo(const VafArc& arc) {
  writer_.WriteArc(arc);
  current_ = arc.end;
}

void VafPen::BezierTo(VafPoint start, VafPoint end, VafPoint control1, VafPoint control2) {
  writer_.WriteBezier({start, end, control1, control2});
  current_ = end;
}

}  // namespace pixtra::vectoriser
