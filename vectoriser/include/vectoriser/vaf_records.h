#pragma once
// Records of the VAF vector file: little-endian, packed, each record a
// 1-byte type, a 16-bit payload length and the payload. Coordinates are
// 16-bit pixel positions (x right, y down); arc angles in tenths of a degree.

#include <cstdint>
#include <ostream>

namespace pixtra::vectoriser {

enum VafRecordType : uint8_t {
  kVafCount = 1,
  kVafLine = 2,
  kVafArc = 4,
  kVafBezier = 6,
  kVafObjectBegin = 7,
  kVafObjectEnd = 8,
  kVafHeader = 9,
  kVafResolution = 10,
};

// Payload lengths the writer produces.
inline constexpr uint16_t kVafHeaderLength = 12;
inline constexpr uint16_t kVafResolutionLength = 8;
inline constexpr uint16_t kVafCountLength = 5;
inline constexpr uint16_t kVafLineLength = 8;
inline constexpr uint16_t kVafArcLength = 20;
inline constexpr uint16_t kVafBezierLength = 16;
inline constexpr int kVafRecordHeadLength = 3;

// The four count records, in file order; each key is the record type it counts.
inline constexpr uint8_t kVafCountKeys[4] = {kVafLine, kVafArc, kVafObjectBegin, kVafBezier};

// Box of an empty drawing once the file is finished.
inline constexpr int32_t kVafEmptyBoxMin = 30000;
inline constexpr int32_t kVafEmptyBoxMax = 0;

struct VafPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const VafPoint&, const VafPoint&) = default;
};

struct VafHeader {
  int16_t width = 0, height = 0;
  int16_t minX = -1, minY = -1, maxX = -1, maxY = -1;
  friend bool operator==(const VafHeader&, const VafHeader&) = default;
};

struct VafResolution {
  int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
  friend bool operator==(const VafResolution&, const VafResolution&) = default;
};

struct VafCount {
  uint8_t key = 0;
  int32_t value = -1;
  friend bool operator==(const VafCount&, const VafCount&) = default;
};

struct VafLine {
  VafPoint from, to;
  friend bool operator==(const VafLine&, const VafLine&) = default;
};

// Counterclockwise on screen from angle1 to angle2 (tenths of a degree, 0 = +x, 900 = up).
struct VafArc {
  VafPoint start, end, centre;
  int16_t radiusX = 0, radiusY = 0;
  int16_t angle1 = 0, angle2 = 0;
  friend bool operator==(const VafArc&, const VafArc&) = default;
};

// Control polygon start, control1, control2, end; stored start, end, control1, control2.
struct VafBezier {
  VafPoint start, end, control1, control2;
  friend bool operator==(const VafBezier&, const VafBezier&) = default;
};

// Box over line end points and arc/Bezier start and end points.
struct VafBox {
  int32_t minX = kVafEmptyBoxMin, minY = kVafEmptyBoxMin;
  int32_t maxX = kVafEmptyBoxMax, maxY = kVafEmptyBoxMax;
  friend bool operator==(const VafBox&, const VafBox&) = default;
};
std::ostream& operator<<(std::ostream& os, const VafBox& b);

std::ostream& operator<<(std::ostream& os, const VafPoint& p);
std::ostream& operator<<(std::ostream& os, const VafHeader& h);
std::ostream& operator<<(std::ostream& os, const VafResolution& r);
std::ostream& operator<<(std::ostream& os, const VafCount& c);
std::ostream& operator<<(std::ostream& os, const VafLine& l);
std::ostream& operator<<(std::ostream& os, const VafArc& a);
std::ostream& operator<<(std::ostream& os, const VafBezier& b);

}  // namespace pixtra::vectoriser
