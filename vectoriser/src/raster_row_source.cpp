#include "vectoriser/raster_row_source.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "byte_cursor.h"

// CountRun relies on this: the first byte in memory must be the lowest byte of a loaded word.
static_assert(std::endian::native == std::endian::little);

namespace pixtra::vectoriser {

namespace {

constexpr size_t kFileHeaderLength = 14;
constexpr size_t kInfoHeaderLength = 40;
constexpr size_t kStreamBufferSize = 65536;
// The message pump runs after every so many bytes of transfer.
constexpr size_t kTransferChunk = 16384;
// Rows and columns are 16-bit signed throughout the engine.
constexpr int32_t kMaxDimension = 32767;

}  // namespace

// Accepts digits with an optional K, M or G, so "64M" gives 67108864. The first character must be
// a digit because strtoull would also take blanks and a sign. On failure `bytes` keeps its old
// value.
bool ParseByteCount(const char* text, uint64_t& bytes) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0) return false;
  unsigned shift = 0;
  if (*end == 'K' || *end == 'k') shift = 10;
  if (*end == 'M' || *end == 'm') shift = 20;
  if (*end == 'G' || *end == 'g') shift = 30;
  if (shift != 0) ++end;
  // Rejects trailing text and any value whose shift would push bits out of 64.
  if (*end != '\0' || (shift != 0 && value > (~0ull >> shift))) return false;
  bytes = uint64_t{value} << shift;
  return true;
}

// Without a valid environment setting the limit is a quarter of physical memory. If the system
// gives no figures it is 0, and the window budget alone decides.
uint64_t DefaultWholeImageLimit() {
  uint64_t bytes = 0;
  if (ParseByteCount(std::getenv("PIXTRA_IMAGE_CACHE"), bytes)) return bytes;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return uint64_t(pages) / 4 * uint64_t(pageSize);
}

RasterRowSource::~RasterRowSource() { Close(false); }

void RasterRowSource::Fail() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  inMemory_ = false;
  lastColumn_ = -1;
  lastRow_ = -1;
  windowTop_ = 0;
  windowRows_ = 0;
  if (mapping_ != nullptr) munmap(mapping_, mappingLength_);
  mapping_ = nullptr;
  mappingLength_ = 0;
  rowBuffer_ = {};
  rowTable_ = {};
  dirty_ = {};
  streamBuffer_ = {};
}

bool RasterRowSource::TakeHeaders(const uint8_t* headers) {
  if (headers[0] != 'B' || headers[1] != 'M') return false;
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
    if (width == 0 || height == 0) {
      openProblem_ = "das Bild hat keine Pixel (" + std::to_string(width) + " x " +
                     std::to_string(height) + ")";
    }
    return false;
  }
  pixelDataOffset_ = offset;
  lastColumn_ = static_cast<int16_t>(width - 1);
  lastRow_ = static_cast<int16_t>(height - 1);
  rowBytes_ = static_cast<uint16_t>(((uint32_t(width) * bitCount + 7) / 8 + 3) / 4 * 4);
  return true;
}

void RasterRowSource::Begin(MessagePump* pump, bool reloadWholeWindow) {
  Close(false);
  pump_ = pump;
  reloadWholeWindow_ = reloadWholeWindow;
  rowsRead_ = 0;
  rowsWritten_ = 0;
  sincePump_ = 0;
  openProblem_.clear();
}

uint64_t RasterRowSource::ImageEnd() const {
  return uint64_t{pixelDataOffset_} + uint64_t(height()) * rowBytes_;
}

bool RasterRowSource::AllocateSlots(uint16_t rows) {
  windowRows_ = rows;
  windowTop_ = 0;
  try {
    rowTable_.assign(size_t{windowRows_} + 10, nullptr);
    dirty_.assign(windowRows_, 0);
  } catch (const std::bad_alloc&) {
    Fail();
    return false;
  }
  return true;
}

void RasterRowSource::PointRowsInto(uint8_t* image) {
  for (size_t i = 0; i < windowRows_; ++i) {
    rowTable_[i] = image + pixelDataOffset_ + i * rowBytes_;
  }
  rowsRead_ = windowRows_;
}

