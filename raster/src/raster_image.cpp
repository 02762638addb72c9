/*
 * Turns 1-bit pixel rows into an in-memory image record and back into a descriptor, and prints,
 * compares and encodes both. A reader sizes a RasterDesc with SetDescSize and fills its bits;
 * CreateImageFromDesc then moves the bits into a RasterImage and builds the info block that later
 * calls take their size and resolution from. DescFromImage goes the other way for size and
 * resolution. A cleared bit is black and a set bit white, with the leftmost pixel in the top bit.
 */
#include "raster/raster_image.h"

#include <utility>

#include "platform/byte_order.h"
#include "raster/resolution.h"

namespace pixtra::raster {

using platform::StoreLe16;
using platform::StoreLe32;

// Leaves the resolution and the bits alone; callers set those themselves. The size is a 32-bit
// product, so width and height must already be small enough for it to fit.
void SetDescSize(RasterDesc& desc, int width, int height) {
  desc.width = width;
  desc.height = height;
  desc.bytesPerRow = BytesPerRowFor(width);
  desc.imageSize = static_cast<uint32_t>(desc.bytesPerRow) * static_cast<uint32_t>(height);
  desc.planes = 1;
  desc.bitsPerPixel = 1;
}

std::ostream& operator<<(std::ostream& os, const RasterDesc& d) {
  return os << "RasterDesc{" << d.width << "x" << d.height << ", bytesPerRow " << d.bytesPerRow
            << ", imageSize " << d.imageSize << ", bits " << d.bits.size() << " bytes, ppm "
            << d.xResolution << "/" << d.yResolution << "}";
}

// Uses the same size formula as SetDescSize, so the info block and a descriptor of equal
// dimensions agree on the byte count. Fields not set here keep their initialisers.
ImageInfo MakeImageInfo(int width, int height, int32_t xPpm, int32_t yPpm) {
  ImageInfo info;
  info.biWidth = width;
  info.biHeight = height;
  info.biSizeImage = static_cast<uint32_t>(BytesPerRowFor(width)) * static_cast<uint32_t>(height);
  info.biXPelsPerMeter = xPpm;
  info.biYPelsPerMeter = yPpm;
  return info;
}

// Stores field by field, so the bytes depend neither on the host's byte order nor on struct
// padding. The two colours follow the 40 header bytes, four bytes each: colour 1 starts at offset
// 44.
std::array<uint8_t, kImageInfoSize> EncodeImageInfo(const ImageInfo& info) {
  std::array<uint8_t, kImageInfoSize> b{};
  StoreLe32(&b[0], info.biSize);
  StoreLe32(&b[4], static_cast<uint32_t>(info.biWidth));
  StoreLe32(&b[8], static_cast<uint32_t>(info.biHeight));
  StoreLe16(&b[12], info.biPlanes);
  StoreLe16(&b[14], info.biBitCount);
  StoreLe32(&b[16], info.biCompression);
  StoreLe32(&b[20], info.biSizeImage);
  StoreLe32(&b[24], static_cast<uint32_t>(info.biXPelsPerMeter));
  StoreLe32(&b[28], static_cast<uint32_t>(info.biYPelsPerMeter));
  StoreLe32(&b[32], info.biClrUsed);
  StoreLe32(&b[36], info.biClrImportant);
  for (int i = 0; i < 2; ++i) {
    const RgbQuad& c = info.colours[i];
    b[40 + 4 * i] = c.blue;
    b[41 + 4 * i] = c.green;
    b[42 + 4 * i] = c.red;
    b[43 + 4 * i] = c.reserved;
  }
  return b;
}

std::ostream& operator<<(std::ostream& os, const ImageInfo& i) {
  return os << "ImageInfo{" << i.biWidth << "x" << i.biHeight << ", planes " << i.biPlanes
            << ", bits " << i.biBitCount << ", sizeImage " << i.biSizeImage << ", ppm "
            << i.biXPelsPerMeter << "/" << i.biYPelsPerMeter << "}";
}

// For x = 10 the byte index is 1 and the mask 0x20. Nothing checks the range, so x and y must lie
// inside the image.
void RasterImage::SetPixel(int x, int y, bool black) {
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  uint8_t& byte = Row(y)[x >> 3];
  byte = black ? static_cast<uint8_t>(byte & ~mask) : static_cast<uint8_t>(byte | mask);
}

// Compares visible pixels only: padding bits after the last column may differ between equal
// images.
bool operator==(const RasterImage& a, const RasterImage& b) {
  if (a.imagePresent != b.imagePresent || a.info != b.info || a.bytesPerRow != b.bytesPerRow ||
      a.vectorFile != b.vectorFile || a.bitmap.size() != b.bitmap.size()) {
    return false;
  }
  // Without an info block there is no width to tell pixels from padding, so the whole buffers
  // count.
  if (!a.info) return a.bitmap == b.bitmap;
  const int width = a.Width();
  const int full = width / 8;
  // Width 10 gives one full byte and 0xFF00 >> 2 = 0x3FC0, cut to 0xC0: the two top bits of the
  // second byte.
  const uint8_t tailMask = static_cast<uint8_t>(0xFF00 >> (width & 7));
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t* ra = a.Row(y);
    const uint8_t* rb = b.Row(y);
    for (int k = 0; k < full; ++k) {
      if (ra[k] != rb[k]) return false;
    }
    // The test of the width comes first because with a multiple of 8 the byte at index full can
    // lie past the row.
    if ((width & 7) && ((ra[full] ^ rb[full]) & tailMask)) return false;
  }
  return true;
}

