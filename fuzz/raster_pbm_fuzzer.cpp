// Fuzz target: the pbm reader on arbitrary bytes.

#include "raster_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pixtra::fuzz::FuzzReader(pixtra::raster::ReadPbmFile, data, size);
}
