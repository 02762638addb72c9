#include "raster/vectoriser_bitmap.h"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "file_io.h"
#include "platform/byte_order.h"
#include "raster/dat_file.h"
#include "raster/resolution.h"

namespace pixtra::raster {

using platform::StoreLe16;
using platform::StoreLe32;

namespace {

// Fills the 54 fixed bytes and the four palette entries after them. Fields not set stay 0, which
// for compression means plain rows and for the colour count the full palette of four. The height
// is stored as given, and a positive one tells readers that the bottom row comes first.
std::array<uint8_t, kVectoriserBitmapHeaderSize> Header(uint32_t width, uint32_t height,
                                                        int32_t xPpm, int32_t yPpm,
                                                        const uint8_t (&colours)[16]) {
  std::array<uint8_t, kVectoriserBitmapHeaderSize> h{};
  const uint32_t rowBytes = VectoriserRowBytes(width);
  h[0] = 'B';
  h[1] = 'M';
  StoreLe32(&h[2], rowBytes * height + kVectoriserBitmapHeaderSize);
  StoreLe32(&h[10], kVectoriserBitmapHeaderSize);
  StoreLe32(&h[14], 40);
  StoreLe32(&h[18], width);
  StoreLe32(&h[22], height);
  StoreLe16(&h[26], 1);
  StoreLe16(&h[28], 2);
  StoreLe32(&h[38], static_cast<uint32_t>(xPpm));
  StoreLe32(&h[42], static_cast<uint32_t>(yPpm));
  std::copy(std::begin(colours), std::end(colours), h.begin() + 54);
  return h;
}

// Four bytes per entry. Spread pixels reach only entries 0 and 1, here black and white; the second
// pair repeats the first.
constexpr uint8_t kShellColours[16] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,
                                       0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
constexpr uint8_t kBatchColours[16] = {0x5F, 0x5F, 0x5F, 0, 0x3F, 0x3F, 0x3F, 0,
                                       0x1F, 0x1F, 0x1F, 0, 0x08, 0x08, 0x08, 0x08};

// Returns false in every case, so callers can report and leave in one statement. Without a front
// end the text is still kept in state.
bool Fail(RasterState& state, const char* text, const char* caption) {
  state.lastRasterMessage = text;
  if (state.frontEnd) state.frontEnd->ShowMessage(text, caption);
  return false;
}

// Measures first, then prints into a string of exactly that length; the terminator lands on the
// string's own. A format with a single %s is fine, since surplus arguments are ignored.
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
  const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
  return out;
}

// Four source bytes, the first in the low bits, spread to eight destination
// bytes in memory order: source byte j fills bytes 2j (its high nibble) and
// 2j + 1 (its low nibble), each nibble's bit k at bit 2k.
uint64_t SpreadFour(uint32_t bytes) {
  uint64_t x = bytes;
  x = (x | x << 16) & 0x0000FFFF0000FFFFu;
  x = (x | x << 8) & 0x00FF00FF00FF00FFu;
  x = (x >> 4 & 0x000F000F000F000Fu) | (x & 0x000F000F000F000Fu) << 8;
  x = (x | x << 2) & 0x3333333333333333u;
  return (x | x << 1) & 0x5555555555555555u;
}

}  // namespace

void SpreadBits(std::span<const uint8_t> src, uint8_t* dest) {
  static_assert(std::endian::native == std::endian::little);
  // Eight bytes at a time; paper (all ones) and solid ink, most of a page, need
  // no arithmetic.
  const size_t n = src.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t in;
    std::memcpy(&in, src.data() + i, sizeof in);
    uint64_t out[2];
    if (in == ~uint64_t{0}) {
      out[0] = out[1] = 0x5555555555555555u;
    } else if (in == 0) {
      out[0] = out[1] = 0;
    } else {
      out[0] = SpreadFour(static_cast<uint32_t>(in));
      out[1] = SpreadFour(static_cast<uint32_t>(in >> 32));
    }
    std::memcpy(dest + 2 * i, out, sizeof out);
  }
  for (; i < n; ++i) {
    const uint64_t out = SpreadFour(src[i]);
    dest[2 * i] = static_cast<uint8_t>(out);
    dest[2 * i + 1] = static_cast<uint8_t>(out >> 8);
  }
}

std::array<uint8_t, kVectoriserBitmapHeaderSize> VectoriserBitmapHeader(uint32_t width,
                                                                        uint32_t height,
                                                                        int32_t xPpm,
                                                                        int32_t yPpm) {
  return Header(width, height, xPpm, yPpm, kShellColours);
}

