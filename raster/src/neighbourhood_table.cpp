/*
 * Turns rules about a pixel and its eight neighbours into lookup tables with one entry per
 * neighbourhood code. Each builder hands its rule to Tabulate, which decodes every code into a
 * Neighbourhood and stores the rule's answer. In a code a clear bit means black, whereas in a
 * Neighbourhood true means black; decoding and encoding do that flip, so the rules deal in black
 * only. The functions share no mutable state and can be called in any order.
 */
#include "raster/neighbourhood_table.h"

#include <algorithm>
#include <ostream>

namespace pixtra::raster {

namespace {

bool Black(unsigned code, unsigned bit) { return ((code >> bit) & 1u) == 0; }

// Evaluates `rule` (Neighbourhood -> entry) for every code.
template <typename Rule>
NeighbourhoodTable Tabulate(Rule rule) {
  NeighbourhoodTable table{};
  for (unsigned code = 0; code < table.size(); ++code) {
    table[code] = rule(DecodeNeighbourhood(code));
  }
  return table;
}

uint8_t Colour(bool black) { return black ? kBecomesBlack : kBecomesWhite; }

// Two black neighbours facing each other across the centre, which a black centre would join into a
// line.
bool OppositePair(const Neighbourhood& h) {
  return (h.n && h.s) || (h.w && h.e) || (h.nw && h.se) || (h.ne && h.sw);
}

// Thinning, first stage: the conditions shared by Z1 and Z2.
bool ZhangSuenCandidate(const Neighbourhood& h) {
  const int b = BlackNeighbours(h);
  // One white-to-black step means the black neighbours form a single arc, so taking the centre
  // away does not part them. Fewer than 3 keeps line ends, more than 6 keeps the inside.
  return b >= 3 && b <= 6 && ConnectivityNumber(h) == 1;
}

// Thinning, closing passes: the conditions shared by G1 and G2.
bool GuoHallCandidate(const Neighbourhood& h) {
  // With N, E and S black and the rest white, c is 1 and m is 3, so the centre of this T would
  // pass as a candidate without this exception.
  const bool stemOfT = !h.nw && !h.ne && !h.se && !h.sw && (h.n + h.e + h.s + h.w) == 3;
  const int c = (!h.n && (h.ne || h.e)) + (!h.e && (h.se || h.s)) + (!h.s && (h.sw || h.w)) +
                (!h.w && (h.nw || h.n));
  // Counts the ring in pairs, once for each way of pairing neighbours. N and NE alone give n1 = 2
  // but n2 = 1; the smaller value keeps such a line end.
  const int n1 = (h.nw || h.n) + (h.ne || h.e) + (h.se || h.s) + (h.sw || h.w);
  const int n2 = (h.n || h.ne) + (h.e || h.se) + (h.s || h.sw) + (h.w || h.nw);
  const int m = std::min(n1, n2);
  return !stemOfT && c == 1 && m >= 2 && m <= 3;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Neighbourhood& h) {
  // A centre with only N black prints as -*-/-*-/---.
  auto c = [](bool black) { return black ? '*' : '-'; };
  return out << c(h.nw) << c(h.n) << c(h.ne) << '/' << c(h.w) << c(h.p) << c(h.e) << '/' << c(h.sw)
             << c(h.s) << c(h.se);
}

Neighbourhood DecodeNeighbourhood(unsigned code) {
  Neighbourhood h;
  h.nw = Black(code, kBitNW);
  h.w = Black(code, kBitW);
  h.sw = Black(code, kBitSW);
  h.n = Black(code, kBitN);
  h.p = Black(code, kBitP);
  h.s = Black(code, kBitS);
  h.ne = Black(code, kBitNE);
  h.e = Black(code, kBitE);
  h.se = Black(code, kBitSE);
  return h;
}

// Reverses DecodeNeighbourhood; all nine pixels black give code 0.
unsigned EncodeNeighbourhood(const Neighbourhood& h) {
  auto bit = [](bool black, unsigned pos) { return black ? 0u : 1u << pos; };
  return bit(h.nw, kBitNW) | bit(h.w, kBitW) | bit(h.sw, kBitSW) | bit(h.n, kBitN) |
         bit(h.p, kBitP) | bit(h.s, kBitS) | bit(h.ne, kBitNE) | bit(h.e, kBitE) |
         bit(h.se, kBitSE);
}

int BlackNeighbours(const Neighbourhood& h) {
  return h.n + h.ne + h.e + h.se + h.s + h.sw + h.w + h.nw;
}

int ConnectivityNumber(const Neighbourhood& h) {
  // N is repeated at the end so that the step from NW to N counts too. N and S alone give 2; an
  // all-black or all-white ring gives 0.
  const bool cycle[9] = {h.n, h.ne, h.e, h.se, h.s, h.sw, h.w, h.nw, h.n};
  int steps = 0;
  for (int i = 0; i < 8; ++i) steps += !cycle[i] && cycle[i + 1];
  return steps;
}

NeighbourhoodTable BuildFilter1Table() {
  return Tabulate([](const Neighbourhood& h) {
    const int b = BlackNeighbours(h);
    // A black pixel is lost only when isolated; a white one is filled when enclosed or when it is
    // a one-pixel gap in a line.
    if (h.p) return Colour(b != 0);
    return Colour(b == 8 || (b == 2 && OppositePair(h)));
  });
}

NeighbourhoodTable BuildFilter2Table() {
  return Tabulate([](const Neighbourhood& h) {
    const int b = BlackNeighbours(h);
    if (h.p) {
      // With b == 3 these are the only black neighbours, so the centre is a bump on a straight
      // edge.
      const bool side = (h.nw && h.n && h.ne) || (h.ne && h.e && h.se) || (h.se && h.s && h.sw) ||
                        (h.sw && h.w && h.nw);
      return Colour(!(b < 2 || (b == 3 && side)));
    }
    const bool four = (h.n && h.s && h.ne && h.se) || (h.n && h.s && h.nw && h.sw) ||
                      (h.w && h.e && h.nw && h.ne) || (h.w && h.e && h.sw && h.se);
    // With b == 6 the pair named here makes up all the white neighbours.
    const bool sixWhitePair = (!h.w && !h.e) || (!h.n && !h.s);
    return Colour(b >= 7 || (b == 2 && OppositePair(h)) || (b == 4 && four) ||
                  (b == 6 && sixWhitePair));
  });
}

NeighbourhoodTable BuildErodeTable() {
  return Tabulate([](const Neighbourhood& h) { return Colour(h.p && BlackNeighbours(h) == 8); });
}

NeighbourhoodTable BuildDilateTable(int threshold) {
  return Tabulate([threshold](const Neighbourhood& h) {
    // Threshold 0 blackens a white pixel with any black neighbour; from 8 on no white pixel
    // changes.
    return Colour(h.p || BlackNeighbours(h) > threshold);
  });
}

NeighbourhoodTable BuildContourTable() {
  return Tabulate([](const Neighbourhood& h) {
    if (!h.p) return kBecomesWhite;
    const int b = BlackNeighbours(h);
    // A single white diagonal neighbour still counts as inside, so the contour leaves out such
    // corner pixels.
    const bool inner = b == 8 || (b == 7 && h.n && h.e && h.s && h.w);
    return Colour(!inner);
  });
}

NeighbourhoodTable BuildThicknessCheckTable() {
  return Tabulate([](const Neighbourhood& h) {
    if (!h.p) return kBecomesWhite;
    // Thin means linking opposite sides across a white pair, or touching a neighbour whose
    // flanking pixels are white. A pixel of a 2 x 2 block meets none of these and stays black, as
    // does an isolated one.
    const bool thin = ((h.nw || h.w || h.sw) && !h.n && !h.s && (h.ne || h.e || h.se)) ||
                      ((h.nw || h.n || h.ne) && !h.e && !h.w && (h.sw || h.s || h.se)) ||
                      (h.e && !h.ne && !h.se && !h.n && !h.s) || (h.ne && !h.n && !h.e) ||
                      (h.n && !h.nw && !h.ne && !h.w && !h.e) || (h.nw && !h.w && !h.n) ||
                      (h.w && !h.sw && !h.nw && !h.n && !h.s) || (h.sw && !h.s && !h.w) ||
                      (h.s && !h.se && !h.sw && !h.w && !h.e) || (h.se && !h.e && !h.s);
    return Colour(!thin);
  });
}

NeighbourhoodTable BuildThinningTable(ThinningStep step) {
  return Tabulate([step](const Neighbourhood& h) {
    if (!h.p) return kBecomesWhite;
    bool deletable = false;
    switch (step) {
      case ThinningStep::kZ1:
        // Z1 takes pixels with E or S white, or with both N and W white; Z2 mirrors this. ThinZ1
        // and ThinZ2 in pass_history.cpp state the same conditions on whole words, so a change
        // here must be made there too.
        deletable = ZhangSuenCandidate(h) && !(h.n && h.e && h.s) && !(h.e && h.s && h.w);
        break;
      case ThinningStep::kZ2:
        deletable = ZhangSuenCandidate(h) && !(h.n && h.e && h.w) && !(h.n && h.s && h.w);
        break;
      case ThinningStep::kG1:
        deletable = GuoHallCandidate(h) && ((!h.n && !h.ne && h.se) || !h.e);
        break;
      case ThinningStep::kG2:
        // The G1 condition turned by 180 degrees: N becomes S, NE becomes SW, SE becomes NW and E
        // becomes W.
        deletable = GuoHallCandidate(h) && ((!h.s && !h.sw && h.nw) || !h.w);
        break;
    }
    return deletable ? kDeleted : kBecomesBlack;
  });
}

}  // namespace pixtra::raster
