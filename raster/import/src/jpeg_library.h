// libjpeg is loaded by the first run that reads a JPEG file, not at every
// program's start. Jpeg() holds its functions under their own names.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include <string>

namespace pixtra::raster::import {

#define PIXTRA_JPEG_FUNCTIONS \
  X(jpeg_CreateDecompress)    \
  X(jpeg_abort_decompress)    \
  X(jpeg_destroy_decompress)  \
  X(jpeg_finish_decompress)   \
  X(jpeg_mem_src)             \
  X(jpeg_read_header)         \
  X(jpeg_read_scanlines)      \
  X(jpeg_start_decompress)    \
  X(jpeg_std_error)

struct JpegLibrary {
#define X(name) decltype(&::name) name = nullptr;
  PIXTRA_JPEG_FUNCTIONS
#undef X
  std::string error;  // why the library is not usable; empty when it is
};

// Loaded on the first call; error says why it could not be.
const JpegLibrary& Jpeg();

}  // namespace pixtra::raster::import
