#pragma once
// The current monochrome image and its two-colour bitmap header.
//
// Pixel layout of the bits: rows top first, each bytesPerRow bytes (always
// even, ((width + 15) / 16) × 2); bit 7 of a byte is the leftmost pixel; bit
// value 0 is black (ink), 1 is white. Bits right of the last pixel of a row
// carry no meaning. The bitmap is a plain owned buffer; a front end that
// needs a toolkit bitmap wraps it.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "raster/raster_desc.h"

namespace pixtra::raster {

struct RgbQuad {
  uint8_t blue = 0, green = 0, red = 0, reserved = 0;
  friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

// A BITMAPINFOHEADER with two colour entries: 48 bytes when encoded.
struct ImageInfo {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 1;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;  // bytesPerRow × height
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
  std::array<RgbQuad, 2> colours{RgbQuad{0, 0, 0, 0}, RgbQuad{255, 255, 255, 0}};

  friend bool operator==(const ImageInfo&, const ImageInfo&) = default;
};

inline constexpr size_t kImageInfoSize = 48;

// The info block of a width × height image at the given resolution.
ImageInfo MakeImageInfo(int width, int height, int32_t xPpm, int32_t yPpm);

// The 48 bytes of the info block, little-endian, as a DIB header.
std::array<uint8_t, kImageInfoSize> EncodeImageInfo(const ImageInfo& info);

std::ostream& operator<<(std::ostream& os, const ImageInfo& info);

// The one current image of the program. No image: imagePresent false, bitmap
// and info empty. Loading, pasting and host import replace it whole; cropping
// replaces bitmap and info sizes but not imagePresent; raster operations and
// the pixel editor change bitmap in place.
struct RasterImage {
  std::vector<uint8_t> bitmap;  // biSizeImage bytes in the layout above
  bool imagePresent = false;
  std::optional<ImageInfo> info;
  uint16_t bytesPerRow = 0;
  // Vector file made from this image by the last vectorisation; cleared by
  // every load, paste, crop and host import.
  std::optional<std::string> vectorFile;

  bool HasImage() const { return imagePresent && info.has_value(); }
  int Width() const { return info ? info->biWidth : 0; }
  int Height() const { return info ? info->biHeight : 0; }

  uint8_t* Row(int y) { return bitmap.data() + static_cast<size_t>(y) * bytesPerRow; }
  const uint8_t* Row(int y) const { return bitmap.data() + static_cast<size_t>(y) * bytesPerRow; }
  // Pixel access for tests and the pixel editor; (x, y) must lie inside.
  bool IsBlack(int x, int y) const { return !((Row(y)[x >> 3] >> (7 - (x & 7))) & 1); }
  void SetPixel(int x, int y, bool black);

  // Same presence, info, stride, vector file and pixels; the meaningless
  // bits right of each row are not compared.
  friend bool operator==(const RasterImage& a, const RasterImage& b);
};

// Replaces the image by the descriptor's bits (taken over, not copied):
// new info block with the descriptor's size and resolutions, bytes per row
// from the descriptor, vector file cleared.
void CreateImageFromDesc(RasterImage& image, RasterDesc&& desc);

// A new image of the given size, every pixel white (or black), replacing the
// old one as a paste does. Sizes must lie in 0..kMaxImageSide.
void CreateBlankImage(RasterImage& image, int width, int height, bool black = false,
                      int32_t xPpm = 11810, int32_t yPpm = 11810);

// Back to no image.
void ClearImage(RasterImage& image);

// A descriptor of the image for a writer: size and resolution, no bits.
RasterDesc DescFromImage(const RasterImage& image);

// Size in kByte shown in the status line: width × height / 4000.
int32_t ImageKByte(const RasterImage& image);

// "Größe der Zwischendateien (Bytes)": (width / 4) × height + 72.
int32_t IntermediateFileSize(const RasterImage& image);

// Resolutions in dots per inch, as the information dialog shows them.
int32_t ImageXDpi(const RasterImage& image);
int32_t ImageYDpi(const RasterImage& image);

std::ostream& operator<<(std::ostream& os, const RasterImage& image);

}  // namespace pixtra::raster
