// The import dispatcher: format by content, the reader under the INOUTWAIT
// dialog, then black and white, inversion, resolution and straightening.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "decoded_image.h"
#include "raster/raster_file.h"
#include "raster/raster_sniff.h"
#include "raster/resolution.h"

namespace pixtra::raster {

namespace {

using import::DecodedImage;
using import::DecodeRun;

constexpr const char* kLoadCaption = "Fehler beim Bild laden";
// Skews below this are left alone: turning would only move pixels about.
constexpr double kSmallestSkew = 0.05;

// A read-only view of a whole file.
class MappedFile {
 public:
  bool Open(const std::string& path, std::string& message) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      message = std::string("Kann Bilddatei nicht öffnen: ") +
                (fd_ < 0 ? std::strerror(errno) : "keine gewöhnliche Datei");
      return false;
    }
    size_ = static_cast<size_t>(st.st_size);
    if (size_ == 0) return true;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) {
      message = std::string("Kann Bilddatei nicht lesen: ") + std::strerror(errno);
      return false;
    }
    data_ = static_cast<const uint8_t*>(p);
    return true;
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  std::span<const uint8_t> Bytes() const { return {data_, size_}; }

 private:
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Bytes in memory as a file name, for the suite's readers, which open paths.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const uint8_t> data) {
    fd_ = ::memfd_create("pixtra-import", MFD_CLOEXEC);
    if (fd_ < 0) return;
    for (size_t done = 0; done < data.size();) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

void ShowLoadMessage(RasterState& state) {
  if (state.frontEnd) state.frontEnd->ShowMessage(state.lastRasterMessage, kLoadCaption);
}

bool Decode(ImageFormat format, std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out) {
  switch (format) {
    case ImageFormat::kTiff:
      return import::DecodeTiff(data, run, out);
    case ImageFormat::kPng:
      return import::DecodePng(data, run, out);
    case ImageFormat::kJpeg:
      return import::DecodeJpeg(data, run, out);
    case ImageFormat::kPdf:
      return import::DecodePdf(data, run, out);
    case ImageFormat::kPnm:
      return import::DecodePnm(data, run, out);
    default:
      run.Fail("Kein ladbares Rasterformat");
      return false;
  }
}

// How a grey picture becomes black and white: one threshold for the page or
// one per pixel.
struct Thresholding {
  bool adaptive = false;
  int threshold = 128;  // grey below it is black
  int radius = 0;       // adaptive: half the window
};

// The thresholding the options ask for; a picture of two levels keeps them
// unless a fixed threshold was asked for.
Thresholding ChooseThresholding(const DecodedImage& decoded, const ImportOptions& options,
                                ImportReport& report) {
  const GreyHistogram histogram = HistogramOf(decoded.grey);
  const int twoLevel = TwoLevelThreshold(histogram);
  report.thresholded = true;
  Thresholding t;
  if (options.mode == ThresholdMode::kFixed) {
    t.threshold = options.threshold;
  } else if (twoLevel >= 0) {
    report.twoColour = true;
    t.threshold = twoLevel;
  } else if (options.mode == ThresholdMode::kAdaptive) {
    const int32_t ppm = decoded.xPpm.value_or(kDefaultPixelsPerMetre);
    t.adaptive = true;
    // About a twelfth of an inch each way: wider than the strokes of a drawing.
    t.radius = std::max(7, static_cast<int>(PpmToDpi(ppm) / 12));
  } else {
    t.threshold = OtsuThreshold(histogram);
  }
  if (!t.adaptive) report.threshold = t.threshold;
  return t;
}

bool Apply(const Thresholding& t, const GreyImage& grey, RasterDesc& desc) {
  return t.adaptive ? ThresholdAdaptive(grey, t.radius, desc)
                    : ThresholdGlobal(grey, t.threshold, desc);
}

// A picture of two levels turned: the levels between them that the turn
// made split in the middle.
int MiddleOfTwoLevels(const GreyImage& grey, int upper) {
  const GreyHistogram h = HistogramOf(grey);
  int lower = 0;
  while (lower < upper && h[lower] == 0) ++lower;
  return (lower + upper + 1) / 2;
}

// Everything after the reader: black and white, inversion, resolution,
// straightening; then the image is replaced. A grey picture is turned
// before its final threshold, so the edges come from its grey levels.
bool Finish(RasterState& state, RasterImage& image, DecodedImage& decoded,
            const ImportOptions& options, ImportReport& report) {
  constexpr const char* kNoMemory = "Nicht genügend Speicher zum Laden des Bildes";
  const bool grey = !decoded.bilevel;
  Thresholding thresholding;
  RasterDesc& desc = decoded.desc;
  if (grey) {
    // Rows a cancel left unread are black, as the suite's readers leave them.
    decoded.grey.pixels.resize(static_cast<size_t>(decoded.grey.width) * decoded.grey.height);
    thresholding = ChooseThresholding(decoded, options, report);
    if (!Apply(thresholding, decoded.grey, desc)) {
      state.lastRasterMessage = kNoMemory;
      return false;
    }
  }
  const auto invert = [&] {
    if (options.invert) {
      for (uint8_t& b : desc.bits) b = static_cast<uint8_t>(~b);
    }
  };
  invert();
  if (options.deskew) {
    const double skew = FindSkewDegrees(desc);
    report.skewDegrees = skew;
    if (std::abs(skew) >= kSmallestSkew) {
      bool ok;
      if (grey) {
        if (report.twoColour) {
          thresholding.threshold = MiddleOfTwoLevels(decoded.grey, thresholding.threshold);
        }
        // Paper beyond the picture: white, or black for a drawing to invert.
        ok = RotateGrey(decoded.grey, skew, options.invert ? 0 : 255) &&
             Apply(thresholding, decoded.grey, desc);
        invert();
      } else {
        ok = RotateImage(desc, skew);
      }
      if (!ok) {
        state.lastRasterMessage = kNoMemory;
        return false;
      }
    }
  }
  decoded.grey = GreyImage{};
  report.resolutionFromFile = decoded.xPpm.has_value();
  if (options.dpi) {
    desc.xResolution = desc.yResolution = import::PpmFromDpi(*options.dpi);
  } else {
    desc.xResolution = decoded.xPpm.value_or(kDefaultPixelsPerMetre);
    desc.yResolution = decoded.yPpm.value_or(kDefaultPixelsPerMetre);
  }
  CreateImageFromDesc(image, std::move(desc));
  return true;
}

// A descriptor from a read suite image, for the steps after the reader.
DecodedImage FromRasterDesc(RasterDesc&& desc) {
  DecodedImage d;
  d.bilevel = true;
  d.xPpm = desc.xResolution;
  d.yPpm = desc.yResolution;
  d.desc = std::move(desc);
  return d;
}

bool ImportBytes(RasterState& state, RasterImage& image, ImageFormat format,
                 std::span<const uint8_t> data, const std::string* path,
                 const ImportOptions& options, ImportReport& report) {
  report.format = format;
  // Only TIFF and PDF files have pages; the others have one.
  if (options.page != 1 && format != ImageFormat::kTiff && format != ImageFormat::kPdf) {
    state.lastRasterMessage = import::NoSuchPage(options.page, 1);
    return false;
  }
  DecodedImage decoded;
  bool ok;
  if (IsImportFormat(format)) {
    DecodeRun run(state, options);
    ok = Decode(format, data, run, decoded);
    report.warnings = run.warnings();
    report.pages = decoded.pages;
    if (!ok)
      state.lastRasterMessage = run.message().empty() ? "Fehler beim Einlesen" : run.message();
  } else {
    RasterReadFn read = SuiteReader(format);
    if (!read) {
      state.lastRasterMessage = "Kein ladbares Rasterformat";
      return false;
    }
    std::optional<MemoryFile> memory;
    if (!path) memory.emplace(data);
    RasterDesc desc;
    ok = read(state, path ? *path : memory->Path(), desc);
    if (ok) decoded = FromRasterDesc(std::move(desc));
    // The suite's readers never know a resolution for PBM and Sun raster.
    if (format == ImageFormat::kPbm || format == ImageFormat::kSunRaster) {
      decoded.xPpm.reset();
      decoded.yPpm.reset();
    }
  }
  return ok && Finish(state, image, decoded, options, report);
}

// Runs a reader under the INOUTWAIT dialog; a failure goes to the message box.
bool Run(RasterState& state, ImportReport* report, const std::function<bool(ImportReport&)>& body) {
  state.rasterCancelRequested = false;
  state.lastRasterMessage.clear();
  state.operationText = "Bilddaten laden";
  state.progressFraction = 0.0;
  ImportReport local;
  ImportReport& r = report ? *report : local;
  r = ImportReport{};
  if (state.frontEnd) state.frontEnd->OpenInOutWait();
  const bool ok = body(r);
  if (state.frontEnd) state.frontEnd->CloseInOutWait();
  if (!ok) ShowLoadMessage(state);
  return ok;
}

}  // namespace

