#pragma once
// Checks every reader makes before it allocates an image.

#include <cstdint>
#include <optional>
#include <string>

#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

inline constexpr const char* kNoMemoryToLoad = "Nicht genügend Speicher zum Laden des Bildes";

// Width and height from a file header must lie in 0..kMaxImageSide.
// Negative values: "Falsche Bildgröße im <format>-File"; larger ones: the
// image is too large for the program. Sets the message and returns false.
bool CheckImageSize(RasterState& state, int64_t width, int64_t height, const char* format);

// The file must be able to hold the rows it announces. minBytesPerRow is a
// lower bound of the file bytes one row needs (for run-length codes the
// decoded length divided by the longest run). Unknown lengths pass.
bool FileCanHold(std::optional<uint64_t> remaining, int height, uint64_t minBytesPerRow);

// Copies the first n bytes of an image row and sets the bits right of the
// width to white, so written files do not depend on them.
void CopyRowWhitePadded(const uint8_t* src, uint8_t* dest, size_t n, int width);

// Allocates desc.imageSize zero bytes into desc.bits; false on no memory.
bool AllocateBits(RasterDesc& desc);

}  // namespace pixtra::raster
