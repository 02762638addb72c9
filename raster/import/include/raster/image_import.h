#pragma once
// The import layer: the image files users bring, read through their
// libraries and made into the suite's monochrome image.
//
// TIFF (every compression and photometric kind libtiff reads, tiled or
// striped, several pages), PNG, JPEG, PDF pages (rendered by poppler) and
// grey or colour PNM are read here; the suite's own formats (BMP, PCX, GEM IMG, PBM, Sun raster,
// DAT) go to the suite's codecs. Grey and colour pictures become black and
// white by their luminance: a global Otsu threshold by default, a fixed one
// or a local (Sauvola-type) one on request; a picture of only two colours
// keeps them exactly. The format is found from the content, so a file's name
// does not matter.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "raster/raster_codecs.h"
#include "raster/raster_image.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

enum class ImageFormat {
  kUnknown,
  kTiff,
  kPng,
  kJpeg,
  kPdf,
  kPnm,  // grey and colour anymaps: P2, P3, P5, P6
  kBmp,
  kPcx,
  kGemImg,
  kPbm,  // P1 and P4
  kSunRaster,
};

// Format from the first bytes of a file; 16 bytes tell every format but PDF,
// whose mark may stand anywhere in the first 1024.
ImageFormat SniffImageFormat(std::span<const uint8_t> head);

// Format of a file by its first bytes; kUnknown when it cannot be read.
ImageFormat SniffImageFile(const std::string& path);

// "TIFF", "PNG", ... as messages name them.
const char* ImageFormatName(ImageFormat format);

// True for the formats the import layer itself reads (TIFF, PNG, JPEG, PDF,
// grey and colour PNM).
bool IsImportFormat(ImageFormat format);

// The suite's reader of one of its own formats; null for the others.
RasterReadFn SuiteReader(ImageFormat format);

enum class ThresholdMode {
  kOtsu,      // one threshold for the page, between ink and paper
  kFixed,     // ImportOptions::threshold
  kAdaptive,  // a threshold per pixel from its neighbourhood (shading, uneven light)
};

// Largest grey picture held while it is made black and white: 1 GiB, which
// a 32767 × 32767 page needs.
inline constexpr uint64_t kDefaultMaxGreyBytes = uint64_t{1} << 30;

struct ImportOptions {
  int page = 1;               // 1-based page of a TIFF or PDF file
  std::optional<double> dpi;  // replaces the file's resolution; PDF: render resolution
  ThresholdMode mode = ThresholdMode::kOtsu;
  int threshold = 128;  // kFixed: grey values 0..255 below it become black
  bool invert = false;  // white drawing on black: swap ink and paper
  bool deskew = false;  // find a rotation of up to ±5° and straighten it
  // Decoded grey or colour data beyond this is refused before it is read.
  uint64_t maxGreyBytes = kDefaultMaxGreyBytes;
};

// What the import did, for the command's report.
struct ImportReport {
  ImageFormat format = ImageFormat::kUnknown;
  int pages = 1;             // pages of the file
  bool thresholded = false;  // the picture was grey or colour
  bool twoColour = false;    // ... of only two grey levels, kept exactly
  int threshold = -1;        // global threshold used (grey below it is black)
  bool resolutionFromFile = false;
  std::optional<double> skewDegrees;  // --deskew: clockwise rotation found
  // Warnings of the libraries, each text once.
  std::vector<std::string> warnings;
};

// Reads the file into image. The old image is replaced only on success; on
// failure state.lastRasterMessage says why and the front end's message box
// "Fehler beim Bild laden" shows it. Files of an unknown kind go by their
// extension, as LoadImageFile does.
bool ImportImageFile(RasterState& state, RasterImage& image, const std::string& path,
                     const ImportOptions& options, ImportReport* report = nullptr);

// The same for bytes in memory (standard input, fuzzing). The suite's own
// formats are read through a temporary file.
bool ImportImageData(RasterState& state, RasterImage& image, std::span<const uint8_t> data,
                     const ImportOptions& options, ImportReport* report = nullptr);

// Writers with the codec signature of raster_codecs.h: a 1-bit PNG (with the
// resolution in pHYs), and a TIFF in CCITT Group 4 (ResolutionUnit inch).
bool WritePngFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path);
bool WriteG4TiffFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                     const std::string& path);

enum class SaveFormat {
  kByExtension,  // the suite's writers, and PNG for ".png"
  kTiffG4,       // CCITT G4 TIFF whatever the extension
};

// Saves the image as SaveImageFile does, with PNG and G4 TIFF added.
bool SaveExportImage(RasterState& state, const RasterImage& image, const std::string& path,
                     SaveFormat format = SaveFormat::kByExtension);

}  // namespace pixtra::raster
