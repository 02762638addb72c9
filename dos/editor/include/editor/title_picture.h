#pragma once
// The title picture file "PIXTRA.TIT": "PXTT", version 1, bytes per row
// (1..80), rows (16-bit little-endian, 1..480), then the rows run-length
// coded (a control byte n: 0..127 copies n + 1 bytes, 129..255 repeats the
// next byte 257 − n times, 128 is skipped). Rows go to the left of the
// 80-byte rows of the window view; bit 1 white.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixtra::editor {

// Draws the picture of `data` (n bytes) into the window view (38400 bytes).
// False, with the view untouched, when the data is no title picture.
bool DecodeTitlePicture(const uint8_t* data, size_t n, uint8_t* view);

// The file bytes of a picture of `rows` rows of `bytesPerRow` bytes.
std::vector<uint8_t> EncodeTitlePicture(const std::vector<uint8_t>& bits, int bytesPerRow,
                                        int rows);

// Our title artwork: 80 bytes × 348 rows (it fits every mode's screen).
std::vector<uint8_t> TitleArtwork();
inline constexpr int kTitleRows = 348;

}  // namespace pixtra::editor
