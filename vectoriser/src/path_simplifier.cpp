// Chooses the vertices of a traced centre line: the direction-change analysis
// with its rule sets, then the vertex insertion. All choices are integer
// arithmetic on the table; the truncations are part of the rules.

#include <algorithm>
#include <cstdlib>

#include "vectoriser/process_path.h"

namespace pixtra::vectoriser {

namespace {

// One full turn is enough for inputs from -540 to 540: 350 - 10 = 340 becomes -20. Both -180 and
// 180 stay as they are.
int Normalised(int angle) {
  if (angle < -180) return angle + 360;
  if (angle > 180) return angle - 360;
  return angle;
}

// Same sign, 0 counting as positive.
bool SameSign(int a, int b) { return (a >= 0) == (b >= 0); }

int Sign(int v) { return (v > 0) - (v < 0); }

// The upper bound catches differences across the zero direction, such as 358 - 3 = 355. Opposite
// directions, 180 apart, do not count as parallel.
bool NearlyParallel(int difference) {
  const int d = std::abs(difference);
  return d < 15 || d > 345;
}

// An index outside the table is ignored, so a rule may name a neighbour past the path's end. Drop
// has no such check and needs a valid index.
void Keep(PathPointTable& table, int i) {
  if (i >= 0 && i < table.count) table[i].cr = kLineVertex;
}

void Drop(PathPointTable& table, int i) { table[i].cr = kDropped; }

// The vertices from `first` on: fills out[0 .. wanted-1]; false when the path
// has fewer.
bool CollectVertices(const PathPointTable& table, int first, int wanted, int* out) {
  // After a false return out is only partly filled and must not be used.
  out[0] = first;
  for (int k = 1; k < wanted; ++k) {
    out[k] = table.NextVertex(out[k - 1]);
    if (out[k] < 0) return false;
  }
  return true;
}

}  // namespace

// Stores in Dc the difference between successive Cc values modulo 8, taken the short way round
// when it exceeds 5: from 7 to 0 gives -7 + 8 = 1. The ends get 0, so they never count as a
// change.
void ComputeDirectionChanges(PathPointTable& table) {
  const int n = table.count;
  if (n == 0) return;
  table[0].Dc = 0;
  table[n - 1].Dc = 0;
  for (int i = 1; i <= n - 2; ++i) {
    int dc = (table[i].Cc % 8) - (table[i - 1].Cc % 8);
    if (dc < -5) dc += 8;
    if (dc > 5) dc -= 8;
    table[i].Dc = int16_t(dc);
  }
}

// Gives each change the sum of its own Dc and that of the next change, however many straight
// points lie between. Dc 1 0 0 1 puts 2 on the first point, 1 0 0 -1 puts 0 there. A zero
// therefore means a straight point, a change cancelled by the next, or one with no later change
// before the path's end. Needs Dc from ComputeDirectionChanges.
void ComputePairSums(PathPointTable& table) {
  const int n = table.count;
  for (int i = 0; i < n; ++i) table[i].pairSum = 0;
  for (int i = 0; i <= n - 2; ++i) {
    const int here = table[i].Dc;
    const int next = table[i + 1].Dc;
    if (here != 0 && next != 0) {
      table[i].pairSum = int16_t(here + next);
    } else if (here != 0) {
      int j = i + 2;
      while (j < n - 1 && table[j].Dc == 0) ++j;
      if (j < n - 1) {
        table[i].pairSum = int16_t(here + table[j].Dc);
        i = j - 1;  // the straight points between keep 0
      }
    } else if (next != 0) {
      int j = i - 1;
      while (j >= 0 && table[j].Dc == 0) --j;
      if (j >= 0) table[i].pairSum = int16_t(next + table[j].Dc);
    }
  }
}

// A run is an unbroken stretch of points with a non-zero Dc. Every point of it gets the run's
// total and length: in Dc 0 1 -1 1 0 the three middle points get runSum 1 and runLength 3.
// SelectCriticalPoints uses the length to step over a whole run.
void ComputeRuns(PathPointTable& table) {
  const int n = table.count;
  for (int i = 0; i < n; ++i) {
    table[i].runSum = 0;
    table[i].runLength = 0;
  }
  int i = 0;
  while (i < n) {
    if (table[i].Dc == 0) {
      ++i;
      continue;
    }
    int end = i;
    int sum = 0;
    while (end < n && table[end].Dc != 0) sum += table[end++].Dc;
    for (int k = i; k < end; ++k) {
      table[k].runSum = int16_t(sum);
      table[k].runLength = int16_t(end - i);
    }
    i = end + 1;  // the point after the run is straight
  }
}

namespace {

// Keeps a lone change unless it is a small wiggle: straight gaps of at most three points, at least
// one of them a single point, with equal changes on both sides that differ from this one. In Dc 1
// 0 -1 0 1 the middle change is dropped. Near the path's ends the change is kept untested.
void SelectIsolatedChange(PathPointTable& table, int c) {
  const int n = table.count;
  if (c < 3 || c >= n - 3) {
    Keep(table, c);
    return;
  }
  int j = 0;
  while (c - 1 - j >= 0 && table[c - 1 - j].Dc == 0) ++j;
  int f = c - 1 - j >= 0 ? table[c - 1 - j].Dc : 0;  // 0: none
  int k = 0;
  while (c + 1 + k < n && table[c + 1 + k].Dc == 0) ++k;
  const int g = c + 1 + k < n ? table[c + 1 + k].Dc : 0;
  // Without an earlier change the later one stands in for it, so the comparison of the two sides
  // then holds by itself.
  if (f == 0) f = g;
  const bool shortNeighbourhood = (j == 1 && k == 1) || (j == 1 && k == 2) || (j == 2 && k == 1) ||
                                  (j == 3 && k == 1) || (j == 1 && k == 3);
  if (!shortNeighbourhood || f != g || f == table[c].Dc) {
    Keep(table, c);
  } else {
    Drop(table, c);
  }
}

void SelectPairOfChanges(PathPointTable& table, int c) {
  const int n = table.count;
  // Two changes that do not cancel, such as 1 1, are a real turn, and both become vertices.
  if (table[c].runSum != 0) {
    Keep(table, c);
    Keep(table, c + 1);
    return;
  }
  if (table[c].pairSum != 0) {
    Keep(table, c);
    Keep(table, c + 1);
  }
  // The pair cancels, but its second change may add up with the next one: in Dc 1 -1 0 0 -1 the
  // second point has pairSum -2, so it and the fifth point are kept.
  if (table[c + 1].pairSum != 0) {
    Keep(table, c + 1);
    int j = c + 2;
    while (j < n && table[j].Dc == 0) ++j;
    if (j < n) Keep(table, j);
  }
}

// Handles runs of four or more changes, and runs of three that do not cancel. The steps below only
// add vertices, so a point chosen by one is never taken back by another.
void SelectLongRun(PathPointTable& table, int c, int L) {
  const int n = table.count;
  const int e = c + L - 1;
  auto ps = [&](int i) { return int(table[i].pairSum); };

  // At the run's last change pairSum reaches across the straight gap to the next change, so a
  // value other than 0 means that the turn goes on after the run.
  if (ps(e) != 0) {
    Keep(table, e);
  } else if (c >= 1 && ps(c - 1) != 0) {
    Keep(table, c);
  } else if (ps(c) != 0) {
    Keep(table, c);
  }

  if (std::abs(table[c].Dc) == 2) Keep(table, c);
  if (std::abs(table[e].Dc) == 2) Keep(table, e);

  for (int i = c + 1; i <= e - 1; ++i) {
    // A non-zero sum between two zero ones marks one turn inside a zigzag. In Dc 1 -1 -1 1 the
    // middle two are equal and both are kept; in 2 -2 1 -1 the pair is -2 and 1, and the larger
    // change, -2, wins.
    if (ps(i) != 0 && ps(i - 1) == 0 && ps(i + 1) == 0) {
      const int a = table[i].Dc;
      const int b = table[i + 1].Dc;
      if (a != b) {
        Keep(table, std::abs(a) >= std::abs(b) ? i : i + 1);
      } else {
        Keep(table, i);
        Keep(table, i + 1);
      }
    }
  }

  for (int i = c; i <= e - 1; ++i) {
    // Two non-zero sums in a row share the point between them, which is kept. The extra step then
    // avoids a vertex on every point: a run of 1 1 1 1 1 keeps its second and fourth.
    if (ps(i) != 0 && ps(i + 1) != 0) {
      Keep(table, i + 1);
      ++i;
    }
  }

  if (table[c].runSum == 1 || table[c].runSum == -1) {
    // With a total of one step only one end is needed. An even Cc before the run selects the last
    // change, an odd one the first, provided at least two points follow the run.
    if (c == 0 || table[c - 1].Cc % 2 == 0) {
      Keep(table, e);
    } else if (c + L + 1 < n) {
      Keep(table, c);
    }
  }
}

// The integer weight falls as the stretch grows: 50 for 0, 25 for 2, 12 for 6, 8 for 10. A
// difference between short stretches thus counts more than the same difference between long ones.
// The special case avoids a division by zero.
int StraightWeight(int k) { return k == -2 ? 200 : 100 / (k + 2); }

// Looks for a gentle bend in the straight runs of s .. e; keeps its vertex and
// returns where to look next (past e when there is none).
int BendSearch(PathPointTable& table, int s, int e) {
  const int n = table.count;
  s = std::clamp(s, 0, kPathPointCapacity - 1);
  e = std::clamp(e, 0, kPathPointCapacity - 1);

  // The first part fills Kc with the length of the straight stretch at each point, its bordering
  // points included; the second looks for the place where that length changes clearly.
  for (int i = s; i <= e; ++i) table[i].Kc = 0;
  bool firstChange = true;
  int i = s;
  while (i <= e) {
    if (table[i].Dc == 0) {
      int m = 0;
      while (i + m <= e && table[i + m].Dc == 0) ++m;
      for (int k = i; k < i + m; ++k) table[k].Kc = int16_t(m);
      if (i >= 1) table[i - 1].Kc = int16_t(m);
      if (i + m < n) table[i + m].Kc = int16_t(m);
      // Passes the bordering change and the point after it, so a later stretch is counted from its
      // second point. In Dc 0 0 1 0 0 0 1 all seven points get Kc 2, and such an even staircase
      // shows no bend.
      i += m + 2;
    } else if (firstChange) {
      firstChange = false;
      if (table[i + 1].Kc != 0) {
        table[i].Kc = 0;
        i += 2;
      } else {
        ++i;
      }
    } else {
      if (i >= 1) table[i - 1].Kc = 0;
      table[i].Kc = 0;
      ++i;
    }
  }

  // Qc differs from 0 only where the stretch length changes from one point to the next.
  for (int k = s; k <= e - 1; ++k) table[k].Qc = int16_t(table[k].Kc - table[k + 1].Kc);
  table[e].Qc = 0;
  table[n].Qc = 0;

  int a = 0;
  int b = 0;
  for (i = s; i <= e; ++i) {
    if (table[i].Qc == 0) continue;
    a += StraightWeight(table[i].Kc) - StraightWeight(table[i + 1].Kc);
    b += table[i].Qc;
    // The sums telescope, so they compare the stretch at s with the one at i + 1. From length 2 to
    // 6, b is -4 and a is 25 - 12 = 13: a bend. From 10 to 6, b is 4 but a is 8 - 12 = -4, and the
    // search goes on.
    if (std::abs(b) > 2 && std::abs(a) > 9) {
      const PathPoint& p = table[i];
      const bool nearEnd = i <= 0 || i > n - 3;
      if (std::abs(p.Dc) == 1 && std::abs(table[i + 1].Dc) == 1 &&
          (p.Qc == 0 || table[i + 1].Qc != 0 || table[i + 2].Qc == 0) && p.runLength != 3 &&
          (nearEnd || (std::abs(table[i - 1].Dc) != 2 && std::abs(table[i + 2].Dc) != 2))) {
        Keep(table, p.Kc != 0 ? i : i + 1);
      }
      // Points in a run of three changes are left alone, but the search still resumes behind them.
      if (p.runLength != 3) Keep(table, i);
      return i + 1;
    }
  }
  return e + 1;
}

// Searches between each pair of neighbouring vertices. BendSearch returns a position beyond the
// one it was given, which lets the inner loop end. Point 0 must already be a vertex.
void GentleBendPass(PathPointTable& table) {
  int a = 0;
  for (int b = table.NextVertex(a); b >= 0; b = table.NextVertex(a)) {
    int position = a;
    while (position < b) position = BendSearch(table, position, b);
    a = b;
  }
}

}  // namespace

// Needs Dc, pairSum and runLength from the three passes above. Each run is judged as a whole by
// its length and then stepped over.
void SelectCriticalPoints(PathPointTable& table) {
  const int n = std::min(table.count, kPathPointCapacity);
  int c = 0;
  while (c < n) {
    const int L = table[c].runLength;
    if (L == 0) {
      ++c;
    } else if (L == 1) {
      SelectIsolatedChange(table, c);
      ++c;
    } else if (L == 2) {
      SelectPairOfChanges(table, c);
      c += 2;
    } else if (L == 3 && table[c].runSum == 0) {
      // Three changes that cancel, such as 1 -2 1, return to the old direction and yield no
      // vertex.
      c += 3;
    } else {
      SelectLongRun(table, c, L);
      c += L;
    }
  }

  // Has to follow the run rules, since it searches between the vertices they have kept.
  GentleBendPass(table);

  // The second and the second-to-last point, unless they are the ends.
  if (table.count >= 3) {
    Drop(table, 1);
    Drop(table, table.count - 2);
  }
}

// Tells whether the points between a and b permit a direct line from a to b. The offset carries
// the side of the chord in its sign, and a value above 1 fails the test.
bool CorridorTest(PixelGeometry& geometry, const PathPointTable& table, int a, int b) {
  const PixelPoint pa = table.At(a);
  const PixelPoint pb = table.At(b);
  const int dx = pb.x - pa.x;
  const int dy = pb.y - pa.y;
  const int minX = std::min(pa.x, pb.x), maxX = std::max(pa.x, pb.x);
  const int minY = std::min(pa.y, pb.y), maxY = std::max(pa.y, pb.y);
  const int divisor = std::max(std::abs(dx), std::abs(dy));
  for (int i = a + 1; i < b; ++i) {
    const PixelPoint p = table.At(i);
    // Coordinate differences can exceed 16 bits, so their product needs more than an int.
    const long long cross = (long long)dy * (p.x - pa.x) - (long long)(p.y - pa.y) * dx;
    long long offset;
    // A point outside the chord's bounding box counts as 100 off. For a horizontal or vertical
    // chord the box has no width, so this applies to every point beside the line.
    if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) {
      offset = cross >= 0 ? 100 : -100;
    } else if (divisor == 0) {
      offset = geometry.PointDistance(p, pa);
    } else {
      // The division truncates: on the chord from (0, 0) to (10, 5) the point (6, 2) gives 10 / 10
      // = 1 and passes, while (6, 1) gives 20 / 10 = 2 and fails.
      offset = cross / divisor;
    }
    if (offset > 1) return false;
  }
  return true;
}

