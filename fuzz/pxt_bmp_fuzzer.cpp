// Fuzz target: the editor's BMP reader (OS/2 1.x and 2.x headers, Windows
// headers handed on to the raster codec) on arbitrary bytes.

#include "editor/os2_bmp.h"
#include "raster_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pixtra::fuzz::FuzzReader(pixtra::editor::ReadAnyBmpFile, data, size);
}
