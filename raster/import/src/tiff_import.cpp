// TIFF through libtiff, from memory: bilevel and 8-bit grey pages row by row
// (strips or tiles), every other kind through libtiff's RGBA conversion in
// bands of rows. Errors and warnings of libtiff come to the run, not stderr.

#include <algorithm>
#include <cstring>
#include <memory>

#include "decoded_image.h"
#include "tiff_library.h"

namespace pixtra::raster::import {

namespace {

constexpr const char* kBadData = "Fehler beim Einlesen der TIFF-Bilddaten";
// The largest single block libtiff may allocate (strip, tile, band buffers).
constexpr tmsize_t kMaxTiffAlloc = tmsize_t{256} << 20;
// Rows converted at once on the RGBA path.
constexpr uint32_t kBandRows = 64;

// A view of the file's bytes, which belong to the caller of DecodeTiff, and libtiff's place in
// them. A seek may leave position past the end; ReadProc then gives 0 bytes.
struct MemoryTiff {
  std::span<const uint8_t> data;
  toff_t position = 0;
};

// Gives what is left when that is less than asked: at position 90 of 100 bytes, a request for 20
// copies 10 and returns 10.
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size) {
  auto* m = static_cast<MemoryTiff*>(h);
  if (size < 0 || m->position >= m->data.size()) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(size), m->data.size() - m->position);
  std::memcpy(buffer, m->data.data() + m->position, n);
  m->position += n;
  return static_cast<tmsize_t>(n);
}

// libtiff wants a full set of callbacks; the file is opened for reading only.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<MemoryTiff*>(h);
  // A whence other than SEEK_CUR and SEEK_END counts from the start.
  toff_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->data.size() : 0;
  // Offsets come from the file; a wrap-around is refused rather than followed.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  m->position = base + offset;
  return m->position;
}

// Nothing to release here, as MemoryTiff does not own the bytes.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryTiff*>(h)->data.size(); }

// user is the DecodeRun that DecodeTiff registers with the open options. The nonzero result tells
// libtiff that the message is dealt with, so its global handler is not called as well.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* run = static_cast<DecodeRun*>(user);
  std::string text = FormatV(format, args);
  if (module && *module) text = std::string(module) + ": " + text;
  run->LibraryError(text);
  return 1;
}

// Warnings about what libtiff mends or skips by itself (the private tag 253
// and the missing StripByteCounts of the suite's own TIFF files, say) say
// nothing a user could act on; the others are passed on.
bool Harmless(const std::string& text) {
  return text.find("Unknown field with tag") != std::string::npos ||
         text.find("missing required \"StripByteCounts\"") != std::string::npos;
}

// A dropped warning returns 1 too, or libtiff would go on to its global handler.
int OnWarning(TIFF*, void* user, const char* module, const char* format, va_list args) {
  std::string text = FormatV(format, args);
  if (Harmless(text)) return 1;
  if (module && *module) text = std::string(module) + ": " + text;
  static_cast<DecodeRun*>(user)->Warn(text);
  return 1;
}

// Lets unique_ptr close the file on the early returns of DecodeTiff. The call goes through Tiff()
// because libtiff is loaded at run time.
struct TiffCloser {
  void operator()(TIFF* t) const { Tiff().TIFFClose(t); }
};

// Tag values by which DecodeTiff picks a reader and StoreRow decides how to copy.
struct Page {
  uint32_t width = 0, height = 0;
  uint16_t bitsPerSample = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  bool tiled = false;
};

