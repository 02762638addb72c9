// Fuzz target: the DAT readers on arbitrary bytes, the image reader and the
// batch driver's conversion into the vectoriser input bitmap.

#include <filesystem>

#include "raster/dat_file.h"
#include "raster/vectoriser_bitmap.h"
#include "raster_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pixtra::fuzz::FuzzReader(pixtra::raster::ReadDatFile, data, size);
  pixtra::fuzz::MemoryFile file(data, size);
  static const std::string out =
      (std::filesystem::temp_directory_path() / ("raster-dat-fuzz-" + std::to_string(getpid())))
          .string();
  const pixtra::raster::DatConversionResult r =
      pixtra::raster::DatToVectoriserBitmap(file.Path(), out);
  if (r.exitCode != 0 && r.exitCode != 3 && r.exitCode != 255) std::abort();
  std::remove(out.c_str());
  return 0;
}
