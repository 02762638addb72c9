// Centre-line mode over arbitrary small drawings: the tracer, the path rules,
// curve recognition and both fitters must end on any ink pattern, and the
// finished file must hold as many records as its counts say.
//
// Input: byte 0 width - 1 (up to 64), byte 1 option flags, byte 2 smoothing
// and packing, then the pixels row by row, one bit each (1 = ink), at most
// 64 rows.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "raster/vectoriser_bitmap.h"
#include "vectoriser/engine_state.h"
#include "vectoriser/trace_run.h"
#include "vectoriser/tracing_modes.h"
#include "vectoriser/vaf_reader.h"

namespace {

using namespace pixtra::vectoriser;

constexpr int kMaxSide = 64;

std::vector<uint8_t> InputBitmap(int width, int height, const uint8_t* bits, size_t bitCount) {
  const auto header = pixtra::raster::VectoriserBitmapHeader(uint32_t(width), uint32_t(height));
  const uint32_t rowBytes = pixtra::raster::VectoriserRowBytes(uint32_t(width));
  std::vector<uint8_t> bytes(header.begin(), header.end());
  std::vector<uint8_t> packed(size_t(width + 7) / 8);
  std::vector<uint8_t> row(std::max<size_t>(rowBytes, 2 * packed.size()), 0x55);
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const int y = height - 1 - fileRow;
    std::fill(packed.begin(), packed.end(), 0xff);
    for (int x = 0; x < width; ++x) {
      const size_t bit = size_t(y) * size_t(width) + size_t(x);
      if (bit < bitCount && (bits[bit / 8] >> (7 - bit % 8)) & 1) {
        packed[size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
      }
    }
    pixtra::raster::SpreadBits(packed, row.data());
    bytes.insert(bytes.end(), row.begin(), row.begin() + rowBytes);
  }
  return bytes;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int width = 1 + data[0] % kMaxSide;
  const uint8_t flags = data[1];
  const uint8_t extra = data[2];
  const uint8_t* bits = data + 3;
  const size_t bitCount = (size - 3) * 8;
  const int height = int(std::min<size_t>(kMaxSide, std::max<size_t>(1, bitCount / size_t(width))));

  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pixtra-fuzz-cad-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto bmp = dir / "trace.bmp";
  const auto vafPath = dir / "trace.vaf";
  // Fresh files rather than truncated ones: replacing a file's contents in
  // place makes some file systems write it out at once, which is slow.
  std::filesystem::remove(bmp, ec);
  std::filesystem::remove(vafPath, ec);
  if (!WriteFile(bmp, InputBitmap(width, height, bits, bitCount))) return 0;

  EngineState engine;
  VectoriserOptions& o = engine.options;
  o.conicon = flags & 1;
  o.conicbuild = flags & 2;
  o.opt_onlybeziers = flags & 4;
  o.opt_critical = !(flags & 8);
  o.opt_pullonline = !(flags & 16);
  o.opt_longssslong = !(flags & 32);
  o.opt_bigsmallbig = !(flags & 64);
  o.opt_rule7smooth = !(flags & 128);
  o.smoothangle = extra & 1;
  pixtra::vectoriser::ShellValues shell;
  shell.packSegments = (extra >> 1) & 1;
  SilentFrontEnd frontEnd;
  {
    RasterRowSource image;
    if (image.Open(bmp, engine.rowCacheBudget, &frontEnd) != 0) return 0;
    if (!engine.vaf.Open(vafPath)) return 0;
    TraceRun run(engine, image, frontEnd, shell);
    ScanImage(run);
    engine.vaf.Close();
    image.Close(false);
  }
  const VafReadResult read = ReadVafFile(vafPath);
  if (!read.ok) std::abort();
  const VafDocument& doc = read.document;
  for (uint8_t key : kVafCountKeys) {
    if (doc.CountFor(key) != doc.RecordsOf(key)) std::abort();
  }
  if (doc.RecordsOf(kVafObjectBegin) != doc.RecordsOf(kVafObjectEnd)) std::abort();
  return 0;
}
