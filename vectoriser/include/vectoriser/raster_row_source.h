#pragma once
// The run's working copy of the 2-bit input bitmap: the whole bitmap when it fits the
// memory limit, else a window of whole rows of the file, moved when a row outside it is
// used. A move keeps the rows both windows share, writes back only the changed rows that
// leave and reads only the rows that enter, so the file always holds every mark of the
// rows outside the window. Coordinates are (row, column), row 0 at the top. Pixel
// values: 0 ink, 1 background, 2 and 3 marks set by tracing.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vectoriser/run_front_end.h"

namespace pixtra::vectoriser {

inline constexpr uint32_t kRowCacheBudget = 400000;

// How the cache holds the rows.
struct RowCacheSettings {
  uint32_t windowBudget = kRowCacheBudget;  // bytes of the window when the image does not fit
  uint64_t wholeImageLimit = 0;             // largest bitmap (bytes) held whole; 0: always a window
  // Test knob: every move writes the whole window back and reads it whole again, as the
  // first engines did; the pixels a caller sees are the same.
  bool reloadWholeWindow = false;
};

// The whole-image limit a run uses unless told otherwise: the environment variable
// PIXTRA_IMAGE_CACHE (bytes, with an optional K, M or G suffix; 0 turns whole images
// off) or else a quarter of the machine's physical memory.
uint64_t DefaultWholeImageLimit();
// PIXTRA_IMAGE_CACHE's syntax; false for anything else (the value is then unchanged).
bool ParseByteCount(const char* text, uint64_t& bytes);

namespace detail {
// Neighbour bits (NeighbourMask) of the three pixels west, centre and east, at
// bits 4, 2 and 0 of the index, in the row above, the row itself and the row below.
constexpr std::array<uint8_t, 22> NeighbourBits(int west, int centre, int east) {
  std::array<uint8_t, 22> bits{};
  for (int i = 0; i < 22; ++i)
    bits[size_t(i)] = uint8_t(((i & 16) && west >= 0 ? 1 << west : 0) |
                              ((i & 4) && centre >= 0 ? 1 << centre : 0) |
                              ((i & 1) && east >= 0 ? 1 << east : 0));
  return bits;
}
inline constexpr std::array<uint8_t, 22> kAboveBits = NeighbourBits(3, 2, 1);   // NW N NE
inline constexpr std::array<uint8_t, 22> kLevelBits = NeighbourBits(4, -1, 0);  // W E
inline constexpr std::array<uint8_t, 22> kBelowBits = NeighbourBits(5, 6, 7);   // SW S SE
}  // namespace detail

class RasterRowSource {
 public:
  static constexpr int kOpenOk = 0;
  static constexpr int kOpenFailed = 2;

  RasterRowSource() = default;
  RasterRowSource(const RasterRowSource&) = delete;
  RasterRowSource& operator=(const RasterRowSource&) = delete;
  ~RasterRowSource();  // closes without write-back

  // Opens a bottom-up, uncompressed, 2-bit BMP with a 40-byte header for reading and
  // writing and loads the window at row 0. 0 on success; 2 (file closed, nothing kept)
  // when it cannot be opened, is no such BMP, is shorter than its header says, or its
  // window cannot be allocated. `pump` (may be null) runs after every chunk of transfer.
  int Open(const std::filesystem::path& path, uint32_t budget, MessagePump* pump) {
    return Open(path, RowCacheSettings{budget, 0, false}, pump);
  }
  int Open(const std::filesystem::path& path, const RowCacheSettings& settings, MessagePump* pump);
  // The same BMP held whole by the caller in `bitmap` (no file): the window is the whole
  // image, and marks go straight into `bitmap`, which must outlive the source. The same
  // checks as Open; 0 or 2.
  int OpenInMemory(std::span<uint8_t> bitmap, MessagePump* pump);
  // Writes the changed rows of the window back when `writeBack`, frees the buffers and
  // closes the file; 0.
  int Close(bool writeBack);
  bool IsOpen() const { return file_ != nullptr || inMemory_; }

