// Formats told by their first bytes.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "raster/image_import.h"

namespace pixtra::raster {

namespace {

bool StartsWith(std::span<const uint8_t> head, std::string_view mark) {
  return head.size() >= mark.size() && std::memcmp(head.data(), mark.data(), mark.size()) == 0;
}

uint16_t Be16(std::span<const uint8_t> h, size_t at) {
  return static_cast<uint16_t>(h[at] << 8 | h[at + 1]);
}

// GEM IMG has no magic: a plausible header of eight big-endian words.
bool LooksLikeGemImg(std::span<const uint8_t> h) {
  if (h.size() < 16) return false;
  const uint16_t version = Be16(h, 0), words = Be16(h, 2), planes = Be16(h, 4),
                 pattern = Be16(h, 6), width = Be16(h, 12), height = Be16(h, 14);
  return version <= 3 && words >= 8 && words <= 64 && planes >= 1 && planes <= 8 && pattern >= 1 &&
         pattern <= 8 && width > 0 && height > 0;
}

}  // namespace

ImageFormat SniffImageFormat(std::span<const uint8_t> head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv) || StartsWith(head, "II+\0"sv) ||
      StartsWith(head, "MM\0+"sv)) {
    return ImageFormat::kTiff;
  }
  if (StartsWith(head, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::kPng;
  if (StartsWith(head, "\xff\xd8\xff"sv)) return ImageFormat::kJpeg;
  if (StartsWith(head, "\x59\xa6\x6a\x95"sv)) return ImageFormat::kSunRaster;
  if (head.size() >= 3 && head[0] == 'P' && (head[1] == '1' || head[1] == '4') &&
      (head[2] == '\n' || head[2] == '\r' || head[2] == ' ' || head[2] == '\t' || head[2] == '#')) {
    return ImageFormat::kPbm;
  }
  if (StartsWith(head, "BM"sv) && head.size() >= 26) return ImageFormat::kBmp;
  const std::string_view text(reinterpret_cast<const char*>(head.data()),
                              std::min<size_t>(head.size(), 1024));
  if (text.find("%PDF-") != std::string_view::npos) return ImageFormat::kPdf;
  if (head.size() >= 128 && head[0] == 0x0A && head[1] <= 5 && head[2] <= 1 &&
      (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8)) {
    return ImageFormat::kPcx;
  }
  if (LooksLikeGemImg(head)) return ImageFormat::kGemImg;
  return ImageFormat::kUnknown;
}

ImageFormat SniffImageFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ImageFormat::kUnknown;
  uint8_t head[1024];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return SniffImageFormat({head, n});
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kTiff:
      return "TIFF";
    case ImageFormat::kPng:
      return "PNG";
    case ImageFormat::kJpeg:
      return "JPEG";
    case ImageFormat::kPdf:
      return "PDF";
    case ImageFormat::kBmp:
      return "BMP";
    case ImageFormat::kPcx:
      return "PCX";
    case ImageFormat::kGemImg:
      return "GEM IMG";
    case ImageFormat::kPbm:
      return "PBM";
    case ImageFormat::kSunRaster:
      return "Sun raster";
    case ImageFormat::kUnknown:
      break;
  }
  return "unbekannt";
}

bool IsImportFormat(ImageFormat format) {
  return format == ImageFormat::kTiff || format == ImageFormat::kPng ||
         format == ImageFormat::kJpeg || format == ImageFormat::kPdf;
}

}  // namespace pixtra::raster