int RasterRowSource::Open(const std::filesystem::path& path, const RowCacheSettings& settings,
                          MessagePump* pump) {
  Begin(pump, settings.reloadWholeWindow);
  file_ = std::fopen(path.c_str(), "r+b");
  if (file_ == nullptr) return kOpenFailed;

  // The headers are read past the stream, which gets its buffer only when the
  // rows go through it: a mapped image needs none.
  uint8_t headers[kFileHeaderLength + kInfoHeaderLength];
  if (pread(fileno(file_), headers, sizeof headers, 0) != ssize_t(sizeof headers) ||
      !TakeHeaders(headers)) {
    Fail();
    return kOpenFailed;
  }
  const int32_t height = lastRow_ + 1;

  // A file shorter than its rows would leave rows of stale buffer (ink) in the image.
  const uint64_t needed = ImageEnd();
  std::error_code ec;
  uint64_t fileSize = std::filesystem::file_size(path, ec);
  if (ec || fileSize < needed) {
    Fail();
    return kOpenFailed;
  }

  const uint64_t imageBytes = uint64_t(height) * rowBytes_;
  const uint32_t budget = settings.windowBudget;
  uint32_t rows = budget / rowBytes_;
  if (imageBytes < budget || imageBytes <= settings.wholeImageLimit) {
    rows = static_cast<uint32_t>(height);
  }
  rows = std::min<uint32_t>(rows, static_cast<uint32_t>(height));
  rows = std::max<uint32_t>(rows, 1);  // a budget below one row still needs one row
  if (!AllocateSlots(static_cast<uint16_t>(rows))) return kOpenFailed;
  // The whole image: a private mapping of the file shows its rows without copying them,
  // and marks stay in our copy of the pages until they are written back.
  if (windowRows_ == height) {
    void* map =
        mmap(nullptr, needed, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, fileno(file_), 0);
    if (map != MAP_FAILED) {
      mapping_ = static_cast<uint8_t*>(map);
      mappingLength_ = needed;
      PointRowsInto(mapping_);
      return kOpenOk;
    }
  }
  try {
    streamBuffer_.resize(kStreamBufferSize);
    rowBuffer_.assign(size_t{windowRows_} * rowBytes_, 0);
  } catch (const std::bad_alloc&) {
    Fail();
    return kOpenFailed;
  }
  std::setvbuf(file_, streamBuffer_.data(), _IOFBF, streamBuffer_.size());
  for (size_t i = 0; i < windowRows_; ++i) rowTable_[i] = rowBuffer_.data() + i * rowBytes_;
  LoadSlots(0, windowRows_);
  return kOpenOk;
}

int RasterRowSource::OpenInMemory(std::span<uint8_t> bitmap, MessagePump* pump) {
  Begin(pump, false);
  if (bitmap.size() < kFileHeaderLength + kInfoHeaderLength || !TakeHeaders(bitmap.data()) ||
      bitmap.size() < ImageEnd()) {
    Fail();
    return kOpenFailed;
  }
  if (!AllocateSlots(static_cast<uint16_t>(height()))) return kOpenFailed;
  PointRowsInto(bitmap.data());
  inMemory_ = true;
  return kOpenOk;
}

int RasterRowSource::Close(bool writeBack) {
  if (inMemory_) {
    Fail();  // the marks are in the caller's memory already
    return 0;
  }
  if (file_ == nullptr) return 0;
  if (writeBack) WriteBackSlots(0, windowRows_);
  std::fflush(file_);
  Fail();
  return 0;
}

// Gives the file position of a slot under the current windowTop_, so it must be called before or
// after a window move as the rows require. With 100 rows and a 10-row window at top 0, slot 0 is
// file row 90, which is image row 9, and slot 9 is file row 99, which is image row 0.
long RasterRowSource::SlotOffset(size_t slot) const {
  return static_cast<long>(pixelDataOffset_) +
         (static_cast<long>(lastRow_ - windowTop_ - windowRows_ + 1) + static_cast<long>(slot)) *
             rowBytes_;
}

// Bytes left over after a pump call carry on to the next transfer, so sincePump_ stays below
// kTransferChunk between calls.
void RasterRowSource::CountTransfer(size_t bytes) {
  sincePump_ += bytes;
  while (sincePump_ >= kTransferChunk) {
    sincePump_ -= kTransferChunk;
    if (pump_ != nullptr) pump_->PumpPendingMessages();
  }
}