  // The 2-bit value; 1 (background) outside the image.
  int PixelAt(int row, int column) {
    if (!Inside(row, column)) return 1;
    return (Row(row)[column >> 2] >> ((3 - (column & 3)) * 2)) & 3;
  }
  // The eight neighbours of (row, column) as bits, bit dir - 1 for the one in
  // direction dir (pixel_geometry.h), set where it is not background; -1 at the
  // image's edge or when the window does not hold the rows above and below (read
  // those with PixelAt). Never moves the window.
  int NeighbourMask(int row, int column) const {
    if (row < 1 || column < 1 || row >= lastRow_ || column >= lastColumn_) return -1;
    if (row <= windowTop_ || row + 1 >= windowTop_ + windowRows_) return -1;
    const size_t slot = size_t(windowRows_ - 1 - row + windowTop_);  // row - 1 is slot + 1
    const int first = (column - 1) >> 2, second = std::min(first + 1, lastColumn_ >> 2);
    const int shift = 10 - 2 * ((column - 1) & 3);
    // The three pixels from column - 1 as bits 4, 2 and 0: a 2-bit value v is
    // background (1) when its high bit is clear and its low bit set.
    auto three = [&](const uint8_t* bytes) {
      const unsigned pair = unsigned(bytes[first]) << 8 | bytes[second];
      return (((pair >> 1) | ~pair) & 0x5555u) >> shift & 0x15u;
    };
    return detail::kAboveBits[three(rowTable_[slot + 1])] |
           detail::kLevelBits[three(rowTable_[slot])] |
           detail::kBelowBits[three(rowTable_[slot - 1])];
  }
  // Inside the image and 0 or 3. Inline: the centre-line tracer asks it for
  // every neighbour it looks at.
  bool IsFree(int row, int column) {
    if (!Inside(row, column)) return false;
    const int v = PixelAt(row, column);
    return v == 0 || v == 3;
  }
  // Stores `value` (0..3); nothing outside the image. Inline: the tracers mark
  // every outline pixel.
  void SetPixel(int row, int column, int value) {
    if (!Inside(row, column)) return;
    const int slot = Slot(row);
    uint8_t& byte = rowTable_[size_t(slot)][unsigned(column) >> 2];
    const unsigned shift = 6 - 2 * (unsigned(column) & 3);
    const auto changed = static_cast<uint8_t>((byte & ~(3u << shift)) | ((value & 3u) << shift));
    if (changed == byte) return;
    byte = changed;
    dirty_[size_t(slot)] = 1;
  }
  // The first column from `column` (0 or more) on whose pixel background starts
  // (`ink`) or ends (not `ink`): PixelAt(row, c) == 1 for ink, != 1 otherwise;
  // width() when there is none, and outside the image.
  int NextCrossing(int row, int column, bool ink);
  // The first column from `column` (0 or more) whose pixel IsFree (0 or 3);
  // width() when there is none, and outside the image.
  int NextFree(int row, int column);

  int16_t lastColumn() const { return lastColumn_; }
  int16_t lastRow() const { return lastRow_; }
  int width() const { return lastColumn_ + 1; }
  // Why the last Open failed, where more can be said than BITERR ("das Bild
  // hat keine Pixel (0 x 0)"); empty otherwise.
  const std::string& openProblem() const { return openProblem_; }
  int height() const { return lastRow_ + 1; }
  int32_t xPixelsPerMetre() const { return xPixelsPerMetre_; }
  int32_t yPixelsPerMetre() const { return yPixelsPerMetre_; }
  uint16_t rowBytes() const { return rowBytes_; }
  uint16_t windowTop() const { return windowTop_; }
  uint16_t windowRows() const { return windowRows_; }
  // Whole rows read from and written to the file since Open.
  uint64_t rowsRead() const { return rowsRead_; }
  uint64_t rowsWritten() const { return rowsWritten_; }

 private:
  bool Inside(int row, int column) const {
    return row >= 0 && column >= 0 && row <= lastRow_ && column <= lastColumn_;
  }
  // Inline: the tracers look up a row for every pixel they read. The window's slots
  // hold the rows bottom-up, as the file does: slot 0 is the window's lowest row.
  int Slot(int row) {
    if (row < windowTop_ || row >= windowTop_ + windowRows_) MoveWindowTo(row);
    return windowRows_ - 1 - row + windowTop_;
  }
  uint8_t* Row(int row) { return rowTable_[size_t(Slot(row))]; }
  void MoveWindowTo(int row);
  long SlotOffset(size_t slot) const;
  // Slots [first, last) from the file, and the changed ones among them back into it.
  void LoadSlots(size_t first, size_t last);
  void WriteBackSlots(size_t first, size_t last);
  void CountTransfer(size_t bytes);
  // Close(false), and the counters and settings of a new Open.
  void Begin(MessagePump* pump, bool reloadWholeWindow);
  // The size and resolution from the file and info headers (54 bytes); false (with
  // openProblem_ where more can be said) for what is not a bottom-up 2-bit BMP.
  bool TakeHeaders(const uint8_t* headers);
  // Where the headers say the last row ends: the least size of the file.
  uint64_t ImageEnd() const;
  // A window of `rows` at the image's top; false (and Fail) when it cannot be allocated.
  bool AllocateSlots(uint16_t rows);
  // The whole image as one block in memory (a mapping or the caller's bitmap): the
  // window's rows point into it and count as read.
  void PointRowsInto(uint8_t* image);
  void Fail();
  std::string openProblem_;

  std::FILE* file_ = nullptr;
  bool inMemory_ = false;  // opened by OpenInMemory
  std::vector<char> streamBuffer_;
  MessagePump* pump_ = nullptr;
  int16_t lastColumn_ = -1;
  int16_t lastRow_ = -1;
  uint32_t pixelDataOffset_ = 0;
  uint16_t rowBytes_ = 0;
  uint16_t windowTop_ = 0;
  uint16_t windowRows_ = 0;
  std::vector<uint8_t> rowBuffer_;
  uint8_t* mapping_ = nullptr;  // the whole file, privately mapped; else rowBuffer_
  size_t mappingLength_ = 0;
  std::vector<uint8_t*> rowTable_;
  std::vector<uint8_t> dirty_;  // per slot: changed since it was read
  bool reloadWholeWindow_ = false;
  size_t sincePump_ = 0;
  uint64_t rowsRead_ = 0;
  uint64_t rowsWritten_ = 0;
  int32_t xPixelsPerMetre_ = 0;
  int32_t yPixelsPerMetre_ = 0;
};

}  // namespace pixtra::vectoriser
