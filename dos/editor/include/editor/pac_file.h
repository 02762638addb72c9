#pragma once
// "Gepackt" (*.PAC), PXT's own packed image file: a 16-byte header, then
// each row of ⌈width / 8⌉ bytes (bit 7 leftmost, 1 white) PackBits-coded on
// its own. Same contract as the codecs of raster_codecs.h; the byte layout
// is in the README.

#include <span>
#include <string>

#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::editor {

bool ReadPacFile(raster::RasterState& state, const std::string& path, raster::RasterDesc& desc);
bool WritePacFile(raster::RasterState& state, std::span<const uint8_t> bits,
                  const raster::RasterDesc& desc, const std::string& path);

}  // namespace pixtra::editor