// Removes a short step aside between two long parallel legs: A to F becomes one line when B to E
// form only a small jog. After a match first stays put, so the lengthened leg is tried again with
// the vertices that follow; otherwise the window moves on by one vertex.
void ApplyLongShortLongRule(PixelGeometry& g, PathPointTable& table) {
  int v[6];
  int first = 0;
  while (CollectVertices(table, first, 6, v)) {
    const PixelPoint A = table.At(v[0]), B = table.At(v[1]), C = table.At(v[2]), D = table.At(v[3]),
                     E = table.At(v[4]), F = table.At(v[5]);
    const int dAB = g.DirectionAngle(A, B), dBC = g.DirectionAngle(B, C),
              dCD = g.DirectionAngle(C, D), dDE = g.DirectionAngle(D, E),
              dEF = g.DirectionAngle(E, F);
    const int LAB = g.PointDistance(A, B), LBC = g.PointDistance(B, C), LCD = g.PointDistance(C, D),
              LDE = g.PointDistance(D, E), LEF = g.PointDistance(E, F);
    const int H = Normalised(dAB - dBC);
    const int I = Normalised(dDE - dEF);
    const bool matches = NearlyParallel(dAB - dEF) && NearlyParallel(dAB - dCD) &&
                         ((LAB > 3 && LEF > 3) || (LAB > 2 && LEF > 6) || (LAB > 6 && LEF > 2)) &&
                         LBC < 3 && LDE < 3 && LCD < 4 && SameSign(H, I) && NearlyParallel(H - I) &&
                         CorridorTest(g, table, v[0], v[5]);
    if (matches) {
      for (int k = 1; k <= 4; ++k) Drop(table, v[k]);
    } else {
      first = v[1];
    }
  }
}

