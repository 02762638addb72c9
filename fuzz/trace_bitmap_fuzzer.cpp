// The input bitmap's header checks and row cache over arbitrary files: open with
// a small budget so the window moves, then touch every row and write marks back.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "vectoriser/raster_row_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("pixtra-fuzz-bitmap-" + std::to_string(::getpid()) + ".bmp");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  pixtra::vectoriser::RasterRowSource source;
  if (source.Open(path, 4096, nullptr) == 0) {
    const int rows = source.height();
    const int columns = source.width();
    // Bounded work per input: a few columns of every row, bottom to top and back.
    for (int y = rows - 1; y >= -1; y -= 7) {
      for (int x = -1; x <= columns; x += 1 + columns / 5) {
        if (source.IsFree(y, x)) source.SetPixel(y, x, 2);
        (void)source.NextFree(y, x);
      }
    }
    (void)source.PixelAt(rows / 2, columns / 2);
    source.Close(true);
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
