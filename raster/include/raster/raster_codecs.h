#pragma once
// The raster file codecs behind LoadRasterFile and SaveRasterFile.
//
// A reader fills every field of the descriptor and its bits (zero-filled
// first, then row by row) and returns true; on failure it sets
// state.lastRasterMessage, keeps no bits and returns false. A writer writes
// the first desc.imageSize bytes of bits (in-memory layout) into a new file
// that replaces the target only when complete. Both report progress before
// each row and stop at rasterCancelRequested: a reader then succeeds with the
// rows read so far (the rest black); a writer discards its file and returns
// false with no message.

#include <span>
#include <string>
#include <string_view>

#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

using RasterReadFn = bool (*)(RasterState& state, const std::string& path, RasterDesc& desc);
using RasterWriteFn = bool (*)(RasterState& state, std::span<const uint8_t> bits,
                               const RasterDesc& desc, const std::string& path);

bool ReadBmpFile(RasterState& state, const std::string& path, RasterDesc& desc);
bool WriteBmpFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path);
bool ReadTiffFile(RasterState& state, const std::string& path, RasterDesc& desc);
bool WriteTiffFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                   const std::string& path);
bool ReadPcxFile(RasterState& state, const std::string& path, RasterDesc& desc);
bool WritePcxFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path);
bool ReadImgFile(RasterState& state, const std::string& path, RasterDesc& desc);
bool WriteImgFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path);
bool ReadPbmFile(RasterState& state, const std::string& path, RasterDesc& desc);
bool WritePbmFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path);
bool ReadRasFile(RasterState& state, const std::string& path, RasterDesc& desc);
bool WriteRasFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path);

struct RasterCodec {
  const char* extension;  // upper case, without the dot
  RasterReadFn read;
  RasterWriteFn write;
};

// The codecs in the order the dispatcher compares their extensions:
// BMP, IMG, GEM, PBM, RAS, TIF, PCX.
std::span<const RasterCodec> RasterCodecs();

// The text after the last "." of the path ("" without a dot).
std::string_view PathExtension(std::string_view path);

// The codec whose extension equals the path's, ignoring case; null if none.
const RasterCodec* FindRasterCodec(std::string_view path);

}  // namespace pixtra::raster
