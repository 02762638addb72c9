// libtiff and the codecs it brings (webp, zstd, lzma, Lerc, jbig, deflate)
// are loaded by the first run that reads or writes a TIFF file, not at every
// program's start. Tiff() holds libtiff's functions under their own names.
#pragma once

#include <tiffio.h>

#include <string>

#include "platform/system_library.h"

namespace pixtra::raster::import {

#define PIXTRA_TIFF_FUNCTIONS(X)          \
  X(TIFFClientOpenExt)                    \
  X(TIFFClose)                            \
  X(TIFFFdOpenExt)                        \
  X(TIFFFlush)                            \
  X(TIFFGetField)                         \
  X(TIFFGetFieldDefaulted)                \
  X(TIFFIsTiled)                          \
  X(TIFFNumberOfDirectories)              \
  X(TIFFOpenOptionsAlloc)                 \
  X(TIFFOpenOptionsFree)                  \
  X(TIFFOpenOptionsSetErrorHandlerExtR)   \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc)  \
  X(TIFFOpenOptionsSetWarningHandlerExtR) \
  X(TIFFRGBAImageBegin)                   \
  X(TIFFRGBAImageEnd)                     \
  X(TIFFRGBAImageGet)                     \
  X(TIFFRGBAImageOK)                      \
  X(TIFFReadScanline)                     \
  X(TIFFReadTile)                         \
  X(TIFFScanlineSize)                     \
  X(TIFFSetDirectory)                     \
  X(TIFFSetField)                         \
  X(TIFFTileRowSize)                      \
  X(TIFFTileSize)                         \
  X(TIFFWriteScanline)

PIXTRA_SYSTEM_LIBRARY_TABLE(TiffLibrary, PIXTRA_TIFF_FUNCTIONS);

// Loaded on the first call; error says why it could not be.
const TiffLibrary& Tiff();

}  // namespace pixtra::raster::import
