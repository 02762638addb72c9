#pragma once
// Test fixtures for the engine: 2-bit input bitmaps written from ASCII art, read
// back as ASCII art, and a tracing mode run over such a bitmap.
//
// Art characters: '*' or '#' ink (0), '-' or '.' background (1), '2' and '3' marks.
// Rows are separated by '\n'; short rows are padded with background.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "vectoriser/engine_state.h"
#include "vectoriser/raster_row_source.h"
#include "vectoriser/trace_run.h"
#include "vectoriser/tracing_modes.h"
#include "vectoriser/vaf_reader.h"

namespace pixtra::vectoriser::testing {

inline std::filesystem::path TempDir() {
  return std::filesystem::temp_directory_path() / ("pixtra-vec-" + std::to_string(::getpid()));
}

// Removes this process's temp directory when the test program ends.
class TempDirCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(TempDir(), ec);
  }
};
inline ::testing::Environment* const kTempDirCleanup =
    ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

// A fresh path in the temp directory, unique to this process and name.
inline std::filesystem::path TempPath(const std::string& name) {
  auto dir = TempDir();
  std::filesystem::create_directories(dir);
  return dir / name;
}

inline std::vector<std::string> ArtRows(const std::string& art) {
  std::vector<std::string> rows;
  std::string row;
  for (char c : art) {
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

inline int ArtPixel(char c) {
  switch (c) {
    case '*':
    case '#':
    case '0':
      return 0;
    case '2':
      return 2;
    case '3':
      return 3;
    default:
      return 1;
  }
}

// Bytes of a bottom-up 2-bit BMP with a 40-byte header and four palette entries.
inline std::vector<uint8_t> TraceBitmapBytes(int width, int height,
                                             const std::vector<std::vector<int>>& pixels,
                                             int32_t xppm = 11811, int32_t yppm = 11811) {
  const uint32_t rowBytes = ((uint32_t(width) * 2 + 7) / 8 + 3) / 4 * 4;
  const uint32_t offset = 14 + 40 + 16;
  const uint32_t imageSize = rowBytes * uint32_t(height);
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  b.push_back('B');
  b.push_back('M');
  u32(offset + imageSize);
  u32(0);
  u32(offset);
  u32(40);
  u32(uint32_t(width));
  u32(uint32_t(height));
  u16(1);
  u16(2);
  u32(0);
  u32(imageSize);
  u32(uint32_t(xppm));
  u32(uint32_t(yppm));
  u32(4);
  u32(0);
  for (uint32_t c : {0x000000u, 0xffffffu, 0x0000ffu, 0x00ff00u}) u32(c);
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const std::vector<int>& row = pixels[size_t(height - 1 - fileRow)];
    std::vector<uint8_t> bytes(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
      int v = x < int(row.size()) ? row[size_t(x)] : 1;
      bytes[size_t(x / 4)] |= uint8_t((v & 3) << ((3 - x % 4) * 2));
    }
    // Padding pixels of the last used byte are background, as the preparation writes them.
    for (int x = width; x < (width + 3) / 4 * 4; ++x) {
      bytes[size_t(x / 4)] |= uint8_t(1 << ((3 - x % 4) * 2));
    }
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  return b;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes `art` as a 2-bit input bitmap at `path`.
inline void WriteTraceBitmap(const std::filesystem::path& path, const std::string& art,
                             int32_t xppm = 11811, int32_t yppm = 11811) {
  std::vector<std::string> rows = ArtRows(art);
  int width = 0;
  for (const auto& r : rows) width = std::max(width, int(r.size()));
  std::vector<std::vector<int>> pixels;
  for (const auto& r : rows) {
    std::vector<int> row;
    for (char c : r) row.push_back(ArtPixel(c));
    pixels.push_back(row);
  }
  WriteBytes(path, TraceBitmapBytes(width, int(rows.size()), pixels, xppm, yppm));
}

// The pixels of an input bitmap as art: '*' 0, '-' 1, '2', '3'; "" when it cannot be opened.
inline std::string ReadTraceBitmapArt(const std::filesystem::path& path) {
  RasterRowSource source;
  if (source.Open(path, kRowCacheBudget, nullptr) != 0) return "";
  std::string art;
  for (int y = 0; y <= source.lastRow(); ++y) {
    for (int x = 0; x <= source.lastColumn(); ++x) art += "*-23"[source.PixelAt(y, x)];
    art += '\n';
  }
  return art;
}

struct ModeRun {
  VafDocument vaf;       // the finished file as read back
  RunCounters counters;  // the writer's counters after the run
  std::string image;     // the pixel marks the run left (as art)
};

// Runs the mode that options.opt_dtp_vek selects over `art` through the shared frame
// (no options file, no log) and reads the finished VAF file back.
inline ModeRun TraceArt(const std::string& art, const VectoriserOptions& options = {},
                        const VectorizeSettings& settings = {}, const ShellState& shell = {}) {
  const auto bmp = TempPath("mode-run.bmp");
  const auto vafPath = TempPath("mode-run.vaf");
  WriteTraceBitmap(bmp, art);
  EngineState engine;
  engine.options = options;
  SilentFrontEnd frontEnd;
  ModeRun result;
  {
    RasterRowSource image;
    if (image.Open(bmp, engine.rowCacheBudget, &frontEnd) != 0) return result;
    if (!engine.vaf.Open(vafPath)) return result;
    TraceRun run(engine, image, frontEnd, settings, shell);
    ScanImage(run);
    engine.vaf.Close();
    image.Close(true);
  }
  result.counters = engine.vaf.counters();
  result.vaf = ReadVafFile(vafPath).document;
  result.image = ReadTraceBitmapArt(bmp);
  return result;
}

}  // namespace pixtra::vectoriser::testing
