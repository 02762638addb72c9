#pragma once
// The steps the codecs share around their own row coding: opening a file with
// its fixed-size header, and the loops over the image rows with progress,
// cancel and one message for a failed row.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codec_support.h"
#include "file_io.h"
#include "raster/byte_stream.h"
#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

// Opens `path` and reads its first n bytes into `header`. Sets openMessage when
// the file does not open, headerMessage when it is shorter than n.
inline bool OpenWithHeader(RasterState& state, const std::string& path, InputFile& file,
                           uint8_t* header, size_t n, const char* openMessage,
                           const char* headerMessage) {
  if (!file.Open(path)) {
    state.lastRasterMessage = openMessage;
    return false;
  }
  if (!file.ReadExactly(header, n)) {
    state.lastRasterMessage = headerMessage;
    return false;
  }
  return true;
}

// Order of the rows in a file.
enum class RowOrder { kTopDown, kBottomUp };

// Memory row of the file's y-th row.
inline int MemoryRow(RowOrder order, int y, int height) {
  return order == RowOrder::kBottomUp ? height - 1 - y : y;
}

// Fills the allocated desc.bits in file order: decodeRow(row) decodes one row
// of desc.bytesPerRow bytes. A cancel request ends the loop with the rows read
// so far; a row that fails drops the image and sets `message`.
template <typename DecodeRow>
bool ReadRows(RasterState& state, RasterDesc& desc, const char* message, DecodeRow decodeRow,
              RowOrder order = RowOrder::kTopDown) {
  const size_t rowBytes = static_cast<size_t>(desc.bytesPerRow);
  for (int y = 0; y < desc.height && !state.rasterCancelRequested; ++y) {
    ReportProgress(state, y, desc.height);
    const int n = MemoryRow(order, y, desc.height);
    if (!decodeRow(desc.bits.data() + static_cast<size_t>(n) * rowBytes)) {
      desc.bits.clear();
      state.lastRasterMessage = message;
      return false;
    }
  }
  return true;
}

// Writes the rows of `bits` in file order: each row's first `length` bytes,
// the bits right of the width white, go to encodeRow(row) (a vector it may
// change). Then flushes `out` (when the rows go through one) and commits
// `file`. A failed row or end sets `message`; a cancel request ends with false
// and no message, and the old file stays.
template <typename EncodeRow>
bool WriteRows(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
               size_t length, OutputFile& file, ByteStream* out, const char* message,
               EncodeRow encodeRow, RowOrder order = RowOrder::kTopDown) {
  std::vector<uint8_t> row(length);
  for (int y = 0; y < desc.height; ++y) {
    if (state.rasterCancelRequested) return false;
    ReportProgress(state, y, desc.height);
    const int n = MemoryRow(order, y, desc.height);
    CopyRowWhitePadded(bits.data() + static_cast<size_t>(n) * desc.bytesPerRow, row.data(), length,
                       desc.width);
    if (!encodeRow(row)) {
      state.lastRasterMessage = message;
      return false;
    }
  }
  if ((out != nullptr && !out->Flush()) || !file.Commit()) {
    state.lastRasterMessage = message;
    return false;
  }
  return true;
}

// Files whose bit value 1 is black store every byte inverted.
inline void InvertBytes(uint8_t* bytes, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {  // a word at a time: a byte loop is not vectorised
    uint64_t word;
    std::memcpy(&word, bytes + k, sizeof word);
    word = ~word;
    std::memcpy(bytes + k, &word, sizeof word);
  }
  for (; k < n; ++k) bytes[k] = static_cast<uint8_t>(~bytes[k]);
}

}  // namespace pixtra::raster
