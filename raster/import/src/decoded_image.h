#pragma once
// What the import readers hand to the dispatcher: a bilevel image in the
// suite's layout, or a grey picture still to be made black and white, with
// the resolution the file states.

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "raster/binarise.h"
#include "raster/image_import.h"
#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::raster::import {

inline constexpr const char* kTooLarge = "Bild zu groß: höchstens 32767 × 32767 Pixel";

struct DecodedImage {
  bool bilevel = false;
  RasterDesc desc;  // bilevel: the pixels, bit value 0 black
  GreyImage grey;   // otherwise: luminance, 0 black
  // Resolution in pixels per metre, when the file states one.
  std::optional<int32_t> xPpm, yPpm;
  int pages = 1;

  // Row y of the grey picture, for the reader to fill, rows in order. The
  // picture's memory is reserved, not touched, until its rows are decoded:
  // a header's size costs memory only as data arrives.
  uint8_t* GreyRow(int y) {
    const size_t end = (static_cast<size_t>(y) + 1) * static_cast<size_t>(grey.width);
    if (grey.pixels.size() < end) grey.pixels.resize(end);
    return grey.Row(y);
  }
};

// One reader run: options, progress and cancel, the message of a failure
// and the warnings of the library, each text once.
class DecodeRun {
 public:
  DecodeRun(RasterState& state, const ImportOptions& options) : state_(state), options_(options) {}

  const ImportOptions& options() const { return options_; }
  RasterState& state() { return state_; }

  // Progress before row y of height; true when the user cancelled.
  bool RowStart(int y, int height) {
    ReportProgress(state_, y, height);
    return state_.rasterCancelRequested;
  }

  // The first failure message wins; later ones are usually its echoes. The
  // library's own words, when it gave any, follow in brackets.
  void Fail(const std::string& message) {
    if (message_.empty()) message_ = detail_.empty() ? message : message + " (" + detail_ + ")";
  }
  // What the library said when it gave up; the first text is kept.
  void LibraryError(const std::string& text) {
    if (detail_.empty()) detail_ = text;
  }
  const std::string& message() const { return message_; }

  void Warn(const std::string& text);
  void WarnV(const char* module, const char* format, va_list args);
  const std::vector<std::string>& warnings() const { return warnings_; }

  // Checks a size from a header before anything is allocated: within the
  // suite's 32767-pixel limit and, for grey or colour pictures, within the
  // budget of decoded data.
  bool CheckSize(int64_t width, int64_t height, bool grey, const char* format);

 private:
  RasterState& state_;
  const ImportOptions& options_;
  std::string message_;
  std::string detail_;
  std::vector<std::string> warnings_;
};

// "Seite N gibt es nicht: die Datei hat M Seiten".
std::string NoSuchPage(int page, int pages);

// printf-style text into a string.
std::string FormatV(const char* format, va_list args);

bool AllocateBilevel(DecodedImage& out, int width, int height);
// Reserves the grey picture; rows come through DecodedImage::GreyRow.
bool AllocateGrey(DecodedImage& out, int width, int height);

// Luminance (Rec. 601 weights) of an RGB value.
inline uint8_t Luminance(unsigned r, unsigned g, unsigned b) {
  return static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

// A value with coverage alpha laid over white paper.
inline uint8_t OverWhite(unsigned value, unsigned alpha) {
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Pixels per metre from a resolution in dots per inch or per centimetre.
int32_t PpmFromDpi(double dpi);
int32_t PpmFromPerCm(double perCm);

// The readers. Each fills `out` and returns true, or leaves the reason in
// run.Fail and returns false.
bool DecodeTiff(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out);
bool DecodePng(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out);
bool DecodeJpeg(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out);
bool DecodePdf(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out);
bool DecodePnm(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out);

// Writes bytes to `path` through a temporary file beside it, renamed over it
// only when complete.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace pixtra::raster::import
