/*
 * Fills an array of path points from the front, resets their working fields and steps over those
 * marked as dropped.
 */
#include "vectoriser/path_point_table.h"

#include <algorithm>

namespace pixtra::vectoriser {

std::ostream& operator<<(std::ostream& os, const PathPoint& p) {
  return os << "(" << p.x << ", " << p.y << ") Cc " << p.Cc << " Dc " << p.Dc << " cr " << p.cr;
}

bool PathPointTable::Append(int x, int y, int Cc) {
  // A full table refuses the point and leaves count as it was.
  if (full()) return false;
  PathPoint& p = points[size_t(count++)];
  p = {};
  p.x = int16_t(x);
  p.y = int16_t(y);
  p.Cc = int16_t(Cc);
  return true;
}

void PathPointTable::ClearWorkFields() {
  for (int i = 0; i < count; ++i) {
    PathPoint& p = points[size_t(i)];
    // Only the position and Cc survive.
    p = {p.x, p.y, p.Cc};
  }
  // Entries past the slack are never read (Append zeroes an entry as it is taken).
  const int end = std::min(count + kPathPointSlack, int(points.size()));
  for (int i = count; i < end; ++i) points[size_t(i)] = {};
}

// The search starts after i, so passing -1 finds the first vertex.
int PathPointTable::NextVertex(int i) const {
  for (int j = i + 1; j < count; ++j) {
    if (points[size_t(j)].cr != kDropped) return j;
  }
  return -1;
}

}  // namespace pixtra::vectoriser