// Resolution by its unit; a file without ResolutionUnit is one of the suite's
// older files, which store pixels per centimetre.
void ReadResolution(TIFF* tif, DecodedImage& out) {
  // TIFFGetField is variadic and writes through untyped pointers, so these variables must have the
  // very types libtiff stores: float for the resolutions, uint16_t for the unit.
  float x = 0, y = 0;
  uint16_t unit = 0;
  const bool hasX = Tiff().TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1 && x > 0;
  const bool hasY = Tiff().TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) == 1 && y > 0;
  const bool hasUnit = Tiff().TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) == 1;
  // One axis alone serves for both; with neither, the resolution in out stays as it was.
  if (!hasX && !hasY) return;
  if (!hasX) x = y;
  if (!hasY) y = x;
  if (hasUnit && unit == RESUNIT_INCH) {
    out.xPpm = PpmFromDpi(x);
    out.yPpm = PpmFromDpi(y);
  } else if (!hasUnit || unit == RESUNIT_CENTIMETER) {
    out.xPpm = PpmFromPerCm(x);
    out.yPpm = PpmFromPerCm(y);
  }
  // RESUNIT_NONE gives an aspect ratio only: no resolution.
}

// Copies one decoded row (bilevel: packed bits, 1 white unless minIsWhite;
// grey: bytes) into the output row y.
void StoreRow(const Page& p, const uint8_t* src, int y, DecodedImage& out) {
  // In the output the high value is white, so min-is-white samples are complemented: grey 0
  // becomes 255, the packed byte 0x0F becomes 0xF0. Padding bits after the last pixel are flipped
  // along with the rest.
  const bool invert = p.photometric == PHOTOMETRIC_MINISWHITE;
  if (out.bilevel) {
    uint8_t* row = out.desc.bits.data() + static_cast<size_t>(y) * out.desc.bytesPerRow;
    const size_t n = (p.width + 7) / 8;
    for (size_t k = 0; k < n; ++k) row[k] = invert ? static_cast<uint8_t>(~src[k]) : src[k];
  } else {
    uint8_t* row = out.GreyRow(y);
    for (uint32_t x = 0; x < p.width; ++x) row[x] = invert ? static_cast<uint8_t>(~src[x]) : src[x];
  }
}

