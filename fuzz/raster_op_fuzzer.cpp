// The filter companion's reading of a DAT file and the raster operation on
// its rows, checked against the one-lookup-per-pixel row loop: any
// difference between the fast loop and the reference aborts.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter/filter_run.h"
#include "raster/dat_file.h"
#include "raster/raster_operation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < pixtra::raster::kDatHeaderSize) {
    std::vector<uint8_t> bytes(data, data + size);
    std::string message;
    if (pixtra::filter::FilterDatBytes(1, bytes, "fuzz.dat", message)) std::abort();
    return 0;
  }
  const pixtra::raster::DatHeader header =
      pixtra::raster::ParseDatHeader(std::span<const uint8_t, pixtra::raster::kDatHeaderSize>(
          data, pixtra::raster::kDatHeaderSize));
  // Keep each run small; the thinning may take many passes.
  if (uint64_t{header.width} * header.height > 64 * 1024) return 0;
  const int op = 1 + data[14] % 9;
  std::vector<uint8_t> fast(data, data + size);
  std::string message;
  const bool ok = pixtra::filter::FilterDatBytes(op, fast, "fuzz.dat", message);
  const bool complete = size >= pixtra::raster::DatRowOffset(header.width, header.height);
  if (ok != complete) std::abort();
  if (!ok) return 0;

  std::vector<uint8_t> reference(data, data + size);
  pixtra::raster::RasterState state;
  pixtra::raster::RasterOpOptions options;
  options.loop = pixtra::raster::RowLoop::kPerPixel;
  const std::size_t bytesPerRow = pixtra::raster::DatBytesPerRow(header.width);
  if (!pixtra::raster::RunRasterOperation(
          op,
          pixtra::raster::RasterRows{reference.data() + pixtra::raster::kDatHeaderSize,
                                     header.width, header.height, bytesPerRow},
          state, options)) {
    std::abort();
  }
  if (fast != reference) std::abort();
  return 0;
}