// Straightens a zigzag of two short legs between two long ones, where the first and last turn have
// the same sign and the middle one the other.
void ApplyRule7Smooth(PixelGeometry& g, PathPointTable& table) {
  int v[5];
  int first = 0;
  while (CollectVertices(table, first, 5, v)) {
    const PixelPoint A = table.At(v[0]), B = table.At(v[1]), C = table.At(v[2]), D = table.At(v[3]),
                     E = table.At(v[4]);
    const int LAB = g.PointDistance(A, B), LBC = g.PointDistance(B, C), LCD = g.PointDistance(C, D),
              LDE = g.PointDistance(D, E);
    const int dAB = g.DirectionAngle(A, B), dBC = g.DirectionAngle(B, C),
              dCD = g.DirectionAngle(C, D), dDE = g.DirectionAngle(D, E);
    const int W = Normalised(dAB - dDE);
    const int T1 = Normalised(dAB - dBC);
    const int T2 = Normalised(dBC - dCD);
    const int T3 = Normalised(dCD - dDE);
    bool dropped = false;
    if (LAB > 6 && LBC < 7 && LCD < 7 && LDE > 6 && SameSign(T1, T3) && !SameSign(T1, T2)) {
      // Outer legs within 5 degrees of each other become one line. Otherwise the longer leg keeps
      // its inner end: with AB = 10 and DE = 8, B stays and is joined to E; with the lengths
      // exchanged, A is joined to D.
      if (std::abs(W) <= 5) {
        if (CorridorTest(g, table, v[0], v[4])) {
          Drop(table, v[1]);
          Drop(table, v[2]);
          Drop(table, v[3]);
          dropped = true;
        }
      } else if (LDE < LAB) {
        if (CorridorTest(g, table, v[1], v[4])) {
          Drop(table, v[2]);
          Drop(table, v[3]);
          dropped = true;
        }
      } else if (CorridorTest(g, table, v[0], v[3])) {
        Drop(table, v[1]);
        Drop(table, v[2]);
        dropped = true;
      }
    }
    if (!dropped) first = v[1];
  }
}

