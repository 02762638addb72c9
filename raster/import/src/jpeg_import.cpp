// JPEG through libjpeg(-turbo), from memory, decoded straight to grey (the
// luminance channel; CMYK files are converted here). A file that ends early
// is refused; libjpeg's other complaints become warnings.
//
// libjpeg reports errors by longjmp, so the functions between setjmp and the
// library calls hold only plain values.

#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>

#include "decoded_image.h"
#include "jpeg_library.h"

namespace pixtra::raster::import {

namespace {

constexpr const char* kBadData = "Fehler beim Einlesen der JPEG-Bilddaten";

// The handlers cast cinfo->err back to this struct, so base must stay the first member.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  DecodeRun* run;
  bool truncated;
};

std::string MessageOf(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  return text;
}

// libjpeg requires that error_exit does not return. The jump lands in the setjmp of ReadHeader or
// ReadRows, whichever is running, and that function then returns false.
[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  err->run->LibraryError(MessageOf(cinfo));
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // At the end of the data libjpeg only warns and goes on with a made-up end marker, so the flag
  // is what lets ReadRows refuse the file.
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
  err->run->Warn("libjpeg: " + MessageOf(cinfo));
}

struct Header {
  JDIMENSION width = 0, height = 0;
  bool cmyk = false;
  bool adobeInverted = false;
};

bool ReadHeader(jpeg_decompress_struct& cinfo, ErrorManager& err, Header& h, DecodedImage& out,
                long maxMemory) {
  if (setjmp(err.jump)) return false;
  cinfo.mem->max_memory_to_use = maxMemory;
  Jpeg().jpeg_read_header(&cinfo, TRUE);
  h.width = cinfo.image_width;
  h.height = cinfo.image_height;
  h.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  h.adobeInverted = cinfo.saw_Adobe_marker;
  // Must stand between jpeg_read_header, which sets a default here, and jpeg_start_decompress,
  // which acts on it. libjpeg turns YCCK into CMYK itself but offers no grey from either.
  cinfo.out_color_space = h.cmyk ? JCS_CMYK : JCS_GRAYSCALE;
  // Any other unit gives only the pixels' aspect ratio, so the resolution stays unset and Finish
  // falls back to its default.
  if (cinfo.X_density > 0 && cinfo.Y_density > 0) {
    if (cinfo.density_unit == 1) {
      out.xPpm = PpmFromDpi(cinfo.X_density);
      out.yPpm = PpmFromDpi(cinfo.Y_density);
    } else if (cinfo.density_unit == 2) {
      out.xPpm = PpmFromPerCm(cinfo.X_density);
      out.yPpm = PpmFromPerCm(cinfo.Y_density);
    }
  }
  return true;
}

bool ReadRows(jpeg_decompress_struct& cinfo, ErrorManager& err, const Header& h, uint8_t* line,
              DecodeRun& run, DecodedImage& out) {
  // Armed anew because the jump buffer filled in ReadHeader died when that function returned.
  if (setjmp(err.jump)) return false;
  Jpeg().jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    // A cancel counts as success: the rows read so far are kept. jpeg_finish_decompress would
    // raise an error with rows still unread, hence the abort.
    if (run.RowStart(y, static_cast<int>(h.height))) {
      Jpeg().jpeg_abort_decompress(&cinfo);
      return true;
    }
    JSAMPROW row = h.cmyk ? line : out.GreyRow(y);
    if (Jpeg().jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
    if (h.cmyk) {
      uint8_t* g = out.GreyRow(y);
      for (JDIMENSION x = 0; x < h.width; ++x) {
        unsigned c = line[4 * x], m = line[4 * x + 1], ye = line[4 * x + 2], k = line[4 * x + 3];
        // Adobe's files store the inks inverted: 255 means no ink.
        if (!h.adobeInverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        // Each ink is scaled by black to give red, green and blue: a stored c of 200 with k of 128
        // gives 200 * 128 / 255 = 100.
        g[x] = Luminance(c * k / 255, m * k / 255, ye * k / 255);
      }
    }
    if (err.truncated) return false;
  }
  Jpeg().jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out) {
  if (!Jpeg().error.empty()) {
    run.Fail(Jpeg().error);
    return false;
  }
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  // jpeg_std_error fills the whole table, so the two handlers are replaced after it, and all of
  // this comes before jpeg_CreateDecompress, which may already report errors.
  cinfo.err = Jpeg().jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  err.run = &run;
  Jpeg().jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
  // Declared after cinfo and err, so it runs before they go, on every return below.
  struct Cleanup {
    jpeg_decompress_struct& cinfo;
    ~Cleanup() { Jpeg().jpeg_destroy_decompress(&cinfo); }
  } cleanup{cinfo};
  Jpeg().jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  Header h;
  // A progressive file keeps two bytes of coefficients per pixel for the
  // whole picture; more than that is a hostile header's.
  const long maxMemory = static_cast<long>(std::min<uint64_t>(
      run.options().maxGreyBytes * 2 + (uint64_t{16} << 20), static_cast<uint64_t>(LONG_MAX)));
  if (!ReadHeader(cinfo, err, h, out, maxMemory)) {
    run.Fail(kBadData);
    return false;
  }
  // The header's sizes are checked before they are cast to int and used to allocate.
  if (!run.CheckSize(h.width, h.height, true, "JPEG")) return false;
  if (!AllocateGrey(out, static_cast<int>(h.width), static_cast<int>(h.height))) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  // Owned here rather than in ReadRows, so that a longjmp there skips no destructor. Empty unless
  // CMYK, since grey rows are decoded straight into the picture.
  std::vector<uint8_t> line(h.cmyk ? static_cast<size_t>(h.width) * 4 : 0);
  if (!ReadRows(cinfo, err, h, line.data(), run, out)) {
    run.Fail(err.truncated ? "JPEG-File unvollständig: die Bilddaten enden zu früh" : kBadData);
    return false;
  }
  return true;
}

}  // namespace pixtra::raster::import
