// PNG through libpng, from memory. A bilevel file (1-bit grey, or a palette
// of two colours) goes straight into the suite's layout; everything else is
// expanded to 8 bits and laid over white paper as luminance.
//
// libpng reports errors by longjmp: the functions between setjmp and the
// library calls hold only plain values, so nothing with a destructor is
// skipped.

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "decoded_image.h"
#include "raster/png_library.h"

namespace pixtra::raster::import {

namespace {

constexpr const char* kBadData = "Fehler beim Einlesen der PNG-Bilddaten";

struct PngSource {
  std::span<const uint8_t> data;
  size_t position = 0;
  DecodeRun* run = nullptr;
};

void ReadData(png_structp png, png_bytep out, size_t length) {
  auto* src = static_cast<PngSource*>(Png().png_get_io_ptr(png));
  if (length > src->data.size() - src->position) Png().png_error(png, "unexpected end of file");
  std::memcpy(out, src->data.data() + src->position, length);
  src->position += length;
}

void OnError(png_structp png, png_const_charp message) {
  auto* run = static_cast<DecodeRun*>(Png().png_get_error_ptr(png));
  run->LibraryError(message);
  Png().png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  static_cast<DecodeRun*>(Png().png_get_error_ptr(png))->Warn(std::string("libpng: ") + message);
}

struct Header {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  bool bilevel = false;
  bool invertIndex = false;  // palette of two colours with index 0 the lighter
  int channels = 1;          // after the transformations
};

// Converts one row of `channels` 8-bit samples to grey over white.
void GreyRow(const uint8_t* src, int channels, uint32_t width, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, src += channels) {
    switch (channels) {
      case 1:
        out[x] = src[0];
        break;
      case 2:
        out[x] = OverWhite(src[0], src[1]);
        break;
      case 3:
        out[x] = Luminance(src[0], src[1], src[2]);
        break;
      default:
        out[x] = OverWhite(Luminance(src[0], src[1], src[2]), src[3]);
        break;
    }
  }
}

void InspectHeader(png_structp png, png_infop info, Header& h) {
  Png().png_get_IHDR(png, info, &h.width, &h.height, &h.bitDepth, &h.colourType, &h.interlace,
                     nullptr, nullptr);
  const bool transparent = Png().png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (h.interlace == PNG_INTERLACE_NONE && h.bitDepth == 1 && !transparent) {
    if (h.colourType == PNG_COLOR_TYPE_GRAY) {
      h.bilevel = true;
    } else if (h.colourType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp palette = nullptr;
      int entries = 0;
      Png().png_get_PLTE(png, info, &palette, &entries);
      if (entries >= 1) {
        const png_color c0 = palette[0];
        const png_color c1 = entries >= 2 ? palette[1] : palette[0];
        h.bilevel = true;
        h.invertIndex = Luminance(c0.red, c0.green, c0.blue) > Luminance(c1.red, c1.green, c1.blue);
      }
    }
  }
}

void SetUpTransforms(png_structp png, png_infop info, Header& h) {
  if (h.bilevel) {
    Png().png_read_update_info(png, info);
    return;
  }
  Png().png_set_expand(png);
  Png().png_set_strip_16(png);
  if (h.interlace != PNG_INTERLACE_NONE) Png().png_set_interlace_handling(png);
  Png().png_read_update_info(png, info);
  h.channels = Png().png_get_channels(png, info);
}

// Reads the header; true when it was read.
bool ReadHeader(png_structp png, png_infop info, Header& h, DecodedImage& out) {
  if (setjmp(PIXTRA_PNG_JMPBUF(png))) return false;
  Png().png_read_info(png, info);
  InspectHeader(png, info, h);
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (Png().png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x > 0 &&
      y > 0 && x <= INT32_MAX && y <= INT32_MAX) {
    out.xPpm = static_cast<int32_t>(x);
    out.yPpm = static_cast<int32_t>(y);
  }
  SetUpTransforms(png, info, h);
  return true;
}

// Reads the rows of a file without interlacing, one at a time.
bool ReadRows(png_structp png, const Header& h, uint8_t* line, DecodeRun& run, DecodedImage& out) {
  if (setjmp(PIXTRA_PNG_JMPBUF(png))) return false;
  for (png_uint_32 y = 0; y < h.height; ++y) {
    if (run.RowStart(static_cast<int>(y), static_cast<int>(h.height))) return true;
    Png().png_read_row(png, line, nullptr);
    if (h.bilevel) {
      uint8_t* row = out.desc.bits.data() + static_cast<size_t>(y) * out.desc.bytesPerRow;
      const size_t n = (h.width + 7) / 8;
      for (size_t k = 0; k < n; ++k) {
        row[k] = h.invertIndex ? static_cast<uint8_t>(~line[k]) : line[k];
      }
    } else {
      GreyRow(line, h.channels, h.width, out.GreyRow(static_cast<int>(y)));
    }
  }
  return true;
}

// An interlaced file needs the whole picture: its passes fill rows in turn.
bool ReadInterlaced(png_structp png, png_bytepp rows) {
  if (setjmp(PIXTRA_PNG_JMPBUF(png))) return false;
  Png().png_read_image(png, rows);
  return true;
}

}  // namespace

bool DecodePng(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out) {
  if (!Png().error.empty()) {
    run.Fail(Png().error);
    return false;
  }
  png_structp png = Png().png_create_read_struct(PNG_LIBPNG_VER_STRING, &run, OnError, OnWarning);
  if (!png) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  png_infop info = Png().png_create_info_struct(png);
  struct Cleanup {
    png_structp& png;
    png_infop& info;
    ~Cleanup() { Png().png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  } cleanup{png, info};
  if (!info) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  // Text and other ancillary chunks: a bounded amount only.
  Png().png_set_chunk_malloc_max(png, 8u << 20);
  PngSource source{data, 0, &run};
  Png().png_set_read_fn(png, &source, ReadData);
  Header h;
  if (!ReadHeader(png, info, h, out)) {
    run.Fail(kBadData);
    return false;
  }
  if (!run.CheckSize(h.width, h.height, !h.bilevel, "PNG")) return false;
  const int w = static_cast<int>(h.width), height = static_cast<int>(h.height);
  if (!(h.bilevel ? AllocateBilevel(out, w, height) : AllocateGrey(out, w, height))) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  const size_t rowBytes = Png().png_get_rowbytes(png, info);
  if (h.interlace == PNG_INTERLACE_NONE) {
    std::vector<uint8_t> line(rowBytes);
    if (ReadRows(png, h, line.data(), run, out)) return true;
    run.Fail(kBadData);
    return false;
  }
  // The expanded picture is up to four times the grey one.
  if (static_cast<uint64_t>(rowBytes) * h.height > 4 * run.options().maxGreyBytes) {
    run.Fail(kTooLarge);
    return false;
  }
  // Not zero-filled: libpng writes every byte, and untouched pages cost nothing.
  std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[rowBytes * h.height]);
  if (!whole) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  std::vector<png_bytep> rows(h.height);
  for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = whole.get() + y * rowBytes;
  if (!ReadInterlaced(png, rows.data())) {
    run.Fail(kBadData);
    return false;
  }
  for (png_uint_32 y = 0; y < h.height; ++y) {
    GreyRow(rows[y], h.channels, h.width, out.GreyRow(static_cast<int>(y)));
  }
  return true;
}

}  // namespace pixtra::raster::import
