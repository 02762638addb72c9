#pragma once
// Reader of VAF vector files for display, export and information. Records of
// unknown type are skipped by their length; a record cut off by the end of the
// file, or a known record too short for its fields, is an error.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vectoriser/vaf_records.h"

namespace pixtra::vectoriser {

struct VafObjectBegin {
  friend bool operator==(const VafObjectBegin&, const VafObjectBegin&) = default;
};
struct VafObjectEnd {
  friend bool operator==(const VafObjectEnd&, const VafObjectEnd&) = default;
};

// One drawing record, in file order.
using VafElement = std::variant<VafLine, VafArc, VafBezier, VafObjectBegin, VafObjectEnd>;

struct VafDocument {
  bool hasHeader = false;  // the first header record, if any
  VafHeader header;
  bool hasResolution = false;  // the first resolution record, if any
  VafResolution resolution;
  std::vector<VafCount> counts;           // every count record, in file order
  std::vector<VafElement> elements;       // lines, arcs, Beziers, object brackets
  std::map<int, int64_t> recordsPerType;  // every record seen, unknown types included
  uint64_t fileSize = 0;

  // Value of the first count record with `key`, or -1 when there is none.
  int32_t CountFor(uint8_t key) const;
  // How many records of `type` the file holds.
  int64_t RecordsOf(uint8_t type) const;
  // The box the writer keeps: line end points, arc and Bezier start and end points.
  VafBox DrawingBox() const;
  // The header's box fields equal DrawingBox (taken to 16 bits, as the writer stores it).
  bool HeaderBoxMatches() const;
};

struct VafReadResult {
  bool ok = false;
  std::string message;  // German text when !ok
  VafDocument document;
};

// Parses a whole VAF file held in memory.
VafReadResult ParseVaf(std::span<const uint8_t> bytes);
// Reads and parses the file at `path`.
VafReadResult ReadVafFile(const std::filesystem::path& path);

}  // namespace pixtra::vectoriser
