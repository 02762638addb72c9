// GEM IMG, one plane: a header of big-endian words, then every row coded by
// itself in pattern, literal and solid runs. Bit value 1 is black, the
// opposite of memory, so every byte is inverted on the way in and out.

#include <algorithm>
#include <vector>

#include "codec_rows.h"
#include "codec_support.h"
#include "file_io.h"
#include "platform/byte_order.h"
#include "raster/byte_stream.h"
#include "raster/raster_codecs.h"
#include "raster/resolution.h"

namespace pixtra::raster {

using platform::LoadBe16;
using platform::StoreBe16;

namespace {

// The header words used here; a file may have more, which the reader skips by seeking.
constexpr size_t kHeaderWords = 8;
constexpr const char* kBadHeader = "Anfang des GEM IMG-Files fehlerhaft";
constexpr const char* kBadRows = "Fehler beim Einlesen der IMG-Bilddaten";
constexpr const char* kBadWrite = "Fehler beim Schreiben der IMG-Bilddaten";

// Turns the size of one pixel into pixels per metre, dropping the fraction: 85 gives 11764. The
// largest result, for size 1, is 1000000 and fits easily.
int32_t MicrometresToPpm(uint16_t micrometres) {
  if (micrometres == 0) return kDefaultPixelsPerMetre;  // no resolution to derive
  return static_cast<int32_t>(1000000.0 / micrometres);
}

// Write position within one memory row. It counts every byte a run yields, even those beyond the
// row, so the decoder can tell when the width is reached while nothing is stored outside the
// buffer.
class RowSink {
 public:
  RowSink(uint8_t* row, size_t rowBytes) : row_(row), rowBytes_(rowBytes) {}
  // Stores count copies of the byte (already in memory sense); those past the
  // memory row are dropped.
  void Fill(uint8_t b, uint64_t count) {
    if (k_ < rowBytes_) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(count, rowBytes_ - k_));
      std::fill_n(row_ + k_, n, b);
    }
    // Advances by the full count, not the clipped one: with 3 of 4 bytes filled, a run of 5 stores
    // one byte but moves Pixel() to 64.
    Advance(count);
  }
  void Put(uint8_t b) {
    if (k_ < rowBytes_) row_[k_] = b;
    Advance(1);
  }
  // Pixel position of the next byte.
  uint64_t Pixel() const { return produced_ * 8; }

 private:
  void Advance(uint64_t n) {
    produced_ += n;
    k_ = static_cast<size_t>(std::min<uint64_t>(produced_, rowBytes_));
  }
  uint8_t* row_;
  size_t rowBytes_;
  // Next index to store at; stays at rowBytes_ once the row is full, whereas produced_ keeps
  // growing.
  size_t k_ = 0;
  uint64_t produced_ = 0;
};

// Decodes one row. A scan-line repeat record (00 00 FF n) at the start of
// the row sets repeat to n: the row stands for n rows. Elsewhere a pattern
// run of count 0 yields nothing.
bool DecodeImgRow(ByteStream& in, RowSink& sink, int width, uint16_t patternLength,
                  std::vector<uint8_t>& pattern, int& repeat) {
  repeat = 1;
  // Runs yield whole bytes, so a width of 20 ends after three of them. A repeat record yields
  // none, and the loop goes on to the row's real data.
  while (sink.Pixel() < static_cast<uint64_t>(width)) {
    const int c = in.GetByte();
    if (c < 0) return false;
    if (c == 0x00) {
      const int n = in.GetByte();
      if (n < 0) return false;
      size_t have = 0;
      // A zero count at the start of a row is ambiguous, so one byte is read ahead. FF makes it a
      // repeat record; anything else is already the first pattern byte and is kept, leaving
      // patternLength - 1 to read.
      if (n == 0 && sink.Pixel() == 0 && patternLength > 0) {
        const int b = in.GetByte();
        if (b < 0) return false;
        if (b == 0xFF) {
          const int count = in.GetByte();
          if (count < 0) return false;
          // A stored count of 0 is taken as 1, since the row being decoded stands at least for
          // itself.
          repeat = std::max(1, count);
          continue;
        }
        pattern[0] = static_cast<uint8_t>(b);
        have = 1;
      }
      // The pattern is consumed even when n is 0; otherwise its bytes would be taken for the next
      // run codes.
      if (in.GetBytes(pattern.data() + have, patternLength - have) != patternLength - have) {
        return false;
      }
      if (patternLength == 1) {
        sink.Fill(static_cast<uint8_t>(~pattern[0]), static_cast<uint64_t>(n));
        continue;
      }
      // What a run yields past the row is dropped, so stop at the row's end.
      for (int r = 0; r < n && sink.Pixel() < static_cast<uint64_t>(width); ++r) {
        for (uint16_t i = 0; i < patternLength; ++i) sink.Put(static_cast<uint8_t>(~pattern[i]));
      }
    } else if (c == 0x80) {
      const int n = in.GetByte();
      if (n < 0) return false;
      for (int i = 0; i < n; ++i) {
        const int b = in.GetByte();
        if (b < 0) return false;
        sink.Put(static_cast<uint8_t>(~b));
      }
    } else {
      // The top bit selects black and the low seven bits give the length: 85 yields five black
      // bytes, 05 five white ones. 00 and 80 were handled above, so the count is 1 to 127.
      sink.Fill((c & 0x80) ? 0x00 : 0xFF, static_cast<uint64_t>(c & 0x7F));
    }
  }
  return true;
}

}  // namespace