// Takes over the pixel buffer without copying it. The row length and size come from the width and
// height again, not from the descriptor's own fields.
void CreateImageFromDesc(RasterImage& image, RasterDesc&& desc) {
  ClearImage(image);
  image.info = MakeImageInfo(desc.width, desc.height, desc.xResolution, desc.yResolution);
  desc.bits.resize(image.info->biSizeImage);  // readers fill it whole; this keeps Row() safe
  image.bitmap = std::move(desc.bits);
  // A moved-from vector has no guaranteed content; clearing it gives the caller a known empty one.
  desc.bits.clear();
  image.bytesPerRow = static_cast<uint16_t>(BytesPerRowFor(desc.width));
  image.imagePresent = true;
  image.vectorFile.reset();
}

void CreateBlankImage(RasterImage& image, int width, int height, bool black, int32_t xPpm,
                      int32_t yPpm) {
  RasterDesc desc;
  SetDescSize(desc, width, height);
  desc.xResolution = xPpm;
  desc.yResolution = yPpm;
  desc.bits.assign(desc.imageSize, black ? 0x00 : 0xFF);
  CreateImageFromDesc(image, std::move(desc));
}

void ClearImage(RasterImage& image) {
  image.bitmap.clear();
  // clear() alone keeps the capacity; this asks for the memory to be released as well.
  image.bitmap.shrink_to_fit();
  image.imagePresent = false;
  image.info.reset();
  image.bytesPerRow = 0;
  image.vectorFile.reset();
}

// The pixels are not copied: bits stays empty, and a writer gets them as a separate span. An image
// without an info block gives a default descriptor.
RasterDesc DescFromImage(const RasterImage& image) {
  RasterDesc desc;
  if (!image.info) return desc;
  // Width and height are the low 16 bits of the info block's values.
  SetDescSize(desc, static_cast<uint16_t>(image.info->biWidth),
              static_cast<uint16_t>(image.info->biHeight));
  // Replaces what SetDescSize computed with the image's own values, so the row step matches the
  // stored buffer.
  desc.bytesPerRow = image.bytesPerRow;
  desc.imageSize = image.info->biSizeImage;
  desc.xResolution = image.info->biXPelsPerMeter;
  desc.yResolution = image.info->biYPelsPerMeter;
  return desc;
}

// Multiplies in 64 bits before dividing: 2480 x 3508 gives 8699840 / 4000 = 2174. Fewer than 4000
// pixels give 0.
int32_t ImageKByte(const RasterImage& image) {
  return static_cast<int32_t>(static_cast<int64_t>(image.Width()) * image.Height() / 4000);
}

// The width is divided first and rounds down per row: 2480 x 3508 gives 620 * 3508 + 72 = 2175032.
int32_t IntermediateFileSize(const RasterImage& image) {
  return static_cast<int32_t>(static_cast<int64_t>(image.Width() / 4) * image.Height() + 72);
}

int32_t ImageXDpi(const RasterImage& image) {
  return image.info ? PpmToDpi(image.info->biXPelsPerMeter) : 0;
}
int32_t ImageYDpi(const RasterImage& image) {
  return image.info ? PpmToDpi(image.info->biYPelsPerMeter) : 0;
}

std::ostream& operator<<(std::ostream& os, const RasterImage& image) {
  if (!image.HasImage()) return os << "RasterImage{none}";
  os << "RasterImage{" << image.Width() << "x" << image.Height() << ", ppm "
     << image.info->biXPelsPerMeter << "/" << image.info->biYPelsPerMeter;
  // Only small images are drawn, and only if the buffer holds all the rows that IsBlack will read.
  if (image.Width() <= 80 && image.Height() <= 40 &&
      image.bitmap.size() >= image.info->biSizeImage) {
    os << "\n";
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) os << (image.IsBlack(x, y) ? '*' : '-');
      os << "\n";
    }
  }
  return os << "}";
}

}  // namespace pixtra::raster
