// Formats told by their first bytes.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "raster/image_import.h"
#include "raster/raster_sniff.h"

namespace pixtra::raster {

namespace {

// The length test comes first so that memcmp never reads past a short head. The length of mark is
// the string_view's own, so marks may contain zero bytes.
bool StartsWith(std::span<const uint8_t> head, std::string_view mark) {
  return head.size() >= mark.size() && std::memcmp(head.data(), mark.data(), mark.size()) == 0;
}

// The suite's formats by the names of its table of signatures.
struct SuiteFormat {
  // Compared as a whole string with the name in the suite's table; a spelling that differs there
  // makes the format unknown to both SniffImageFormat and SuiteReader.
  const char* signature;
  ImageFormat format;
};

constexpr SuiteFormat kSuiteFormats[] = {
    {"BMP", ImageFormat::kBmp}, {"PBM", ImageFormat::kPbm},    {"RAS", ImageFormat::kSunRaster},
    {"PCX", ImageFormat::kPcx}, {"IMG", ImageFormat::kGemImg},
};

}  // namespace

// Goes from strict tests to loose ones: fixed marks at the start, then the suite's own table, and
// last the search for a PDF mark further in, which could also match bytes inside another kind of
// file.
ImageFormat SniffImageFormat(std::span<const uint8_t> head) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes: as a plain C string "MM\0*" would end after "MM". The two
  // byte orders each occur with '*' (classic TIFF) and '+' (BigTIFF).
  if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv) || StartsWith(head, "II+\0"sv) ||
      StartsWith(head, "MM\0+"sv)) {
    return ImageFormat::kTiff;
  }
  if (StartsWith(head, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::kPng;
  if (StartsWith(head, "\xff\xd8\xff"sv)) return ImageFormat::kJpeg;
  if (StartsWith(head, "%PDF-"sv)) return ImageFormat::kPdf;
  // strchr also finds the terminating zero of "2356", so head[1] is tested for zero as well. The
  // third byte keeps out text such as "P50".
  if (head.size() >= 3 && head[0] == 'P' && std::strchr("2356", head[1]) && head[1] &&
      (std::isspace(head[2]) || head[2] == '#')) {
    return ImageFormat::kPnm;
  }
  if (const RasterSignature* s = SniffRasterBytes(head)) {
    for (const SuiteFormat& f : kSuiteFormats) {
      if (std::string_view(s->name) == f.signature) return f.format;
    }
  }
  // PDF readers take the mark anywhere in the first 1024 bytes.
  const std::string_view text(reinterpret_cast<const char*>(head.data()),
                              std::min<size_t>(head.size(), 1024));
  if (text.find("%PDF-") != std::string_view::npos) return ImageFormat::kPdf;
  return ImageFormat::kUnknown;
}

// The way back from format to reader, by the shared signature name. Formats outside kSuiteFormats,
// such as kPng, give nullptr.
RasterReadFn SuiteReader(ImageFormat format) {
  for (const SuiteFormat& f : kSuiteFormats) {
    if (f.format != format) continue;
    for (const RasterSignature& s : RasterSignatures()) {
      if (std::string_view(s.name) == f.signature) return s.read;
    }
  }
  return nullptr;
}

// The buffer is as long as the stretch searched for the PDF mark. A file that cannot be opened
// gives kUnknown, just like unrecognised content.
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
    case ImageFormat::kPnm:
      return "PNM";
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

// These formats and those in kSuiteFormats do not overlap, so SuiteReader gives nullptr for each
// of them.
bool IsImportFormat(ImageFormat format) {
  return format == ImageFormat::kTiff || format == ImageFormat::kPng ||
         format == ImageFormat::kJpeg || format == ImageFormat::kPdf || format == ImageFormat::kPnm;
}

}  // namespace pixtra::raster