namespace {

PixelPoint Add(PixelPoint p, int dx, int dy) { return {int16_t(p.x + dx), int16_t(p.y + dy)}; }

// Only the coordinates change; Cc and the fields derived from it keep their values.
void MoveTo(PathPointTable& table, int i, PixelPoint p) {
  table[i].x = p.x;
  table[i].y = p.y;
}

// Moves q to where the straight continuations of the legs into q and out of
// r meet, if they meet within four steps each.
void SharpenCorner(PathPointTable& table, int q, int r) {
  const PixelPoint pq = table.At(q);
  const PixelPoint pr = table.At(r);
  // The legs are single steps between neighbouring table points, not between vertices. With q =
  // (5, 0) after (4, 0), and r = (7, 2) before (7, 3), two steps from each side meet at (7, 0).
  // This needs a point before q and one after r.
  const int qdx = pq.x - table[q - 1].x, qdy = pq.y - table[q - 1].y;
  const int rdx = pr.x - table[r + 1].x, rdy = pr.y - table[r + 1].y;
  for (int kr = 1; kr <= 4; ++kr) {
    const PixelPoint fromR = Add(pr, kr * rdx, kr * rdy);
    for (int kq = 1; kq <= 4; ++kq) {
      if (Add(pq, kq * qdx, kq * qdy) == fromR) {
        MoveTo(table, q, fromR);
        return;
      }
    }
  }
}

// Moves vertex i away from its table neighbour by one step per 60 degrees of m.
void MoveOutward(PathPointTable& table, int i, int neighbour, int m) {
  // The division truncates, and the callers pass an m below 120 in size, so the factor is 0 or 1:
  // 90 degrees moves the point by one step, 45 leaves it in place.
  const int factor = std::abs(m) / 60;
  const PixelPoint p = table.At(i);
  MoveTo(table, i,
         Add(p, (p.x - table[neighbour].x) * factor, (p.y - table[neighbour].y) * factor));
}

bool MultipleOf45(int angle) { return angle % 45 == 0; }

}  // namespace

