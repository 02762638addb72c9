// The codec libraries loaded at first use, each by the soname the build
// found.

#include "jpeg_library.h"
#include "platform/system_library.h"
#include "raster/png_library.h"
#include "tiff_library.h"

namespace pixtra::raster {

PIXTRA_DEFINE_SYSTEM_LIBRARY(PngLibrary, Png, PIXTRA_PNG_SONAME, PIXTRA_PNG_FUNCTIONS)

namespace import {

PIXTRA_DEFINE_SYSTEM_LIBRARY(JpegLibrary, Jpeg, PIXTRA_JPEG_SONAME, PIXTRA_JPEG_FUNCTIONS)
PIXTRA_DEFINE_SYSTEM_LIBRARY(TiffLibrary, Tiff, PIXTRA_TIFF_SONAME, PIXTRA_TIFF_FUNCTIONS)

}  // namespace import
}  // namespace pixtra::raster
