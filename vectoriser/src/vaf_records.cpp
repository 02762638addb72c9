/*
 * Prints VAF points, boxes and records as short readable text. Each operator writes one record's
 * fields without a newline and returns the stream, so calls can be chained. The line, arc and
 * Bézier printers pass their points to the VafPoint operator, so a change to the point format
 * shows in all three.
 */
#include "vectoriser/vaf_records.h"

namespace pixtra::vectoriser {

std::ostream& operator<<(std::ostream& os, const VafPoint& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

std::ostream& operator<<(std::ostream& os, const VafBox& b) {
  return os << "box " << b.minX << "," << b.minY << " .. " << b.maxX << "," << b.maxY;
}

std::ostream& operator<<(std::ostream& os, const VafHeader& h) {
  return os << "header " << h.width << "x" << h.height << " box " << h.minX << "," << h.minY
            << " .. " << h.maxX << "," << h.maxY;
}

std::ostream& operator<<(std::ostream& os, const VafResolution& r) {
  return os << "resolution " << r.xPixelsPerMetre << " x " << r.yPixelsPerMetre << " ppm";
}

std::ostream& operator<<(std::ostream& os, const VafCount& c) {
  // The key is a uint8_t, which a stream would print as a character; as an int, key 65 prints as
  // 65 and not as A.
  return os << "count key " << int{c.key} << " = " << c.value;
}

std::ostream& operator<<(std::ostream& os, const VafLine& l) {
  return os << "line " << l.from << " -> " << l.to;
}

std::ostream& operator<<(std::ostream& os, const VafArc& a) {
  return os << "arc " << a.start << " -> " << a.end << " centre " << a.centre << " r " << a.radiusX
            << "/" << a.radiusY << " angles " << a.angle1 << ".." << a.angle2;
}

std::ostream& operator<<(std::ostream& os, const VafBezier& b) {
  return os << "bezier " << b.start << " c1 " << b.control1 << " c2 " << b.control2 << " -> "
            << b.end;
}

}  // namespace pixtra::vectoriser