// Neighbouring slots whose rows also lie side by side in the buffer go in one transfer.
void RasterRowSource::LoadSlots(size_t first, size_t last) {
  if (first >= last) return;
  // One seek is enough, since successive slots are successive rows in the file even where their
  // buffers are not adjacent.
  if (std::fseek(file_, SlotOffset(first), SEEK_SET) != 0) return;
  for (size_t s = first; s < last;) {
    size_t end = s + 1;
    while (end < last && rowTable_[end] == rowTable_[end - 1] + rowBytes_) ++end;
    uint8_t* const start = rowTable_[s];
    const size_t total = (end - s) * rowBytes_;
    for (size_t done = 0; done < total;) {
      // Ends the chunk exactly at the next pump: after 10000 counted bytes, at most 6384 more are
      // read. The difference is never zero, so the loop advances.
      const size_t chunk = std::min(kTransferChunk - sincePump_, total - done);
      // Unchecked by design: Open made sure the rows are there.
      if (std::fread(start + done, 1, chunk, file_) != chunk) return;
      done += chunk;
      CountTransfer(chunk);
    }
    std::fill(dirty_.begin() + long(s), dirty_.begin() + long(end), 0);
    rowsRead_ += end - s;
    s = end;
  }
  // Rounds a partial chunk up, so the pump runs once more at the end and the count restarts at
  // zero.
  if (sincePump_ != 0) CountTransfer(kTransferChunk - sincePump_);
}

void RasterRowSource::WriteBackSlots(size_t first, size_t last) {
  if (file_ == nullptr) return;
  // In this mode every slot in the range counts as changed and is written.
  if (reloadWholeWindow_) std::fill(dirty_.begin() + long(first), dirty_.begin() + long(last), 1);
  bool wrote = false;
  for (size_t s = first; s < last;) {
    if (!dirty_[s]) {
      ++s;
      continue;
    }
    size_t end = s + 1;
    while (end < last && dirty_[end] && rowTable_[end] == rowTable_[end - 1] + rowBytes_) ++end;
    // Each run needs its own seek because unchanged slots between runs are skipped. C also
    // requires repositioning when a stream switches from reading to writing.
    if (std::fseek(file_, SlotOffset(s), SEEK_SET) != 0) return;
    const uint8_t* const start = rowTable_[s];
    const size_t total = (end - s) * rowBytes_;
    for (size_t done = 0; done < total;) {
      const size_t chunk = std::min(kTransferChunk - sincePump_, total - done);
      std::fwrite(start + done, 1, chunk, file_);
      done += chunk;
      CountTransfer(chunk);
    }
    std::fill(dirty_.begin() + long(s), dirty_.begin() + long(end), 0);
    rowsWritten_ += end - s;
    wrote = true;
    s = end;
  }
  if (sincePump_ != 0) CountTransfer(kTransferChunk - sincePump_);
  if (wrote) std::fflush(file_);
}

// Centres the window on the row, then holds it inside the image: with 100 rows, a 10-row window
// and row 98, top is first 93 and then 90.
void RasterRowSource::MoveWindowTo(int row) {
  int top = std::max(0, row - windowRows_ / 2);
  if (top + windowRows_ - 1 > lastRow_) top = lastRow_ - windowRows_ + 1;
  const size_t n = windowRows_;
  const int delta = top - windowTop_;
  const size_t distance = static_cast<size_t>(delta < 0 ? -delta : delta);
  if (reloadWholeWindow_ || distance >= n) {
    // Write-back must come before windowTop_ changes, since SlotOffset would otherwise send the
    // old rows to the new rows' places. The branches below keep the same order.
    WriteBackSlots(0, n);
    windowTop_ = static_cast<uint16_t>(top);
    LoadSlots(0, n);
    return;
  }
  // The rows both windows share stay in their buffers; their slots shift by `delta`.
  const auto table = rowTable_.begin();
  const auto dirty = dirty_.begin();
  const long d = static_cast<long>(distance), rows = static_cast<long>(n);
  if (delta > 0) {  // down the image: the top rows (highest slots) leave
    // Moving a 10-row window from top 0 to 3 writes slots 7 to 9, which hold rows 2 to 0. The
    // rotation brings those buffers to slots 0 to 2, where rows 12 to 10 are loaded; the kept rows
    // move up three slots together with their dirty flags.
    WriteBackSlots(n - distance, n);
    std::rotate(table, table + (rows - d), table + rows);
    std::rotate(dirty, dirty + (rows - d), dirty + rows);
    windowTop_ = static_cast<uint16_t>(top);
    LoadSlots(0, distance);
  } else {  // up the image: the bottom rows (lowest slots) leave
    WriteBackSlots(0, distance);
    // The reverse rotation: the lowest buffers go to the highest slots, ready for the rows
    // entering at the top.
    std::rotate(table, table + d, table + rows);
    std::rotate(dirty, dirty + d, dirty + rows);
    windowTop_ = static_cast<uint16_t>(top);
    LoadSlots(n - distance, n);
  }
}

