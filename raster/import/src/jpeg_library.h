// libjpeg is loaded by the first run that reads a JPEG file, not at every
// program's start. Jpeg() holds its functions under their own names.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include <string>

#include "platform/system_library.h"

namespace pixtra::raster::import {

#define PIXTRA_JPEG_FUNCTIONS(X) \
  X(jpeg_CreateDecompress)       \
  X(jpeg_abort_decompress)       \
  X(jpeg_destroy_decompress)     \
  X(jpeg_finish_decompress)      \
  X(jpeg_mem_src)                \
  X(jpeg_read_header)            \
  X(jpeg_read_scanlines)         \
  X(jpeg_start_decompress)       \
  X(jpeg_std_error)

PIXTRA_SYSTEM_LIBRARY_TABLE(JpegLibrary, PIXTRA_JPEG_FUNCTIONS);

// Loaded on the first call; error says why it could not be.
const JpegLibrary& Jpeg();

}  // namespace pixtra::raster::import
