// libpng (and zlib below it) are loaded by the first run that reads or
// writes a PNG file, not at every program's start. Png() holds libpng's
// functions under their own names.
#pragma once

#include <png.h>

#include <csetjmp>
#include <string>

#include "platform/system_library.h"

namespace pixtra::raster {

#define PIXTRA_PNG_FUNCTIONS(X) \
  X(png_create_info_struct)     \
  X(png_create_read_struct)     \
  X(png_create_write_struct)    \
  X(png_destroy_read_struct)    \
  X(png_destroy_write_struct)   \
  X(png_error)                  \
  X(png_get_IHDR)               \
  X(png_get_PLTE)               \
  X(png_get_channels)           \
  X(png_get_error_ptr)          \
  X(png_get_io_ptr)             \
  X(png_get_pHYs)               \
  X(png_get_rowbytes)           \
  X(png_get_valid)              \
  X(png_init_io)                \
  X(png_longjmp)                \
  X(png_read_image)             \
  X(png_read_info)              \
  X(png_read_row)               \
  X(png_read_update_info)       \
  X(png_set_IHDR)               \
  X(png_set_chunk_malloc_max)   \
  X(png_set_expand)             \
  X(png_set_interlace_handling) \
  X(png_set_longjmp_fn)         \
  X(png_set_pHYs)               \
  X(png_set_read_fn)            \
  X(png_set_strip_16)           \
  X(png_set_write_fn)           \
  X(png_write_end)              \
  X(png_write_info)             \
  X(png_write_row)

PIXTRA_SYSTEM_LIBRARY_TABLE(PngLibrary, PIXTRA_PNG_FUNCTIONS);

// Loaded on the first call; error says why it could not be.
const PngLibrary& Png();

// png_jmpbuf through the loaded library.
#define PIXTRA_PNG_JMPBUF(png) \
  (*::pixtra::raster::Png().png_set_longjmp_fn((png), longjmp, sizeof(jmp_buf)))

}  // namespace pixtra::raster