// When RowStart returns true the loop ends with true as well, so DecodeTiff takes the stop as
// success and not as bad data; the rows not reached keep what the allocation left in them.
bool ReadStrips(TIFF* tif, const Page& p, DecodeRun& run, DecodedImage& out) {
  const tmsize_t size = Tiff().TIFFScanlineSize(tif);
  if (size <= 0) return false;
  std::vector<uint8_t> line(static_cast<size_t>(size));
  for (uint32_t y = 0; y < p.height; ++y) {
    if (run.RowStart(static_cast<int>(y), static_cast<int>(p.height))) return true;
    if (Tiff().TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
    StoreRow(p, line.data(), static_cast<int>(y), out);
  }
  return true;
}

// Gathers one row of tiles in band, th picture rows high, then hands its rows to StoreRow from the
// top, so that RowStart sees y rise by one as in ReadStrips.
bool ReadTiles(TIFF* tif, const Page& p, DecodeRun& run, DecodedImage& out) {
  uint32_t tw = 0, th = 0;
  Tiff().TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
  Tiff().TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
  const tmsize_t tileSize = Tiff().TIFFTileSize(tif);
  const tmsize_t tileRow = Tiff().TIFFTileRowSize(tif);
  if (tw == 0 || th == 0 || tileSize <= 0 || tileRow <= 0) return false;
  const size_t bandRow = p.bitsPerSample == 1 ? (p.width + 7) / 8 : p.width;
  const size_t tileBytesWide = p.bitsPerSample == 1 ? tw / 8 : tw;
  // Bilevel tiles are copied as whole bytes, which works only if every tile starts on a byte
  // boundary.
  if (p.bitsPerSample == 1 && tw % 8 != 0) return false;
  std::vector<uint8_t> tile(static_cast<size_t>(tileSize)), band;
  try {
    band.assign(bandRow * th, 0);
  } catch (const std::bad_alloc&) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  for (uint32_t ty = 0; ty < p.height; ty += th) {
    for (uint32_t tx = 0; tx < p.width; tx += tw) {
      if (Tiff().TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return false;
      const size_t start = p.bitsPerSample == 1 ? tx / 8 : tx;
      // The last tile may reach past the right edge, so only the part inside the row is copied.
      // With 1000 bilevel pixels and tiles 256 wide, bandRow is 125 and tileBytesWide 32; at tx
      // 768, start is 96 and n is min(32, 29) = 29.
      const size_t n = std::min(tileBytesWide, bandRow - start);
      for (uint32_t r = 0; r < th; ++r) {
        std::memcpy(&band[r * bandRow + start], &tile[r * static_cast<size_t>(tileRow)], n);
      }
    }
    // The last tiles may hang over the bottom edge in the same way: of 1000 rows in tiles of 256,
    // the band at ty 768 supplies 232.
    for (uint32_t r = 0; r < th && ty + r < p.height; ++r) {
      const uint32_t y = ty + r;
      if (run.RowStart(static_cast<int>(y), static_cast<int>(p.height))) return true;
      StoreRow(p, &band[r * bandRow], static_cast<int>(y), out);
    }
  }
  return true;
}

// Every other kind: libtiff converts to premultiplied RGBA, top row first.
bool ReadRgba(TIFF* tif, const Page& p, DecodeRun& run, DecodedImage& out) {
  char message[1024] = "";
  if (!Tiff().TIFFRGBAImageOK(tif, message)) {
    run.LibraryError(message);
    run.Fail("Diese TIFF-Art wird nicht unterstützt");
    return false;
  }
  TIFFRGBAImage img;
  // The 0 asks libtiff to carry on after a read error in a strip or tile, so a damaged page can
  // still give a picture.
  if (!Tiff().TIFFRGBAImageBegin(&img, tif, 0, message)) {
    run.LibraryError(message);
    run.Fail(kBadData);
    return false;
  }
  // Has to follow TIFFRGBAImageBegin, which presets a bottom-left origin; without it the rows
  // would come bottom first.
  img.req_orientation = ORIENTATION_TOPLEFT;
  std::vector<uint32_t> band(static_cast<size_t>(p.width) * kBandRows);
  // From here on the loop is left by break, not return, so that TIFFRGBAImageEnd frees what Begin
  // set up. A stop by RowStart leaves ok true.
  bool ok = true;
  // The buffer stays at 64 rows whatever the height: a page of 150 rows is read at y 0, 64 and
  // 128, the last time with 22 rows. RowStart is asked once per band, not per row.
  for (uint32_t y = 0; ok && y < p.height; y += kBandRows) {
    if (run.RowStart(static_cast<int>(y), static_cast<int>(p.height))) break;
    const uint32_t rows = std::min(kBandRows, p.height - y);
    // Only the place in the page moves on; band itself is filled from its beginning each time.
    img.row_offset = static_cast<int>(y);
    img.col_offset = 0;
    if (!Tiff().TIFFRGBAImageGet(&img, band.data(), p.width, rows)) {
      ok = false;
      break;
    }
    for (uint32_t r = 0; r < rows; ++r) {
      uint8_t* row = out.GreyRow(static_cast<int>(y + r));
      const uint32_t* src = &band[static_cast<size_t>(r) * p.width];
      for (uint32_t x = 0; x < p.width; ++x) {
        const uint32_t v = src[x];
        // With alpha 128 a red of 100 becomes 100 + 127 = 227, and an opaque pixel keeps its
        // colour. The min is for samples larger than their alpha, whose sum would pass 255.
        const unsigned a = TIFFGetA(v);
        // Premultiplied: the paper shows through by 255 - alpha.
        row[x] =
            Luminance(std::min(255u, TIFFGetR(v) + 255 - a), std::min(255u, TIFFGetG(v) + 255 - a),
                      std::min(255u, TIFFGetB(v) + 255 - a));
      }
    }
  }
  Tiff().TIFFRGBAImageEnd(&img);
  return ok;
}

}  // namespace

bool DecodeTiff(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out) {
  // Has to come before any other use of Tiff(): when error is set, function pointers may be null.
  if (!Tiff().error.empty()) {
    run.Fail(Tiff().error);
    return false;
  }
  // Declared before tif and so destroyed after it; libtiff keeps the pointer to memory until
  // TIFFClose.
  MemoryTiff memory{data, 0};
  TIFFOpenOptions* opts = Tiff().TIFFOpenOptionsAlloc();
  Tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxTiffAlloc);
  Tiff().TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &run);
  Tiff().TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &run);
  // "m": no memory mapping, reads go through ReadProc.
  std::unique_ptr<TIFF, TiffCloser> tif(Tiff().TIFFClientOpenExt("TIFF", "rm", &memory, ReadProc,
                                                                 WriteProc, SeekProc, CloseProc,
                                                                 SizeProc, nullptr, nullptr, opts));
  // libtiff takes over the settings while opening, so the options can be freed whether or not that
  // succeeded.
  Tiff().TIFFOpenOptionsFree(opts);
  if (!tif) {
    run.Fail("Anfang des TIFF - Files fehlerhaft");
    return false;
  }
  const tdir_t pages = Tiff().TIFFNumberOfDirectories(tif.get());
  // A count of 0 is raised to 1, so page 1 passes the range test below.
  out.pages = std::max<int>(1, pages);
  const int page = run.options().page;
  if (page < 1 || page > out.pages) {
    run.Fail(NoSuchPage(page, out.pages));
    return false;
  }
  // Opening has already read the first directory. Pages count from 1 and directories from 0, so
  // page 3 is directory 2.
  if (page > 1 && !Tiff().TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page - 1))) {
    run.Fail(kBadData);
    return false;
  }
  Page p;
  TIFF* t = tif.get();
  if (!Tiff().TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width) ||
      !Tiff().TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height)) {
    run.Fail("Fehlende Angaben im TIFF-File");
    return false;
  }
  Tiff().TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
  Tiff().TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
  Tiff().TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &p.planar);
  Tiff().TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &p.orientation);
  // This tag has no default to fall back on, so a missing one is judged by the samples: three or
  // more mean RGB, fewer mean min-is-white.
  if (!Tiff().TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &p.photometric)) {
    p.photometric = p.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  }
  p.tiled = Tiff().TIFFIsTiled(t);
  ReadResolution(t, out);

  // StoreRow can only take rows of one sample per pixel, stored from the top left. A palette page,
  // 4-bit grey or a 1-bit page with another orientation goes through ReadRgba instead and comes
  // out as 8-bit grey.
  const bool plain =
      p.samples == 1 && p.planar == PLANARCONFIG_CONTIG && p.orientation == ORIENTATION_TOPLEFT &&
      (p.photometric == PHOTOMETRIC_MINISWHITE || p.photometric == PHOTOMETRIC_MINISBLACK);
  const bool bilevel = plain && p.bitsPerSample == 1;
  const bool grey8 = plain && p.bitsPerSample == 8;
  // Comes before any picture memory is requested; the third argument is true when AllocateGrey
  // will be used.
  if (!run.CheckSize(p.width, p.height, !bilevel, "TIFF")) return false;
  const bool allocated =
      bilevel ? AllocateBilevel(out, static_cast<int>(p.width), static_cast<int>(p.height))
              : AllocateGrey(out, static_cast<int>(p.width), static_cast<int>(p.height));
  if (!allocated) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  bool ok;
  if (bilevel || grey8) {
    ok = p.tiled ? ReadTiles(t, p, run, out) : ReadStrips(t, p, run, out);
  } else {
    ok = ReadRgba(t, p, run, out);
  }
  if (!ok) run.Fail(kBadData);
  return ok;
}

}  // namespace pixtra::raster::import
