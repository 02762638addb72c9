/*
 * Turns the records of a VAF file into a command block and a point block, and reads such blocks
 * back. BuildPathBlocks walks the records and gives lines and curves to PathWriter, which decides
 * where a new move is needed and appends through one GrowingBlock for commands and one for points.
 * The header record updates the caller's PathBlockState, which the writer reads for each point, so
 * the order of records matters. DecodePath is the checking counterpart and needs no heap.
 */
#include "export/path_blocks.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pixtra::vexport {
namespace {

// A block that grows in 4096-byte steps while it is written.
class GrowingBlock {
 public:
  // Expects a block of kPathBlockStep bytes, as BuildPathBlocks allocates it, and keeps it locked
  // until Close.
  GrowingBlock(win::GlobalHeap& heap, win::HGLOBAL handle) : heap_(heap), handle_(handle) {
    data_ = heap_.Lock(handle_);
    free_ = kPathBlockStep;
  }
  bool Append(const uint8_t* bytes, size_t count) {
    // A full block grows to the used size plus one step. Points take 16 bytes each, so 256 fill
    // the first 4096 bytes and the 257th makes the block 8192.
    if (free_ < count) {
      heap_.Unlock(handle_);
      bool grown = heap_.ReAlloc(handle_, used_ + kPathBlockStep, kPathBlockFlags) != 0;
      // Growing may move the block, so the address is fetched again. This is done after a failure
      // too, so that Close has a lock to release.
      data_ = heap_.Lock(handle_);
      if (!grown) return false;
      free_ = kPathBlockStep;
    }
    std::memcpy(data_ + used_, bytes, count);
    used_ += count;
    free_ -= count;
    return true;
  }
  void Close() { heap_.Unlock(handle_); }