// Replaces a short leg QR between two longer ones by a single corner, dropping Q or R. After a
// drop the window is tried again from the same P; otherwise it moves on to Q. Each round thus
// loses a vertex or advances, and the loop ends.
void ApplyBigSmallBigRule(PixelGeometry& g, PathPointTable& table) {
  int v[4];
  int first = 0;
  while (CollectVertices(table, first, 4, v)) {
    const int p = v[0], q = v[1], r = v[2], s = v[3];
    const PixelPoint P = table.At(p), Q = table.At(q), R = table.At(r), S = table.At(s);
    const int a = g.PointDistance(P, Q);
    const int b = g.PointDistance(Q, R);
    const int c = g.PointDistance(R, S);
    const bool examined = ((a > 3 && c > 3) || (a > 5 && c > 1) || (a > 1 && c > 5)) && b < 3;
    if (!examined) {
      first = q;
      continue;
    }
    const int d = g.DirectionAngle(P, Q);
    const int f = g.DirectionAngle(Q, R);
    const int l = g.DirectionAngle(R, S);
    const int m = Normalised(d - l);
    const int o = Normalised(d - f);
    const int fPrime = Normalised(f - l);

    if (MultipleOf45(d) && std::abs(m) == 90) {
      SharpenCorner(table, q, r);
      if (CorridorTest(g, table, q, s)) {
        Drop(table, r);
        continue;
      }
    }
    if (std::abs(m) < 120 && MultipleOf45(d) && MultipleOf45(l)) {
      if (a >= 4 && c > 3) {
        SharpenCorner(table, q, r);
        if (CorridorTest(g, table, q, s)) {
          Drop(table, r);
          continue;
        }
      }
      first = q;
    } else if (std::abs(m) < 120 && MultipleOf45(d)) {
      // Only the leg into Q lies on a multiple of 45 degrees, so Q is pushed out along it and R is
      // dropped. The next branch mirrors this for R and the leg out of it.
      if (std::abs(o) < 90 && a >= 5 && c >= 5) {
        MoveOutward(table, q, q - 1, m);
        if (CorridorTest(g, table, q, s)) {
          Drop(table, r);
          continue;
        }
      }
      first = q;
    } else if (std::abs(m) < 120 && MultipleOf45(l)) {
      if (std::abs(fPrime) < 90 && a > 4 && c > 4) {
        MoveOutward(table, r, r + 1, m);
        if (CorridorTest(g, table, p, r)) {
          Drop(table, q);
          continue;
        }
      }
      first = q;
    } else {
      // Compares the whole turn m with the turn at Q and with the turn left at R if P were joined
      // to R. If only the turn at Q has the sign of m, Q is the better corner and R goes; if only
      // the other has it, Q goes.
      const int dSecond = Normalised(d - g.DirectionAngle(Q, R));
      const int E = Normalised(g.DirectionAngle(P, R) - l);
      if (Sign(m) == Sign(dSecond) && Sign(m) != Sign(E) && CorridorTest(g, table, q, s)) {
        Drop(table, r);
      } else if (Sign(m) == Sign(E) && Sign(m) != Sign(dSecond) && CorridorTest(g, table, p, r)) {
        Drop(table, q);
      } else if (c >= a) {
        if (CorridorTest(g, table, p, r)) {
          Drop(table, q);
        } else {
          first = q;
        }
      } else if (CorridorTest(g, table, q, s)) {
        Drop(table, r);
      } else {
        first = q;
      }
    }
  }

  // Moves and drops can leave neighbouring legs almost in line, so a second sweep removes vertices
  // with a turn of at most 3 degrees. The bound of 357 covers the wrap, as between 359 and 1.
  int w[3];
  first = 0;
  while (CollectVertices(table, first, 3, w)) {
    const int t = std::abs(g.DirectionAngle(table.At(w[0]), table.At(w[1])) -
                           g.DirectionAngle(table.At(w[1]), table.At(w[2])));
    if ((t <= 3 || t >= 357) && CorridorTest(g, table, w[0], w[2])) {
      Drop(table, w[1]);
    } else {
      first = w[1];
    }
  }
}

