#include "vectoriser/raster_row_source.h"

#include <algorithm>
#include <new>

#include "byte_cursor.h"

namespace pixtra::vectoriser {

namespace {

constexpr size_t kFileHeaderLength = 14;
constexpr size_t kInfoHeaderLength = 40;
constexpr size_t kStreamBufferSize = 8192;
constexpr size_t kTransferChunk = 16384;
constexpr size_t kSegment = 65536;
// Rows and columns are 16-bit signed throughout the engine.
constexpr int32_t kMaxDimension = 32767;

}  // namespace

RasterRowSource::~RasterRowSource() { Close(false); }

void RasterRowSource::Fail() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  lastColumn_ = -1;
  lastRow_ = -1;
  windowTop_ = 0;
  windowRows_ = 0;
  rowBuffer_ = {};
  rowTable_ = {};
  streamBuffer_ = {};
}

int RasterRowSource::Open(const std::filesystem::path& path, uint32_t budget, MessagePump* pump) {
  Close(false);
  pump_ = pump;
  file_ = std::fopen(path.c_str(), "r+b");
  if (file_ == nullptr) return kOpenFailed;
  streamBuffer_.resize(kStreamBufferSize);
  std::setvbuf(file_, streamBuffer_.data(), _IOFBF, streamBuffer_.size());

  uint8_t headers[kFileHeaderLength + kInfoHeaderLength];
  if (std::fread(headers, 1, kFileHeaderLength, file_) != kFileHeaderLength || headers[0] != 'B' ||
      headers[1] != 'M') {
    Fail();
    return kOpenFailed;
  }
  if (std::fread(headers + kFileHeaderLength, 1, kInfoHeaderLength, file_) != kInfoHeaderLength) {
    Fail();
    return kOpenFailed;
  }
  ByteCursor file({headers + 10, 4});
  uint32_t offset = 0;
  file.ReadU32(offset);
  ByteCursor info({headers + kFileHeaderLength, kInfoHeaderLength});
  uint32_t headerSize = 0, compression = 0;
  int32_t width = 0, height = 0;
  uint16_t planes = 0, bitCount = 0;
  uint32_t imageSize = 0;
  info.ReadU32(headerSize);
  info.ReadI32(width);
  info.ReadI32(height);
  info.ReadU16(planes);
  info.ReadU16(bitCount);
  info.ReadU32(compression);
  info.ReadU32(imageSize);
  info.ReadI32(xPixelsPerMetre_);
  info.ReadI32(yPixelsPerMetre_);
  // Top-down (negative) heights and sizes beyond 16-bit coordinates are not ours.
  if (headerSize != kInfoHeaderLength || bitCount != 2 || compression != 0 || width <= 0 ||
      height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    Fail();
    return kOpenFailed;
  }
  pixelDataOffset_ = offset;
  lastColumn_ = static_cast<int16_t>(width - 1);
  lastRow_ = static_cast<int16_t>(height - 1);
  rowBytes_ = static_cast<uint16_t>(((uint32_t(width) * bitCount + 7) / 8 + 3) / 4 * 4);

  // A file shorter than its rows would leave rows of stale buffer (ink) in the image.
  uint64_t needed = uint64_t{pixelDataOffset_} + uint64_t(height) * rowBytes_;
  std::error_code ec;
  uint64_t fileSize = std::filesystem::file_size(path, ec);
  if (ec || fileSize < needed) {
    Fail();
    return kOpenFailed;
  }

  uint32_t rows = budget / rowBytes_;
  if (uint64_t(height) * rowBytes_ < budget) rows = static_cast<uint32_t>(height);
  rows = std::min<uint32_t>(rows, static_cast<uint32_t>(height));
  rows = std::max<uint32_t>(rows, 1);  // a budget below one row still needs one row
  windowRows_ = static_cast<uint16_t>(rows);
  try {
    rowBuffer_.assign(size_t{windowRows_} * rowBytes_, 0);
    rowTable_.assign(size_t{windowRows_} + 10, nullptr);
  } catch (const std::bad_alloc&) {
    Fail();
    return kOpenFailed;
  }
  for (size_t i = 0; i < windowRows_; ++i) rowTable_[i] = rowBuffer_.data() + i * rowBytes_;
  windowTop_ = 0;
  LoadWindow();
  return kOpenOk;
}

int RasterRowSource::Close(bool writeBack) {
  if (file_ == nullptr) return 0;
  if (writeBack) WriteWindowBack();
  std::fflush(file_);
  Fail();
  return 0;
}

long RasterRowSource::WindowOffset() const {
  return static_cast<long>(pixelDataOffset_) +
         static_cast<long>(lastRow_ - windowTop_ - windowRows_ + 1) * rowBytes_;
}

void RasterRowSource::LoadWindow() {
  if (std::fseek(file_, WindowOffset(), SEEK_SET) != 0) return;
  size_t total = rowBuffer_.size();
  for (size_t done = 0; done < total;) {
    size_t chunk = std::min({kTransferChunk, total - done, kSegment - done % kSegment});
    // Unchecked by design: Open made sure the rows are there.
    if (std::fread(rowBuffer_.data() + done, 1, chunk, file_) != chunk) {
      done = total;
    } else {
      done += chunk;
    }
    if (pump_ != nullptr) pump_->PumpPendingMessages();
  }
}

void RasterRowSource::WriteWindowBack() {
  if (file_ == nullptr || std::fseek(file_, WindowOffset(), SEEK_SET) != 0) return;
  size_t total = rowBuffer_.size();
  for (size_t done = 0; done < total;) {
    size_t chunk = std::min({kTransferChunk, total - done, kSegment - done % kSegment});
    std::fwrite(rowBuffer_.data() + done, 1, chunk, file_);
    done += chunk;
    if (pump_ != nullptr) pump_->PumpPendingMessages();
  }
  std::fflush(file_);
}

void RasterRowSource::MoveWindowTo(int row) {
  int top = std::max(0, row - windowRows_ / 2);
  if (top + windowRows_ - 1 > lastRow_) top = lastRow_ - windowRows_ + 1;
  WriteWindowBack();
  windowTop_ = static_cast<uint16_t>(top);
  LoadWindow();
}

bool RasterRowSource::IsFree(int row, int column) {
  if (!Inside(row, column)) return false;
  int v = PixelAt(row, column);
  return v == 0 || v == 3;
}

void RasterRowSource::SetPixel(int row, int column, int value) {
  if (!Inside(row, column)) return;
  static constexpr uint8_t kKeepMasks[4] = {63, 207, 243, 252};
  uint8_t& byte = Row(row)[column / 4];
  byte = static_cast<uint8_t>((byte & kKeepMasks[column % 4]) |
                              ((value & 3) << (6 - (column % 4) * 2)));
}

int RasterRowSource::CountRun(int row, int column, uint8_t byteValue) {
  if (!Inside(row, column)) return 0;
  const uint8_t* bytes = Row(row);
  int count = 0;
  for (int i = column >> 2; i < (lastColumn_ >> 2) && bytes[i] == byteValue; ++i) ++count;
  return count;
}

}  // namespace pixtra::vectoriser
