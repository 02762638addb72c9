// PNG (1-bit grey, pHYs in pixels per metre) and CCITT Group 4 TIFF writers,
// and the save dispatcher that adds them to the suite's.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "decoded_image.h"
#include "platform/safe_file.h"
#include "raster/png_library.h"
#include "raster/raster_file.h"
#include "tiff_library.h"

namespace pixtra::raster {

using import::Tiff;

namespace {

// Saves a monochrome image as PNG or CCITT Group 4 TIFF, and passes other requests on to the
// suite's own writers. The save dispatcher picks a writer by requested format and extension, and a
// shared runner resets the cancel flag and message, opens the wait display, calls the writer and
// shows a failure in a message box. Both writers take the picture row by row through the same
// packing step and look at the cancel flag before each row. The PNG is built in memory and written
// in one go, while the TIFF goes to a replacement file that is committed only when complete.
constexpr const char* kSaveCaption = "Fehler beim Bild speichern";

// Row y of the bits packed to ceil(width / 8) bytes, the bits right of the
// width white (bit value 1).
void PackedRow(std::span<const uint8_t> bits, const RasterDesc& desc, int y, uint8_t* out) {
  const size_t n = PackedBytesFor(desc.width);
  std::memcpy(out, bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, n);
  // At width 10 a row has 2 bytes and 10 % 8 is 2, so 0xFF >> 2 = 0x3F sets the low six bits of
  // the last byte and leaves the two real pixels alone.
  if (desc.width % 8) out[n - 1] |= static_cast<uint8_t>(0xFF >> (desc.width % 8));
}

struct PngSink {
  std::vector<uint8_t> bytes;
};

// Called by libpng with each piece of encoded output, which is appended to the sink. A C++
// exception must not travel through libpng's C frames, so running out of memory becomes a libpng
// error.
void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* sink = static_cast<PngSink*>(Png().png_get_io_ptr(png));
  try {
    sink->bytes.insert(sink->bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    Png().png_error(png, "out of memory");
  }
}

void PngFlush(png_structp) {}

// libpng requires that an error handler never returns. The jump lands at the setjmp in EncodePng,
// and libpng's own text is dropped.
void PngError(png_structp png, png_const_charp) { Png().png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Encodes the rows; false on a libpng error or a cancel (*cancelled set).
bool EncodePng(png_structp png, png_infop info, RasterState& state, std::span<const uint8_t> bits,
               const RasterDesc& desc, uint8_t* row, bool* cancelled) {
  // Reached a second time, with a nonzero value, after a libpng error. The jump runs no
  // destructors, so the row buffer and the sink belong to the caller and nothing that owns memory
  // may be created below.
  if (setjmp(PIXTRA_PNG_JMPBUF(png))) return false;
  Png().png_set_IHDR(png, info, static_cast<png_uint_32>(desc.width),
                     static_cast<png_uint_32>(desc.height), 1, PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The values are cast to unsigned, so an unset or negative resolution leaves the chunk out
  // instead of turning into a huge number.
  if (desc.xResolution > 0 && desc.yResolution > 0) {
    Png().png_set_pHYs(png, info, static_cast<png_uint_32>(desc.xResolution),
                       static_cast<png_uint_32>(desc.yResolution), PNG_RESOLUTION_METER);
  }
  Png().png_write_info(png, info);
  for (int y = 0; y < desc.height; ++y) {
    // Checked before each row only: a request that comes after the last check no longer stops the
    // save.
    if (state.rasterCancelRequested) {
      *cancelled = true;
      return false;
    }
    ReportProgress(state, y, desc.height);
    PackedRow(bits, desc, y, row);
    // One-bit grey in PNG has 0 as black and 1 as white, as the packed row does, so the bits go
    // out without inversion.
    Png().png_write_row(png, row);
  }
  Png().png_write_end(png, info);
  return true;
}

int TiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* message = static_cast<std::string*>(user);
  // The first error is kept, since later ones are often only its consequences.
  if (message->empty()) *message = import::FormatV(format, args);
  // A nonzero result tells libtiff that the message is dealt with, so its global handler does not
  // print it as well.
  return 1;
}

int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool RunExportWriter(RasterState& state, const RasterImage& image, const std::string& path,
                     RasterWriteFn write) {
  state.rasterCancelRequested = false;
  state.lastRasterMessage.clear();
  if (!image.HasImage()) {
    state.lastRasterMessage = "Keine Rasterdaten vorhanden";
  } else {
    RasterDesc desc = DescFromImage(image);
    state.operationText = "Bilddaten speichern";
    state.progressFraction = 0.0;
    if (state.frontEnd) state.frontEnd->OpenInOutWait();
    const bool ok = write(state, image.bitmap, desc, path);
    if (state.frontEnd) state.frontEnd->CloseInOutWait();
    // A cancelled save returns without a message box, because the user already knows. The wait
    // display is closed before any box appears.
    if (ok || state.rasterCancelRequested) return ok;
  }
  if (state.frontEnd) state.frontEnd->ShowMessage(state.lastRasterMessage, kSaveCaption);
  return false;
}

bool HasPngExtension(const std::string& path) {
  const std::string_view ext = PathExtension(path);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of non-ASCII names can give.
  return ext.size() == 3 && std::tolower(static_cast<unsigned char>(ext[0])) == 'p' &&
         std::tolower(static_cast<unsigned char>(ext[1])) == 'n' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'g';
}

}  // namespace

bool WritePngFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  // Must come before any other libpng call, as the function table is usable only if the library
  // loaded.
  if (!Png().error.empty()) {
    state.lastRasterMessage = "Fehler beim Schreiben der PNG-Bilddaten (" + Png().error + ")";
    return false;
  }
  png_structp png =
      Png().png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? Png().png_create_info_struct(png) : nullptr;
  // Releases the libpng structures on every return below, including when only the first of the two
  // was created.
  struct Cleanup {
    png_structp& png;
    png_infop& info;
    ~Cleanup() {
      if (png) Png().png_destroy_write_struct(&png, info ? &info : nullptr);
    }
  } cleanup{png, info};
  if (!info) {
    state.lastRasterMessage = "Nicht genügend Speicher für Bitmap-Operation";
    return false;
  }
  PngSink sink;
  Png().png_set_write_fn(png, &sink, PngWrite, PngFlush);
  std::vector<uint8_t> row(PackedBytesFor(desc.width) + 1);
  bool cancelled = false;
  if (!EncodePng(png, info, state, bits, desc, row.data(), &cancelled)) {
    if (!cancelled) state.lastRasterMessage = "Fehler beim Schreiben der PNG-Bilddaten";
    return false;
  }
  // The target is touched only now, so a failed or cancelled encoding leaves an existing file as
  // it was.
  if (!import::WriteFileAtomically(path, sink.bytes)) {
    state.lastRasterMessage = "Kann PNG File nicht zum Schreiben öffnen";
    return false;
  }
  return true;
}

bool WriteG4TiffFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                     const std::string& path) {
  if (!Tiff().error.empty()) {
    state.lastRasterMessage = "Fehler beim Schreiben der TIF-Bilddaten (" + Tiff().error + ")";
    return false;
  }
  // libtiff seeks back while writing: a device or pipe gets the finished file.
  platform::ReplacementFile out;
  std::FILE* file =
      out.Open(path, platform::ReplacementFile::Access::kRandomAccess) ? out.File() : nullptr;
  // libtiff closes the descriptor it gets; the file keeps its own.
  const int fd = file ? ::dup(fileno(file)) : -1;
  if (fd < 0) {
    state.lastRasterMessage = "Kann TIF File nicht zum Schreiben öfffnen";
    return false;
  }
  const std::string temp = out.WritePath().string();
  // Must outlive the TIFF handle, since the error handler writes into it up to TIFFClose.
  std::string message;
  TIFFOpenOptions* opts = Tiff().TIFFOpenOptionsAlloc();
  Tiff().TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffError, &message);
  Tiff().TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarning, nullptr);
  TIFF* tif = Tiff().TIFFFdOpenExt(fd, temp.c_str(), "w", opts);
  Tiff().TIFFOpenOptionsFree(opts);
  bool ok = tif != nullptr;
  bool cancelled = false;
  if (ok) {
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(desc.width));
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(desc.height));
    Tiff().TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    Tiff().TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    Tiff().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    Tiff().TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    Tiff().TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole page is one strip. The minimum of 1 is there because libtiff rejects zero rows per
    // strip.
    Tiff().TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(std::max(1, desc.height)));
    // Pixels per centimetre are the exact value of pixels per metre.
    Tiff().TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    // For example, 11811 pixels per metre become 118.11 per centimetre, about 300 dpi.
    Tiff().TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(desc.xResolution / 100.0));
    Tiff().TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(desc.yResolution / 100.0));
    std::vector<uint8_t> row(PackedBytesFor(desc.width) + 1);
    for (int y = 0; ok && y < desc.height; ++y) {
      if (state.rasterCancelRequested) {
        cancelled = true;
        ok = false;
        break;
      }
      ReportProgress(state, y, desc.height);
      PackedRow(bits, desc, y, row.data());
      // Group 4 files say white is zero: bit value 1 is ink.
      for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
      ok = Tiff().TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    // TIFFClose returns no result, so the flush is what brings a late write error to light.
    if (ok) ok = Tiff().TIFFFlush(tif) == 1;
    Tiff().TIFFClose(tif);  // also closes fd
  } else {
    ::close(fd);
  }
  // Commit is skipped after an error or cancel, so the unfinished file does not take the target's
  // place.
  ok = ok && out.Commit();
  if (!ok) {
    if (!cancelled) {
      state.lastRasterMessage = "Fehler beim Schreiben der TIF-Bilddaten";
      if (!message.empty()) state.lastRasterMessage += " (" + message + ")";
    }
  }
  return ok;
}

bool SaveExportImage(RasterState& state, const RasterImage& image, const std::string& path,
                     SaveFormat format) {
  // An explicit request for G4 wins over the name, so even a path ending in .png gets TIFF data.
  if (format == SaveFormat::kTiffG4) return RunExportWriter(state, image, path, WriteG4TiffFile);
  if (HasPngExtension(path)) return RunExportWriter(state, image, path, WritePngFile);
  return SaveImageFile(state, image, path);
}

}  // namespace pixtra::raster
