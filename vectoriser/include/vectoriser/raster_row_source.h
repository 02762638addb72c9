#pragma once
// The run's working copy of the 2-bit input bitmap: the whole bitmap when it fits the
// memory limit, else a window of whole rows of the file, moved when a row outside it is
// used. A move keeps the rows both windows share, writes back only the changed rows that
// leave and reads only the rows that enter, so the file always holds every mark of the
// rows outside the window. Coordinates are (row, column), row 0 at the top. Pixel
// values: 0 ink, 1 background, 2 and 3 marks set by tracing.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vectoriser/run_front_end.h"

namespace pixtra::vectoriser {

inline constexpr uint32_t kRowCacheBudget = 400000;
inline constexpr uint8_t kBackgroundByte = 85;  // four background pixels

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
  // Writes the changed rows of the window back when `writeBack`, frees the buffers and
  // closes the file; 0.
  int Close(bool writeBack);
  bool IsOpen() const { return file_ != nullptr; }

  // The 2-bit value; 1 (background) outside the image.
  int PixelAt(int row, int column) {
    if (!Inside(row, column)) return 1;
    return (Row(row)[column >> 2] >> ((3 - (column & 3)) * 2)) & 3;
  }
  // Inside the image and 0 or 3.
  bool IsFree(int row, int column);
  // Stores `value` (0..3); nothing outside the image.
  void SetPixel(int row, int column, int value);
  // Successive whole bytes equal to `byteValue` from the byte holding `column`; the last
  // byte of the row (partly padding) is never counted; 0 outside the image.
  int CountRun(int row, int column, uint8_t byteValue);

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
  void Fail();
  std::string openProblem_;

  std::FILE* file_ = nullptr;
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