int RasterRowSource::NextFree(int row, int column) {
  if (row < 0 || row > lastRow_ || column > lastColumn_) return width();
  column = std::max(column, 0);
  const uint8_t* const bytes = Row(row);
  const int lastByte = lastColumn_ >> 2;
  // The low bit of each pair is set where the pixel's two bits are equal
  // (0 or 3); pairs never straddle a byte, so words work as loaded.
  constexpr uint64_t kLowBits = 0x5555555555555555u;
  const auto freePairs = [](uint64_t pixels) { return ~((pixels >> 1) ^ pixels) & kLowBits; };
  int i = column >> 2;
  uint64_t found = freePairs(bytes[i]) & (0x55u >> (2 * (column & 3)));
  while (found == 0) {
    if (++i > lastByte) return width();
    if (std::endian::native == std::endian::little && i + 8 <= lastByte + 1) {
      uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      const uint64_t pairs = freePairs(word);
      if (pairs == 0) {
        i += 7;
        continue;
      }
      const int byte = std::countr_zero(pairs) / 8;
      i += byte;
      found = (pairs >> (8 * byte)) & 0x55u;
      break;
    }
    found = freePairs(bytes[i]) & 0x55u;
  }
  // The leftmost pixel of a byte is in its top two bits.
  const int c = i * 4 + std::countl_zero(static_cast<uint8_t>(found)) / 2;
  return c <= lastColumn_ ? c : width();
}

namespace {

// NextCrossing over the bytes of one row. A value is background (1) when its
// high bit is clear and its low bit set; the low bit of each pair says where a
// sought pixel is. Pairs never straddle a byte, so that works on the bytes as
// loaded, and only a word holding a sought pixel is put in pixel order (the
// leftmost pixel in the top two bits) to find it.
template <bool kInk>
int NextCrossingInRow(const uint8_t* bytes, int used, int column, int lastColumn) {
  constexpr uint64_t kLowBits = 0x5555555555555555u;
  auto sought = [](uint64_t pixels) {
    const uint64_t notBackground = ((pixels >> 1) | ~pixels) & kLowBits;
    return kInk ? ~notBackground & kLowBits : notBackground;
  };
  uint64_t before = ~uint64_t{0} >> (2 * (column & 3));  // drops the pixels left of column
  for (int i = column >> 2; i < used; i += 8) {
    uint64_t found = 0;
    if (i + 8 <= used) {
      uint64_t pixels;
      std::memcpy(&pixels, bytes + i, sizeof pixels);
      found = sought(pixels);
      if (!found) {
        before = ~uint64_t{0};
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) found = __builtin_bswap64(found);
    } else {
      uint64_t pixels = 0;
      for (int k = 0; i + k < used; ++k) pixels |= uint64_t(bytes[i + k]) << (56 - 8 * k);
      found = sought(pixels);
    }
    found &= before;
    before = ~uint64_t{0};
    if (found) {
      // Pairs beyond the last column (padding, or bytes past the row) may show up
      // as found: they lie after every real pixel.
      const int at = i * 4 + std::countl_zero(found) / 2;
      return at <= lastColumn ? at : lastColumn + 1;
    }
  }
  return lastColumn + 1;
}

}  // namespace

int RasterRowSource::NextCrossing(int row, int column, bool ink) {
  if (row < 0 || row > lastRow_ || column < 0 || column > lastColumn_) return width();
  const uint8_t* bytes = Row(row);
  const int used = lastColumn_ / 4 + 1;  // bytes holding pixels of the row
  return ink ? NextCrossingInRow<true>(bytes, used, column, lastColumn_)
             : NextCrossingInRow<false>(bytes, used, column, lastColumn_);
}

}  // namespace pixtra::vectoriser
