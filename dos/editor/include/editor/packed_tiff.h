#pragma once
// "TIFF gepackt": a monochrome TIFF (Intel order, one strip) whose rows are
// PackBits-coded one by one; the raster codec's TIFF reader reads it back.
// Same contract as the writers of raster_codecs.h.

#include <span>
#include <string>
#include <vector>

#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::editor {

bool WritePackedTiffFile(raster::RasterState& state, std::span<const uint8_t> bits,
                         const raster::RasterDesc& desc, const std::string& path);

// One row in PackBits: runs of 2..128 equal bytes as 1 - n and the byte,
// other bytes as n - 1 and up to 128 bytes as they are.
void PackBitsRow(std::span<const uint8_t> row, std::vector<uint8_t>& out);

}  // namespace pixtra::editor