namespace {

// The bitmap's header and rows, bottom-up, each handed to `write`; false as
// soon as `write` fails (the message is left in state) or the user cancels.
bool StartVectoriserBitmap(RasterState& state, const RasterImage& image) {
  // A cancel request left over from an earlier run would end the row loop before its first row.
  state.rasterCancelRequested = false;
  state.lastRasterMessage.clear();
  if (!image.HasImage() || image.info->biPlanes != 1 || image.info->biBitCount != 1) {
    return Fail(state, "Dies ist kein monochromes Bild", "Error");
  }
  return true;
}

// `place` gives the memory the next row goes straight into, or nullptr when
// rows are handed to `write`.
template <class Write, class Place>
bool EmitVectoriserBitmap(RasterState& state, const RasterImage& image, Write&& write,
                          Place&& place) {
  const int width = image.Width();
  const int height = image.Height();
  const auto header =
      VectoriserBitmapHeader(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!write(header.data(), header.size())) return Fail(state, "File write error", "Error");
  if (image.bitmap.size() < image.info->biSizeImage) {
    return Fail(state, "Nicht genügend Speicher fuer Bitmap-Operation", "Fehler");
  }
  const uint32_t rowBytes = VectoriserRowBytes(static_cast<uint32_t>(width));
  std::vector<uint8_t> row;
  try {
    row.assign(rowBytes, 0);
  } catch (const std::bad_alloc&) {
    return Fail(state, "Not enough memory", "Vectorize error");
  }
  // Only the bytes that hold pixels: the rest of the file row stays 0.
  const size_t spreadBytes =
      std::min<size_t>(static_cast<size_t>(PackedBytesFor(width)), rowBytes / 2);
  if (state.frontEnd) state.frontEnd->OpenPrepareWait();
  for (int i = 0; i < height && !state.rasterCancelRequested; ++i) {
    const std::span<const uint8_t> pixels(image.Row(height - 1 - i), spreadBytes);
    if (uint8_t* direct = place()) {
      SpreadBits(pixels, direct);
    } else if (SpreadBits(pixels, row.data()); !write(row.data(), rowBytes)) {
      if (state.frontEnd) state.frontEnd->ClosePrepareWait();
      return Fail(state, "File write error", "Error");
    }
    state.progressFraction = static_cast<double>(i) / (static_cast<double>(height) + 1.0);
    PumpPendingMessages(state);
  }
  if (state.frontEnd) state.frontEnd->ClosePrepareWait();
  return !state.rasterCancelRequested;
}

}  // namespace

bool WriteVectoriserBitmap(RasterState& state, const RasterImage& image, const std::string& path) {
  if (!StartVectoriserBitmap(state, image)) return false;
  OutputFile file;
  if (!file.Open(path)) return Fail(state, "File open error", "Error");
  auto write = [&](const uint8_t* data, size_t size) { return file.WriteAll(data, size); };
  // A cancelled preparation leaves no half-written bitmap behind.
  if (!EmitVectoriserBitmap(state, image, write, [] { return nullptr; })) return false;
  if (!file.Commit()) return Fail(state, "File write error", "Error");
  return true;
}

VectoriserBitmapMemory::~VectoriserBitmapMemory() { Release(); }

void VectoriserBitmapMemory::Release() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

bool VectoriserBitmapMemory::Allocate(size_t size) {
  Release();
  if (size == 0) return true;
  // Populated at once: cheaper than a fault for every page the rows fill.
  // Small pages on purpose: asking for huge ones makes the kernel compact
  // memory first wherever it is fragmented, which on a busy machine cost a
  // 484-Mpx run up to 0.3 s more than it saved.
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (map == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(map);
  size_ = size;
  return true;
}

bool WriteVectoriserBitmapToMemory(RasterState& state, const RasterImage& image,
                                   VectoriserBitmapMemory& memory) {
  if (!StartVectoriserBitmap(state, image)) return false;
  const size_t rowBytes = VectoriserRowBytes(static_cast<uint32_t>(image.Width()));
  const size_t size = kVectoriserBitmapHeaderSize + rowBytes * static_cast<size_t>(image.Height());
  if (!memory.Allocate(size))
    return Fail(state, "Nicht genügend Speicher fuer Bitmap-Operation", "Fehler");
  // The rows are spread where they belong; the memory's zeros are their padding.
  uint8_t* at = memory.bytes().data();
  auto write = [&](const uint8_t* data, size_t n) {
    std::memcpy(at, data, n);
    at += n;
    return true;
  };
  auto place = [&] {
    uint8_t* row = at;
    at += rowBytes;
    return row;
  };
  return EmitVectoriserBitmap(state, image, write, place);
}

// Code 3 covers failed opens and all trouble with the output, 255 failed reads of the dat file.
DatConversionResult DatToVectoriserBitmap(const std::string& datPath, const std::string& bmpPath) {
  const auto openError = [&] {
    return DatConversionResult{
        3, Format("\n !! Error:  Kann dat-File %s nicht nach bmp2-File %s kopieren!", datPath,
                  bmpPath)};
  };
  const auto readError = [&] {
    return DatConversionResult{255, Format("\n Leseprobleme bei File %s\n", datPath)};
  };
  InputFile dat;
  OutputFile bmp;
  if (!dat.Open(datPath) || !bmp.Open(bmpPath)) return openError();
  std::array<uint8_t, kDatHeaderSize> raw{};
  if (!dat.ReadExactly(raw.data(), raw.size())) return readError();
  const DatHeader h = ParseDatHeader(raw);
  // Row buffers sized from the header, so no width overruns them.
  const uint32_t datRow = DatBytesPerRow(h.width);
  const uint32_t rowBytes = VectoriserRowBytes(h.width);
  const auto header =
      Header(h.width, h.height, DpiToPpmBatch(h.xDpi), DpiToPpmBatch(h.yDpi), kBatchColours);
  if (!bmp.WriteAll(header.data(), header.size())) return openError();
  std::vector<uint8_t> in(datRow);
  // A padded dat row can spread wider than the bitmap row; the buffer takes the larger size, and
  // only rowBytes of it are written.
  std::vector<uint8_t> out(std::max<size_t>(rowBytes, 2 * datRow), 0);
  // The test precedes the decrement, so the unsigned counter runs 2, 1, 0 for three rows and an
  // empty image skips the loop.
  for (uint32_t r = h.height; r-- > 0;) {
    if (!dat.Seek(DatRowOffset(h.width, r)) || !dat.ReadExactly(in.data(), datRow)) {
      return readError();
    }
    SpreadBits(in, out.data());
    std::fill(out.begin() + 2 * datRow, out.end(), 0);
    if (!bmp.WriteAll(out.data(), rowBytes)) return openError();
  }
  if (!bmp.Commit()) return openError();
  return {};
}

}  // namespace pixtra::raster
