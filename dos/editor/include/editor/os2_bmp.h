#pragma once
// The BMP files of PXT: monochrome bitmaps with the OS/2 1.x header (12
// bytes, 16-bit sizes, three-byte colours) or the OS/2 2.x header (64 bytes,
// four-byte colours), besides the Windows 3.0 header of the raster codecs.
// Same contract as the codecs of raster_codecs.h; the byte layouts are in
// the README.

#include <span>
#include <string>

#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::editor {

// Any of the three headers (Windows headers go to the raster codec).
bool ReadAnyBmpFile(raster::RasterState& state, const std::string& path, raster::RasterDesc& desc);

bool WriteOs2v1BmpFile(raster::RasterState& state, std::span<const uint8_t> bits,
                       const raster::RasterDesc& desc, const std::string& path);
bool WriteOs2v2BmpFile(raster::RasterState& state, std::span<const uint8_t> bits,
                       const raster::RasterDesc& desc, const std::string& path);

}  // namespace pixtra::editor