 private:
  win::GlobalHeap& heap_;
  win::HGLOBAL handle_;
  uint8_t* data_ = nullptr;
  size_t used_ = 0;
  size_t free_ = 0;
};

// Little-endian and signed: the bytes F6 FF give -10. The caller checks that the payload is long
// enough.
int16_t Word(const uint8_t* payload, int index) {
  return static_cast<int16_t>(payload[2 * index] | payload[2 * index + 1] << 8);
}

void PutDouble(uint8_t* out, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double GetDouble(const uint8_t* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t{in[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

class PathWriter {
 public:
  PathWriter(GrowingBlock& commands, GrowingBlock& points, const PathBlockState& state)
      : commands_(commands), points_(points), state_(state) {}

  // Adds a move only for the first piece or when the start lies more than 3 pixels from the last
  // end in x or y. After an end at (10, 10), a start at (13, 10) continues the line and its own
  // start point is dropped; (14, 10) begins a new subpath.
  void Piece(uint8_t command, int16_t startX, int16_t startY, std::initializer_list<int16_t> coords,
             int16_t endX, int16_t endY) {
    if (!emitted_ || std::abs(startX - lastX_) > 3 || std::abs(startY - lastY_) > 3) {
      Command(kPathMoveTo);
      Point(startX, startY);
    }
    Command(command);
    for (auto it = coords.begin(); it != coords.end(); it += 2) Point(it[0], it[1]);
    lastX_ = endX;
    lastY_ = endY;
    emitted_ = true;
  }
  // One failed append keeps `ok_` false for good, even if later ones succeed.
  void Command(uint8_t command) { ok_ &= commands_.Append(&command, 1); }
  bool ok() const { return ok_; }

 private:
  void Point(int16_t x, int16_t y) {
    uint8_t bytes[kPathPointBytes];
    PutDouble(bytes, x * 8.0);
    // With height 100, y 30 becomes (100 - 30) * 8 = 560. The height is read anew for each point,
    // so pieces ahead of the header record use the one kept from the build before.
    PutDouble(bytes + 8, (state_.height - y) * 8.0);
    ok_ &= points_.Append(bytes, sizeof bytes);
  }
  GrowingBlock& commands_;
  GrowingBlock& points_;
  const PathBlockState& state_;
  bool emitted_ = false;
  bool ok_ = true;
  int lastX_ = 0, lastY_ = 0;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const PathPoint& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

PathBlocks BuildPathBlocks(win::GlobalHeap& heap, PathBlockState& state,
                           const std::filesystem::path& vaf) {
  PathBlocks result;
  result.commands = heap.Alloc(kPathBlockFlags, kPathBlockStep);
  result.points = heap.Alloc(kPathBlockFlags, kPathBlockStep);
  if (!result.commands || !result.points) {
    if (result.commands) heap.Free(result.commands);
    if (result.points) heap.Free(result.points);
    return {};
  }
  std::ifstream in(vaf, std::ios::binary);
  // Zero-filled blocks already read as an empty path.
  if (vaf.empty() || !in) return result;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());

  GrowingBlock commands(heap, result.commands), points(heap, result.points);
  PathWriter writer(commands, points, state);
  size_t at = 0;
  // The loop condition leaves room for the 3-byte record head, so the subtraction below cannot
  // wrap.
  while (at + 3 <= bytes.size()) {
    uint8_t type = bytes[at];
    size_t length = bytes[at + 1] | bytes[at + 2] << 8;
    if (bytes.size() - at - 3 < length) break;
    const uint8_t* p = bytes.data() + at + 3;
    at += 3 + length;
    if (type == 2 && length >= 8) {
      writer.Piece(kPathLineTo, Word(p, 0), Word(p, 1), {Word(p, 2), Word(p, 3)}, Word(p, 2),
                   Word(p, 3));
    } else if (type == 6 && length >= 16) {
      // The record holds start, end, control 1, control 2; the path wants both controls first and
      // the end last.
      writer.Piece(kPathCurveTo, Word(p, 0), Word(p, 1),
                   {Word(p, 4), Word(p, 5), Word(p, 6), Word(p, 7), Word(p, 2), Word(p, 3)},
                   Word(p, 2), Word(p, 3));
    } else if (type == 9 && length >= 4) {
      // A width of 100 is kept as 990; a plug-in gets the pixels back as (990 + 10) / 10.
      state.widthValue = static_cast<int16_t>(Word(p, 0) * 10 - 10);
      state.heightValue = static_cast<int16_t>(Word(p, 1) * 10 - 10);
      state.height = Word(p, 1);
    }
  }
  // Written through Append rather than left to the zero filling, so the end mark also fits when
  // the commands fill the block exactly.
  writer.Command(0);
  writer.Command(0);
  commands.Close();
  points.Close();
  result.ok = writer.ok();
  return result;
}

// Bytes after the end mark are ignored, since blocks come in whole steps. On an error `ok` stays
// false, `message` tells why, and the pieces read so far remain.
DecodedPath DecodePath(std::span<const uint8_t> commands, std::span<const uint8_t> points) {
  DecodedPath path;
  size_t nextPoint = 0;
  for (size_t i = 0;; ++i) {
    if (i >= commands.size()) {
      path.message = "command block not ended by two zero bytes";
      return path;
    }
    uint8_t command = commands[i];
    if (command == 0) {
      if (i + 1 < commands.size() && commands[i + 1] == 0) break;
      path.message = "command block not ended by two zero bytes";
      return path;
    }
    size_t count = command == kPathCurveTo                            ? 3
                   : command == kPathMoveTo || command == kPathLineTo ? 1
                                                                      : 0;
    if (count == 0) {
      path.message =
          "unknown path command " + std::to_string(command) + " at byte " + std::to_string(i);
      return path;
    }
    // `nextPoint` never exceeds the number of whole points, because this test precedes each
    // advance; the subtraction cannot wrap.
    if ((points.size() / kPathPointBytes) - nextPoint < count) {
      path.message = "point block too short for command at byte " + std::to_string(i);
      return path;
    }
    PathPiece piece{command, {}};
    for (size_t k = 0; k < count; ++k, ++nextPoint) {
      const uint8_t* p = points.data() + nextPoint * kPathPointBytes;
      piece.points.push_back({GetDouble(p), GetDouble(p + 8)});
    }
    path.pieces.push_back(std::move(piece));
  }
  path.ok = true;
  return path;
}

}  // namespace pixtra::vexport
