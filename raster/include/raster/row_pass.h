#pragma once
// One pass of a neighbourhood table over an image, row by row. The window
// holds the unprocessed rows above, at and below the row in hand, so a pass
// applies its table to the whole image at once although every result row is
// written back in place. Pixels outside the image are white.
//
// The window rows grow with the row length; there is no fixed width limit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "raster/neighbourhood_table.h"

namespace pixtra::raster {

// A NeighbourhoodTable prepared for the row loop: the table itself plus a
// 4096-entry table that yields two neighbouring pixels from the 12 bits of
// four columns, and the entries of the all-white and all-black windows.
struct PassTable {
  // Tables whose result is one bitwise operation over the nine pixels run
  // as such, 64 pixels at a time.
  enum class Kind {
    kLookup,
    kAnyWhite,  // white when any pixel of the window is white (erode)
    kAllWhite,  // white only when the whole window is white (dilate)
  };
  NeighbourhoodTable table{};
  // Bits 1 and 0: results of the left and right pixel; bit 2: an entry was 2.
  std::array<uint8_t, 4096> pairs{};
  Kind kind = Kind::kLookup;
};
PassTable CompilePassTable(const NeighbourhoodTable& table);

enum class RowLoop {
  kFast,      // bitwise or two pixels per lookup, uniform 64-pixel runs skipped
  kPerPixel,  // one lookup per pixel with the running 9-bit code
};

// Uniform runs are recognised in chunks of 64 pixels (8 bytes).
inline constexpr std::size_t kChunkBytes = 8;

class RowPass {
 public:
  // rowBytes: bytes of one image row; width: the pixels that count. The bits
  // of a row beyond `width` are taken as white and come out white.
  RowPass(std::size_t rowBytes, std::size_t width, RowLoop loop = RowLoop::kFast);

  // The window buffers; false when memory is short.
  bool Allocate();

  // Starts a pass: white row above, `first` at, `second` below (nullptr: white).
  void Begin(const PassTable& table, const uint8_t* first, const uint8_t* second);

  // Writes the result of the row in hand to `out` (rowBytes bytes; may be the
  // image row itself) and moves the window down, `next` becoming the row
  // below (nullptr: white). Returns whether a table entry 2 was hit.
  bool Step(uint8_t* out, const uint8_t* next);

  std::size_t RowBytes() const { return rowBytes_; }
  RowLoop loop() const { return loop_; }

 private:
  void Load(uint8_t* slot, const uint8_t* source) const;
  void WhitenBeyondWidth(uint8_t* row) const;
  bool ProcessLookup(uint8_t* out) const;
  unsigned ProcessBytes(uint8_t* out, std::size_t k0, std::size_t k1) const;
  void ProcessBitwise(uint8_t* out) const;
  bool ProcessPerPixel(uint8_t* out) const;

  std::size_t rowBytes_;
  std::size_t width_;
  RowLoop loop_;
  std::size_t stride_ = 0;
  std::unique_ptr<uint8_t[]> storage_;
  uint8_t* above_ = nullptr;
  uint8_t* current_ = nullptr;
  uint8_t* below_ = nullptr;
  uint8_t* raw_ = nullptr;  // per-pixel loop: result one pixel right of its place
  const PassTable* table_ = nullptr;
};

}  // namespace pixtra::raster