// Validates the header before touching desc, then decodes row by row. Failures leave a message in
// state.lastRasterMessage and return false.
bool ReadImgFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  uint8_t raw[2 * kHeaderWords];
  if (!OpenWithHeader(state, path, file, raw, sizeof raw, "Kann IMG File nicht öffnen",
                      kBadHeader)) {
    return false;
  }
  uint16_t w[kHeaderWords];
  for (size_t i = 0; i < kHeaderWords; ++i) w[i] = LoadBe16(&raw[2 * i]);
  // A header shorter than its eight words would be read as pixel data.
  if (w[1] < kHeaderWords || !file.Seek(2u * w[1])) {
    state.lastRasterMessage = kBadHeader;
    return false;
  }
  if (w[2] != 1) {
    state.lastRasterMessage = "Nur monochrome IMG-Files unterstützt";
    return false;
  }
  if (!CheckImageSize(state, w[6], w[7], "GEM IMG")) return false;
  SetDescSize(desc, w[6], w[7]);
  // Every row takes at least one byte, and no run yields more than 255 bytes
  // per file byte.
  const uint64_t minRowBytes =
      desc.width ? std::max<uint64_t>(1, static_cast<uint64_t>(PackedBytesFor(desc.width)) / 255)
                 : 0;
  if (!FileCanHold(file.Remaining(), desc.height, minRowBytes)) {
    state.lastRasterMessage = kBadRows;
    return false;
  }
  desc.xResolution = MicrometresToPpm(w[4]);
  desc.yResolution = MicrometresToPpm(w[5]);
  if (!AllocateBits(desc)) {
    state.lastRasterMessage = "Nicht genügend Speicher zum Ladem des Bildes";
    return false;
  }
  ByteStream in;
  in.Begin(file.Get());
  // One scratch buffer for all rows, sized to the header's pattern length, which DecodeImgRow
  // relies on when it stores into it.
  std::vector<uint8_t> pattern(w[3]);
  const size_t rowBytes = static_cast<size_t>(desc.bytesPerRow);
  for (int y = 0; y < desc.height && !state.rasterCancelRequested;) {
    ReportProgress(state, y, desc.height);
    uint8_t* row = desc.bits.data() + static_cast<size_t>(y) * rowBytes;
    RowSink sink(row, rowBytes);
    int repeat = 1;
    if (!DecodeImgRow(in, sink, desc.width, w[3], pattern, repeat)) {
      // A broken row discards the rows already decoded too, so no partial image is left in desc.
      desc.bits.clear();
      state.lastRasterMessage = kBadRows;
      return false;
    }
    // Steps past the decoded row, then copies it for the rest of its repeats: a repeat of 3 at row
    // 10 fills rows 11 and 12 and leaves y at 13. The height check cuts off a repeat that runs
    // past the last row.
    for (++y; --repeat > 0 && y < desc.height && !state.rasterCancelRequested; ++y) {
      ReportProgress(state, y, desc.height);
      std::copy_n(row, rowBytes, desc.bits.data() + static_cast<size_t>(y) * rowBytes);
    }
  }
  return true;
}