bool ImportImageFile(RasterState& state, RasterImage& image, const std::string& path,
                     const ImportOptions& options, ImportReport* report) {
  const ImageFormat format = SniffImageFile(path);
  if (format == ImageFormat::kUnknown) {
    // DAT files and whatever else the suite's own table of signatures or the
    // extension tells.
    ImportReport local;
    ImportReport& r = report ? *report : local;
    r = ImportReport{};
    RasterImage loaded;
    if (!LoadImageFileByContent(state, loaded, path)) return false;
    RasterDesc desc = DescFromImage(loaded);
    desc.bits = std::move(loaded.bitmap);
    DecodedImage decoded = FromRasterDesc(std::move(desc));
    if (!Finish(state, image, decoded, options, r)) {
      ShowLoadMessage(state);
      return false;
    }
    return true;
  }
  return Run(state, report, [&](ImportReport& r) {
    if (!IsImportFormat(format)) return ImportBytes(state, image, format, {}, &path, options, r);
    MappedFile file;
    std::string message;
    if (!file.Open(path, message)) {
      state.lastRasterMessage = message;
      return false;
    }
    return ImportBytes(state, image, format, file.Bytes(), nullptr, options, r);
  });
}

bool ImportImageData(RasterState& state, RasterImage& image, std::span<const uint8_t> data,
                     const ImportOptions& options, ImportReport* report) {
  const ImageFormat format = SniffImageFormat(data.first(std::min<size_t>(data.size(), 1024)));
  return Run(state, report, [&](ImportReport& r) {
    return ImportBytes(state, image, format, data, nullptr, options, r);
  });
}

}  // namespace pixtra::raster