namespace {

// The one-pixel step nearest to a direction angle.
void StepForAngle(int angle, int& dx, int& dy) {
  // Expects an angle from 0 to 360 and splits the circle into eight sectors of about 45 degrees:
  // 350 gives (1, 0), 30 gives (1, 1), 90 gives (0, 1), which is one row further on in the image.
  if (angle < 24 || angle > 337) {
    dx = 1, dy = 0;
  } else if (angle <= 68) {
    dx = 1, dy = 1;
  } else if (angle <= 113) {
    dx = 0, dy = 1;
  } else if (angle <= 158) {
    dx = -1, dy = 1;
  } else if (angle <= 203) {
    dx = -1, dy = 0;
  } else if (angle <= 248) {
    dx = -1, dy = -1;
  } else if (angle <= 293) {
    dx = 0, dy = -1;
  } else {
    dx = 1, dy = -1;
  }
}

void PullEnd(PixelGeometry& g, RasterRowSource& image, PathPointTable& table, int end, int inner) {
  int dx = 0, dy = 0;
  StepForAngle(g.DirectionAngle(table.At(inner), table.At(end)), dx, dy);
  const PixelPoint target = Add(table.At(end), dx, dy);
  // The direction runs from the inner vertex to the end, so the end moves outward by one pixel,
  // and only onto ink; the value 1 is background.
  if (image.PixelAt(target.y, target.x) == 1) return;
  if (target.y == 0 && target.x <= 2) return;
  MoveTo(table, end, target);
}

}  // namespace

