/*
 * Loads libtiff with dlopen and looks up each listed function by name; the first failure is kept
 * in error, which callers must test before using the pointers.
 */
#include "tiff_library.h"

#include <dlfcn.h>

namespace pixtra::raster::import {

namespace {

TiffLibrary LoadTiff() {
  TiffLibrary lib;
  void* handle = ::dlopen(PIXTRA_TIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    lib.error = std::string(PIXTRA_TIFF_SONAME) + " nicht ladbar: " + ::dlerror();
    return lib;
  }
#define X(name)                                                            \
  lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, #name)); \
  if (!lib.name && lib.error.empty()) lib.error = #name " fehlt in " PIXTRA_TIFF_SONAME;
  PIXTRA_TIFF_FUNCTIONS
#undef X
  return lib;
}

}  // namespace

const TiffLibrary& Tiff() {
  // Initialised once, even when threads race; the library is never unloaded.
  static const TiffLibrary lib = LoadTiff();
  return lib;
}

}  // namespace pixtra::raster::import