// Codes each row greedily into solid, pattern and literal runs and never emits repeat records.
// Every early return leaves the output uncommitted, so its destructor removes the temporary file
// and the target survives.
bool WriteImgFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann IMG File nicht zum Schreiben öffnen";
    return false;
  }
  const auto micrometres = [](int32_t ppm) {
    if (ppm == 0) ppm = kDefaultPixelsPerMetre;
    return static_cast<uint16_t>(static_cast<int32_t>(1000000.0 / ppm));
  };
  // Same order as the reader's indices: the second word is the header length, the third the plane
  // count and the fourth the pattern length. A pattern length of 1 is what allows the three-byte
  // pattern runs below.
  const uint16_t words[kHeaderWords] = {1,
                                        8,
                                        1,
                                        1,
                                        micrometres(desc.xResolution),
                                        micrometres(desc.yResolution),
                                        static_cast<uint16_t>(desc.width),
                                        static_cast<uint16_t>(desc.height)};
  uint8_t h[2 * kHeaderWords];
  for (size_t i = 0; i < kHeaderWords; ++i) StoreBe16(&h[2 * i], words[i]);
  if (!file.WriteAll(h, sizeof h)) {
    state.lastRasterMessage = "Kann IMG-File-Informationen nicht schreiben";
    return false;
  }
  ByteStream out;
  out.Begin(file.Get());
  const size_t length = PackedBytesFor(desc.width);
  const int64_t width = desc.width;
  std::vector<uint8_t> row(length);
  bool ok = true;
  // PutByte comes first in the expression so that it runs even after a failure, while ok, once
  // false, stays false. The row loop then stops before the next row.
  const auto put = [&](uint8_t b) { ok = out.PutByte(b) >= 0 && ok; };
  for (int y = 0; y < desc.height && ok; ++y) {
    if (state.rasterCancelRequested) return false;
    ReportProgress(state, y, desc.height);
    CopyRowWhitePadded(bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, row.data(), length,
                       desc.width);
    for (size_t k = 0; k < length; ++k) row[k] = static_cast<uint8_t>(~row[k]);
    // k is the next byte to code; s and m are the start and length of the literal bytes collected
    // but not yet written.
    size_t k = 0, s = 0, m = 0;
    const auto putLiteral = [&] {
      if (m == 0) return;
      put(0x80);
      put(static_cast<uint8_t>(m));
      for (size_t i = s; i < s + m; ++i) put(row[i]);
      m = 0;
    };
    while (static_cast<int64_t>(8 * k) < width) {
      const uint8_t v = row[k];
      // Solid runs have seven bits for the length, pattern runs a whole byte. 300 bytes of 55
      // therefore become 00 FF 55 and 00 2D 55.
      const size_t maxRun = (v == 0x00 || v == 0xFF) ? 127 : 255;
      size_t r = 1;
      while (r < maxRun && k + r < length && static_cast<int64_t>(8 * (k + r)) < width &&
             row[k + r] == v) {
        ++r;
      }
      // A pattern run costs three bytes, so shorter repeats gain nothing and stay literal. For
      // example, 00 00 00 FF 12 is coded as 03, then 80 02 FF 12.
      if (r >= 3) {
        // Pending literals precede this run in the row, so they must be written before it.
        putLiteral();
        if (v == 0x00) {
          put(static_cast<uint8_t>(r));
        } else if (v == 0xFF) {
          put(static_cast<uint8_t>(0x80 | r));
        } else {
          // The count is at least 3 here, so this code cannot be mistaken for a repeat record,
          // which needs a zero count.
          put(0x00);
          put(static_cast<uint8_t>(r));
          put(v);
        }
        k += r;
        s = k;
      } else {
        // The literal count is one byte, so a full block is written out before another byte joins.
        if (m == 255) {
          putLiteral();
          s = k;
        }
        if (m == 0) s = k;
        ++m;
        ++k;
      }
    }
    // Literals never carry over into the next row, because the reader decodes each row by itself.
    putLiteral();
  }
  if (!ok) {
    state.lastRasterMessage = kBadWrite;
    return false;
  }
  // Flush comes first: bytes still held by the stream must reach the file before Commit closes and
  // renames it.
  if (!out.Flush() || !file.Commit()) {
    state.lastRasterMessage = kBadWrite;
    return false;
  }
  return true;
}

}  // namespace pixtra::raster
