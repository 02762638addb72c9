/*
 * Shared groundwork for the image readers: message texts, collected warnings, checks on header
 * sizes, memory for the decoded picture, resolution conversion and file output. A reader passes
 * the header's size through CheckSize first and only then allocates, because the allocators take
 * the size as given. Failure texts are stored in the run, while the allocators merely return false
 * and leave the message to their caller.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>

#include "decoded_image.h"
#include "platform/safe_file.h"
#include "raster/resolution.h"

namespace pixtra::raster::import {

// Text beyond 511 bytes is cut off. The call uses up args, so the caller cannot format from it
// again.
std::string FormatV(const char* format, va_list args) {
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

std::string NoSuchPage(int page, int pages) {
  return "Seite " + std::to_string(page) + " gibt es nicht: die Datei hat " +
         std::to_string(pages) + (pages == 1 ? " Seite" : " Seiten");
}

void DecodeRun::Warn(const std::string& text) {
  // Compares the finished text, so the same complaint with another number or module prefix is kept
  // as a new warning.
  if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) {
    warnings_.push_back(text);
  }
}

void DecodeRun::WarnV(const char* module, const char* format, va_list args) {
  std::string text = FormatV(format, args);
  if (module && *module) text = std::string(module) + ": " + text;
  Warn(text);
}

bool DecodeRun::CheckSize(int64_t width, int64_t height, bool grey, const char* format) {
  if (width <= 0 || height <= 0) {
    Fail(std::string("Falsche Bildgröße im ") + format + "-File");
    return false;
  }
  // The order matters: with both sides positive and limited, the product below can neither wrap
  // nor come from a negative value.
  if (width > kMaxImageSide || height > kMaxImageSide) {
    Fail(kTooLarge);
    return false;
  }
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (grey && bytes > options_.maxGreyBytes) {
    char text[200];
    // The need is rounded up and the limit down, so the two never read the same: 10241 × 10240
    // pixels against 100 MByte shows 101 and 100.
    std::snprintf(text, sizeof text,
                  "Bild zu groß für Graustufen: %lld × %lld Pixel brauchen %llu MByte, "
                  "höchstens %llu MByte",
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20),
                  static_cast<unsigned long long>(options_.maxGreyBytes >> 20));
    Fail(text);
    return false;
  }
  return true;
}

bool AllocateBilevel(DecodedImage& out, int width, int height) {
  out.bilevel = true;
  SetDescSize(out.desc, width, height);
  try {
    // Zero bits are black, so rows a reader does not write come out as ink.
    out.desc.bits.assign(out.desc.imageSize, 0);
  } catch (const std::bad_alloc&) {
    out.desc.bits.clear();
    return false;
  }
  return true;
}

bool AllocateGrey(DecodedImage& out, int width, int height) {
  out.bilevel = false;
  out.grey.width = width;
  out.grey.height = height;
  try {
    // Only capacity is set aside and the size stays 0. GreyRow then grows within it, so pointers
    // to earlier rows stay valid.
    out.grey.pixels.clear();
    out.grey.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    out.grey.pixels.clear();
    return false;
  }
  return true;
}

namespace {

int32_t TruncatePpm(long double v) {
  // Written as a negated comparison because NaN fails every comparison and so ends here too.
  if (!(v > 0)) return 0;  // also NaN
  return v >= 2147483647.0L ? INT32_MAX : static_cast<int32_t>(v);
}

}  // namespace

int32_t PpmFromDpi(double dpi) {
  // Whole values go through DpiToPpm, and the bound keeps the cast in range. Others are cut, not
  // rounded: 72.5 dpi is 2854.325 and gives 2854.
  if (dpi == std::floor(dpi) && dpi >= 0 && dpi < 1e6) return DpiToPpm(static_cast<int32_t>(dpi));
  return TruncatePpm(static_cast<long double>(dpi) * static_cast<long double>(39.37));
}

int32_t PpmFromPerCm(double perCm) { return TruncatePpm(static_cast<long double>(perCm) * 100); }

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  platform::ReplacementFile out;
  std::FILE* f = out.Open(path) ? out.File() : nullptr;
  if (!f) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return out.Commit();
}

}  // namespace pixtra::raster::import
