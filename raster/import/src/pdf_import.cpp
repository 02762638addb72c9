// PDF pages through poppler, rendered in grey. A scanned page holds one
// image: the page is rendered at that image's own resolution, so its pixels
// come back one to one, and the resolution is the drawing's real one.
// Without an image the page is rendered at --dpi, 300 by default.

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "decoded_image.h"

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

void OnPopplerMessage(const std::string& message, void* closure) {
  static_cast<DecodeRun*>(closure)->Warn("poppler: " + message);
}

void IgnorePopplerMessage(const std::string&, void*) {}

}  // namespace

bool DecodePdf(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out) {
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    run.Fail("PDF-File zu groß");
    return false;
  }
  poppler::set_debug_error_function(OnPopplerMessage, &run);
  struct Restore {
    ~Restore() { poppler::set_debug_error_function(IgnorePopplerMessage, nullptr); }
  } restore;
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(
      reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size())));
  if (!doc) {
    run.Fail("Fehler im PDF-File: kann es nicht öffnen");
    return false;
  }
  if (doc->is_locked()) {
    run.Fail("PDF-File ist durch ein Passwort geschützt");
    return false;
  }
  out.pages = doc->pages();
  const int page = run.options().page;
  if (out.pages < 1 || page < 1 || page > out.pages) {
    run.Fail(NoSuchPage(page, std::max(0, out.pages)));
    return false;
  }
  std::unique_ptr<poppler::page> p(doc->create_page(page - 1));
  if (!p) {
    run.Fail("Fehler im PDF-File: Seite nicht lesbar");
    return false;
  }
  const poppler::rectf box = p->page_rect(poppler::crop_box);
  double dpi = kDefaultDpi;
  bool imageDpi = false;
  if (run.options().dpi) {
    dpi = *run.options().dpi;
  } else if (auto image = LargestImage(data)) {
    if (auto d = ImageDpi(*image, box.width(), box.height())) {
      dpi = *d;
      imageDpi = true;
    }
  }
  const double w = std::ceil(box.width() / 72.0 * dpi), h = std::ceil(box.height() / 72.0 * dpi);
  // Rotated pages swap the sides; the product is what matters.
  const double side = std::max(w, h), other = std::min(w, h);
  if (!(side >= 1 && other >= 1) || side > 1e9) {
    run.Fail("Falsche Seitengröße im PDF-File");
    return false;
  }
  if (!run.CheckSize(static_cast<int64_t>(side), static_cast<int64_t>(other), true, "PDF")) {
    return false;
  }
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  run.RowStart(0, 1);
  // At exactly the image's resolution poppler takes the image as enlarged by
  // a rounding's worth and interpolates it: blurred by half a pixel. A hair
  // below, it copies the pixels one to one.
  const double renderDpi = imageDpi ? dpi * (1.0 - 1e-5) : dpi;
  poppler::image img = renderer.render_page(p.get(), renderDpi, renderDpi);
  if (!img.is_valid() || img.width() <= 0 || img.height() <= 0) {
    run.Fail("Fehler im PDF-File: Seite nicht darstellbar");
    return false;
  }
  if (!run.CheckSize(img.width(), img.height(), true, "PDF")) return false;
  if (!AllocateGrey(out, img.width(), img.height())) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  const char* src = img.const_data();
  for (int y = 0; y < img.height(); ++y) {
    std::memcpy(out.GreyRow(y), src + static_cast<size_t>(y) * img.bytes_per_row(),
                static_cast<size_t>(img.width()));
  }
  // The resolution to a hundredth of a dot per inch, as the image gives it.
  const double rounded = std::round(dpi * 100.0) / 100.0;
  out.xPpm = out.yPpm = PpmFromDpi(rounded);
  return true;
}

}  // namespace pixtra::raster::import
