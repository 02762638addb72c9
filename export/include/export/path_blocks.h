#pragma once
// The vector result as a path in memory, for plug-in export libraries and the
// host link: a command block of bytes 'M', 'L', 'C' ended by two zero bytes,
// and a point block of little-endian double pairs (x, y), one point for M and
// L, three for C (control 1, control 2, end). Coordinates are VAF pixels
// times 8 with the y axis turned upwards; arcs are not carried.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/win/global_memory.h"

namespace pixtra::vexport {

inline constexpr uint8_t kPathMoveTo = 'M';
inline constexpr uint8_t kPathLineTo = 'L';
inline constexpr uint8_t kPathCurveTo = 'C';
inline constexpr size_t kPathPointBytes = 16;
inline constexpr size_t kPathBlockStep = 4096;
inline constexpr unsigned kPathBlockFlags =
    win::GMEM_DDESHARE | win::GMEM_ZEROINIT | win::GMEM_MOVEABLE;

// What the builds of one program keep: the height word of the last header
// record read (the y turn) and the width and height values taken from it.
struct PathBlockState {
  int16_t height = 0;
  int16_t widthValue = 0;   // header word 0 × 10 − 10
  int16_t heightValue = 0;  // header word 1 × 10 − 10
};

struct PathBlocks {
  bool ok = false;
  win::HGLOBAL commands = 0;
  win::HGLOBAL points = 0;
};

// Builds both blocks (shareable; the receiver owns them) from the VAF file at
// `vaf`. Fails with both handles 0 when a block cannot be had; fails with two
// empty blocks when the file cannot be read. A record cut off by the end of
// the file ends the path; a line or Bezier record too short is read over.
PathBlocks BuildPathBlocks(win::GlobalHeap& heap, PathBlockState& state,
                           const std::filesystem::path& vaf);

struct PathPoint {
  double x = 0, y = 0;
  friend bool operator==(const PathPoint&, const PathPoint&) = default;
};
std::ostream& operator<<(std::ostream& out, const PathPoint& point);

struct PathPiece {
  uint8_t command = 0;
  std::vector<PathPoint> points;
  friend bool operator==(const PathPiece&, const PathPiece&) = default;
};

struct DecodedPath {
  bool ok = false;
  std::string message;
  std::vector<PathPiece> pieces;
};

// Reads blocks as received: stops at the two zero bytes, checks every command
// and that the points are there.
DecodedPath DecodePath(std::span<const uint8_t> commands, std::span<const uint8_t> points);

}  // namespace pixtra::vexport