void PullEndsOntoLine(PixelGeometry& g, RasterRowSource& image, PathPointTable& table) {
  const int n = table.count;
  if (n < 2) return;
  const int second = table.NextVertex(0);
  int beforeLast = -1;
  for (int i = n - 2; i >= 0; --i) {
    if (table[i].cr != kDropped) {
      beforeLast = i;
      break;
    }
  }
  if (second >= 0) PullEnd(g, image, table, 0, second);
  // In a path with two vertices this pull takes its direction from the first end as already moved.
  if (beforeLast >= 0) PullEnd(g, image, table, n - 1, beforeLast);
}

// Keeps the point farthest from each line between neighbouring vertices if it lies more than
// lineCondition away, and repeats until a pass adds nothing. Each insertion uses up a dropped
// point, so this ends.
void InsertVertices(PathPointTable& table, double lineCondition) {
  bool inserted = true;
  while (inserted) {
    inserted = false;
    int anchor = table.NextVertex(-1);
    if (anchor < 0) return;
    for (int v = table.NextVertex(anchor); v >= 0; v = table.NextVertex(anchor)) {
      const PixelPoint a = table.At(anchor);
      const PixelPoint b = table.At(v);
      int farthest = -1;
      double distance = 0;
      for (int i = anchor + 1; i < v; ++i) {
        const double d = PixelGeometry::LineDistance(table.At(i), a, b);
        if (farthest < 0 || d > distance) {
          farthest = i;
          distance = d;
        }
      }
      if (farthest >= 0 && distance > lineCondition) {
        Keep(table, farthest);
        // The rest of the stretch, from the new vertex to v, is checked in this pass; the part
        // before the new vertex waits for the next one.
        anchor = farthest;
        inserted = true;
      } else {
        anchor = v;
      }
    }
  }
}

void SimplifyPath(TraceRun& run, PathPointTable& table) {
  const int n = table.count;
  if (n == 0) return;
  // Everything starts out dropped except the two ends, and the later steps depend on the ends
  // being vertices.
  for (int i = 0; i < n; ++i) table[i].cr = kDropped;
  table[0].cr = kLineVertex;
  table[n - 1].cr = kLineVertex;

  const VectoriserOptions& options = run.options;
  if (options.opt_critical) {
    // The order matters: the next two passes read Dc, and the selection reads the results of all
    // three.
    ComputeDirectionChanges(table);
    ComputePairSums(table);
    ComputeRuns(table);
    SelectCriticalPoints(table);
    if (n > 500) run.RefreshCounts();
    // A rule that drops vertices can create a pattern for one that has already run, hence the
    // second pass.
    for (int pass = 0; pass < 2; ++pass) {
      if (options.opt_longssslong) ApplyLongShortLongRule(run.geometry, table);
      if (options.opt_rule7smooth) ApplyRule7Smooth(run.geometry, table);
      if (options.opt_bigsmallbig) ApplyBigSmallBigRule(run.geometry, table);
    }
    if (options.opt_pullonline) PullEndsOntoLine(run.geometry, run.image, table);
  }
  // Comes last and runs even without opt_critical, so a point that the rules left too far from its
  // line becomes a vertex again.
  InsertVertices(table, options.opt_linienbedingung);
}

}  // namespace pixtra::vectoriser
