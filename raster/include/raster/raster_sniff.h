#pragma once
// Telling a raster file's format by its first bytes, for inputs whose name
// says nothing (standard input, a PBM without extension, a misnamed scan).
// One table of signatures; a reader of a new format adds its row there.

#include <cstdint>
#include <span>
#include <string>

#include "raster/raster_codecs.h"
#include "raster/raster_image.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

// Bytes a signature may look at.
inline constexpr size_t kSniffBytes = 64;

struct RasterSignature {
  const char* name;                                // "BMP", "TIFF", ...
  bool (*matches)(std::span<const uint8_t> head);  // head: the first bytes, maybe fewer
  RasterReadFn read;
};

// The signatures in the order they are tried.
std::span<const RasterSignature> RasterSignatures();

// The signature the first bytes match; null for none.
const RasterSignature* SniffRasterBytes(std::span<const uint8_t> head);

// The signature of the file's first bytes; null when none matches or the file
// cannot be read.
const RasterSignature* SniffRasterFile(const std::string& path);

// Loads the file with the reader its content names; files no signature knows
// (the DAT files of the DOS programs, say) go by extension as LoadImageFile.
bool LoadImageFileByContent(RasterState& state, RasterImage& image, const std::string& path);

}  // namespace pixtra::raster
