// Fuzz target: the tiff reader on arbitrary bytes.

#include "raster_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pixtra::fuzz::FuzzReader(pixtra::raster::ReadTiffFile, data, size);
}
