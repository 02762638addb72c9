// Fuzz target: the editor's PAC reader on arbitrary bytes.

#include "editor/pac_file.h"
#include "raster_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pixtra::fuzz::FuzzReader(pixtra::editor::ReadPacFile, data, size);
}
