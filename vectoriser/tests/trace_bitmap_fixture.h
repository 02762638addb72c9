#pragma once
// Test fixtures for the engine: 2-bit input bitmaps written from ASCII art, read
// back as ASCII art, and a tracing mode run over such a bitmap.
//
// Art characters: '*' or '#' ink (0), '-' or '.' background (1), '2' and '3' marks.
// Rows are separated by '\n'; short rows are padded with background.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport/ascii_rows.h"
#include "testsupport/file_bytes.h"
#include "trace_bitmap_bytes.h"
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

using testsupport::WriteBytes;

// Writes `art` as a 2-bit input bitmap at `path`.
inline void WriteTraceBitmap(const std::filesystem::path& path, const std::string& art,
                             int32_t xppm = 11811, int32_t yppm = 11811) {
  std::vector<std::string> rows = testsupport::AsciiRows(art);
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
                        const ShellValues& shell = {}) {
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
    TraceRun run(engine, image, frontEnd, shell);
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
