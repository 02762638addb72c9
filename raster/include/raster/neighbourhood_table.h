#pragma once
// The 512-entry lookup tables of the raster operations and the rules they are
// built from. A table maps the neighbourhood code of a pixel to its value after
// the pass.

#include <array>
#include <cstdint>
#include <iosfwd>

namespace pixtra::raster {

// Entry values of a NeighbourhoodTable.
inline constexpr uint8_t kBecomesBlack = 0;
inline constexpr uint8_t kBecomesWhite = 1;
inline constexpr uint8_t kDeleted = 2;  // white, and the pass counts as a change

// Indexed by the 9-bit neighbourhood code; every entry is 0, 1 or 2.
using NeighbourhoodTable = std::array<uint8_t, 512>;

// Bit of each window pixel in the neighbourhood code; a set bit is white.
inline constexpr unsigned kBitNW = 8;
inline constexpr unsigned kBitW = 7;
inline constexpr unsigned kBitSW = 6;
inline constexpr unsigned kBitN = 5;
inline constexpr unsigned kBitP = 4;
inline constexpr unsigned kBitS = 3;
inline constexpr unsigned kBitNE = 2;
inline constexpr unsigned kBitE = 1;
inline constexpr unsigned kBitSE = 0;

// The 3 x 3 window of one pixel; true is black (ink).
struct Neighbourhood {
  bool nw = false, n = false, ne = false;
  bool w = false, p = false, e = false;
  bool sw = false, s = false, se = false;

  bool operator==(const Neighbourhood&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Neighbourhood& h);

Neighbourhood DecodeNeighbourhood(unsigned code);
unsigned EncodeNeighbourhood(const Neighbourhood& h);

// B(P): black neighbours, 0 to 8.
int BlackNeighbours(const Neighbourhood& h);
// A(P): white-to-black steps around the cycle N, NE, E, SE, S, SW, W, NW, N.
int ConnectivityNumber(const Neighbourhood& h);

NeighbourhoodTable BuildFilter1Table();
NeighbourhoodTable BuildFilter2Table();
NeighbourhoodTable BuildErodeTable();
// A white pixel becomes black when more than `threshold` neighbours are black.
NeighbourhoodTable BuildDilateTable(int threshold);
NeighbourhoodTable BuildContourTable();
NeighbourhoodTable BuildThicknessCheckTable();

// The four thinning tables: Z1, Z2 (first stage), G1, G2 (closing passes).
enum class ThinningStep { kZ1, kZ2, kG1, kG2 };
NeighbourhoodTable BuildThinningTable(ThinningStep step);

}  // namespace pixtra::raster
