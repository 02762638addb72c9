// The codec libraries loaded at first use, each by the soname the build
// found.

#include "jpeg_library.h"
#include "platform/system_library.h"
#include "raster/png_library.h"
#include "tiff_library.h"

namespace pixtra::raster {

namespace {

template <class Library, class Bind>
Library Load(const char* soname, Bind bind) {
  Library lib;
  if (void* handle = platform::OpenSystemLibrary(soname, lib.error)) bind(handle, lib);
  return lib;
}

}  // namespace

const PngLibrary& Png() {
  static const PngLibrary lib = Load<PngLibrary>(PIXTRA_PNG_SONAME, [](void* h, PngLibrary& l) {
#define X(name) platform::BindSystemFunction(h, PIXTRA_PNG_SONAME, #name, l.name, l.error);
    PIXTRA_PNG_FUNCTIONS
#undef X
  });
  return lib;
}

namespace import {

const JpegLibrary& Jpeg() {
  static const JpegLibrary lib = Load<JpegLibrary>(PIXTRA_JPEG_SONAME, [](void* h, JpegLibrary& l) {
#define X(name) platform::BindSystemFunction(h, PIXTRA_JPEG_SONAME, #name, l.name, l.error);
    PIXTRA_JPEG_FUNCTIONS
#undef X
  });
  return lib;
}

const TiffLibrary& Tiff() {
  static const TiffLibrary lib = Load<TiffLibrary>(PIXTRA_TIFF_SONAME, [](void* h, TiffLibrary& l) {
#define X(name) platform::BindSystemFunction(h, PIXTRA_TIFF_SONAME, #name, l.name, l.error);
    PIXTRA_TIFF_FUNCTIONS
#undef X
  });
  return lib;
}

}  // namespace import
}  // namespace pixtra::raster
