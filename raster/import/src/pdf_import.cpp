// PDF pages through poppler, rendered in grey. A scanned page holds one
// image: the page is rendered at that image's own resolution, so its pixels
// come back one to one, and the resolution is the drawing's real one.
// Without an image the page is rendered at --dpi, 300 by default.
// poppler lives in a module (pdf/poppler_reader.cpp) loaded by the first run
// that opens a PDF file, so other runs do not load its libraries.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "decoded_image.h"
#include "pdf_reader_api.h"
#include "platform/system_library.h"

namespace pixtra::raster::import {

namespace {

constexpr double kDefaultDpi = 300.0;
// Resolutions outside this range are taken as a misread image size.
constexpr double kLowestImageDpi = 50.0, kHighestImageDpi = 2400.0;

struct ImageSize {
  long width = 0, height = 0;
};

// The number after `key` within [from, to), unless it is a reference.
std::optional<long> NumberAfter(std::string_view text, size_t from, size_t to, std::string_view key,
                                size_t near) {
  std::optional<long> best;
  size_t bestDistance = std::numeric_limits<size_t>::max();
  for (size_t at = text.find(key, from); at != std::string_view::npos && at < to;
       at = text.find(key, at + 1)) {
    size_t i = at + key.size();
    // "/Width" but not "/WidthX".
    if (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) continue;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    long v = 0;
    while (j < text.size() && j - i < 7 && std::isdigit(static_cast<unsigned char>(text[j]))) {
      v = v * 10 + (text[j++] - '0');
    }
    if (j == i) continue;
    size_t k = j;
    while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
    if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) continue;  // "n 0 R"
    const size_t distance = at > near ? at - near : near - at;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = v;
    }
  }
  return best;
}

// The largest image XObject of the file. An image is a stream, and streams
// never stand in compressed object streams, so its dictionary is plain text.
std::optional<ImageSize> LargestImage(std::span<const uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  constexpr size_t kWindow = 1024;
  constexpr int kMaxImages = 256;
  std::optional<ImageSize> best;
  int seen = 0;
  for (size_t at = text.find("/Image"); at != std::string_view::npos && seen < kMaxImages;
       at = text.find("/Image", at + 6)) {
    const size_t end = at + 6;
    if (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) continue;
    size_t k = at;
    while (k > 0 && std::isspace(static_cast<unsigned char>(text[k - 1]))) --k;
    if (k < 8 || text.substr(k - 8, 8) != "/Subtype") continue;
    ++seen;
    const size_t from = at > kWindow ? at - kWindow : 0;
    const size_t to = std::min(text.size(), at + kWindow);
    auto w = NumberAfter(text, from, to, "/Width", at);
    auto h = NumberAfter(text, from, to, "/Height", at);
    if (!w || !h || *w <= 0 || *h <= 0) continue;
    if (!best || *w * *h > best->width * best->height) best = ImageSize{*w, *h};
  }
  return best;
}

// The resolution at which the image fills the page (either way round).
std::optional<double> ImageDpi(const ImageSize& image, double pageWidthPt, double pageHeightPt) {
  if (pageWidthPt <= 0 || pageHeightPt <= 0) return std::nullopt;
  for (bool turned : {false, true}) {
    const double w = turned ? pageHeightPt : pageWidthPt, h = turned ? pageWidthPt : pageHeightPt;
    const double xDpi = image.width * 72.0 / w, yDpi = image.height * 72.0 / h;
    if (std::abs(xDpi - yDpi) <= 0.01 * xDpi && xDpi >= kLowestImageDpi &&
        xDpi <= kHighestImageDpi) {
      return xDpi;
    }
  }
  return std::nullopt;
}

void OnPopplerMessage(const char* message, void* closure) {
  static_cast<DecodeRun*>(closure)->Warn(std::string("poppler: ") + message);
}

const platform::ProgramModule<PixtraPdfReader>& Reader() {
  return platform::CachedProgramModule<PixtraPdfReader>(kPixtraPdfModule, "pixtra_pdf_reader",
                                                        kPixtraPdfAbi);
}

}  // namespace

bool DecodePdf(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out) {
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    run.Fail("PDF-File zu groß");
    return false;
  }
  const platform::ProgramModule<PixtraPdfReader>& loaded = Reader();
  if (!loaded.table) {
    run.Fail(std::string("PDF-Leser ") + kPixtraPdfModule + " nicht ladbar: " + loaded.error);
    return false;
  }
  const PixtraPdfReader& pdf = *loaded.table;
  int status = kPixtraPdfUnreadable;
  void* doc = pdf.Open(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()),
                       OnPopplerMessage, &run, &status);
  if (status == kPixtraPdfLocked) {
    run.Fail("PDF-File ist durch ein Passwort geschützt");
    return false;
  }
  if (!doc) {
    run.Fail("Fehler im PDF-File: kann es nicht öffnen");
    return false;
  }
  struct Close {
    const PixtraPdfReader& pdf;
    void* doc;
    ~Close() { pdf.Close(doc); }
  } close{pdf, doc};
  out.pages = pdf.PageCount(doc);
  const int page = run.options().page;
  if (out.pages < 1 || page < 1 || page > out.pages) {
    run.Fail(NoSuchPage(page, std::max(0, out.pages)));
    return false;
  }
  if (!pdf.SelectPage(doc, page - 1)) {
    run.Fail("Fehler im PDF-File: Seite nicht lesbar");
    return false;
  }
  double boxWidth = 0, boxHeight = 0;
  pdf.PageBox(doc, &boxWidth, &boxHeight);
  double dpi = kDefaultDpi;
  bool imageDpi = false;
  if (run.options().dpi) {
    dpi = *run.options().dpi;
  } else if (auto image = LargestImage(data)) {
    if (auto d = ImageDpi(*image, boxWidth, boxHeight)) {
      dpi = *d;
      imageDpi = true;
    }
  }
  const double w = std::ceil(boxWidth / 72.0 * dpi), h = std::ceil(boxHeight / 72.0 * dpi);
  // Rotated pages swap the sides; the product is what matters.
  const double side = std::max(w, h), other = std::min(w, h);
  if (!(side >= 1 && other >= 1) || side > 1e9) {
    run.Fail("Falsche Seitengröße im PDF-File");
    return false;
  }
  if (!run.CheckSize(static_cast<int64_t>(side), static_cast<int64_t>(other), true, "PDF")) {
    return false;
  }
  run.RowStart(0, 1);
  // At exactly the image's resolution poppler takes the image as enlarged by
  // a rounding's worth and interpolates it: blurred by half a pixel. A hair
  // below, it copies the pixels one to one.
  const double renderDpi = imageDpi ? dpi * (1.0 - 1e-5) : dpi;
  int width = 0, height = 0, bytesPerRow = 0;
  const char* src = pdf.Render(doc, renderDpi, renderDpi, &width, &height, &bytesPerRow);
  if (!src || width <= 0 || height <= 0) {
    run.Fail("Fehler im PDF-File: Seite nicht darstellbar");
    return false;
  }
  if (!run.CheckSize(width, height, true, "PDF")) return false;
  if (!AllocateGrey(out, width, height)) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  for (int y = 0; y < height; ++y) {
    std::memcpy(out.GreyRow(y), src + static_cast<size_t>(y) * bytesPerRow,
                static_cast<size_t>(width));
  }
  // The resolution to a hundredth of a dot per inch, as the image gives it.
  const double rounded = std::round(dpi * 100.0) / 100.0;
  out.xPpm = out.yPpm = PpmFromDpi(rounded);
  return true;
}

}  // namespace pixtra::raster::import
