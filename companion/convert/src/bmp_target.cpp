// Windows 3.0 BMP: the drawing rendered at its own resolution times the
// settings' scale, lines of the settings' width, written by the raster
// library's monochrome BMP writer.

#include <cmath>

#include "convert/ink_render.h"
#include "formats.h"
#include "raster/raster_codecs.h"
#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::convert {

namespace {

// Hands the converter's abort flag to the raster writer, which asks once a row.
class CancelFrontEnd : public raster::RasterFrontEnd {
 public:
  CancelFrontEnd(raster::RasterState& state, const std::atomic<bool>* cancel)
      : state_(state), cancel_(cancel) {}
  void PumpPendingMessages() override {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) state_.rasterCancelRequested = true;
  }

 private:
  raster::RasterState& state_;
  const std::atomic<bool>* cancel_;
};

}  // namespace

Status WriteBmp(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  const ConvertSettings& s = c.settings;
  InkOptions options;
  options.scale = s.scale;
  options.lineWidth = s.lineWidth * d.ppmX * s.scale / 1000;
  Result<InkImage> rendered = RenderInk(d, options);
  if (!rendered.ok()) return rendered.status();
  const InkImage& img = rendered.value();
  if (img.width > raster::kMaxImageSide || img.height > raster::kMaxImageSide) {
    return Status::Fail("Bild zu groß für eine BMP-Datei");
  }
  if (c.cancel && c.cancel->load()) return Status::Fail("Abgebrochen");

  raster::RasterDesc desc;
  raster::SetDescSize(desc, img.width, img.height);
  desc.xResolution = static_cast<int32_t>(std::lround(d.ppmX * s.scale));
  desc.yResolution = static_cast<int32_t>(std::lround(d.ppmY * s.scale));
  std::vector<uint8_t> bits(desc.imageSize, 0xFF);  // white; bit value 0 is ink
  for (int y = 0; y < img.height; ++y) {
    uint8_t* row = bits.data() + size_t(y) * desc.bytesPerRow;
    const uint8_t* ink = img.ink.data() + size_t(y) * img.width;
    int x = 0;
    for (; x + 8 <= img.width; x += 8) {  // eight pixels to a byte, leftmost in bit 7
      const uint8_t* k = ink + x;
      row[x >> 3] = uint8_t(~(k[0] << 7 | k[1] << 6 | k[2] << 5 | k[3] << 4 | k[4] << 3 |
                              k[5] << 2 | k[6] << 1 | k[7]));
    }
    for (; x < img.width; ++x) {
      if (ink[x]) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
  }
  raster::RasterState state;
  CancelFrontEnd frontEnd(state, c.cancel);
  state.frontEnd = &frontEnd;
  if (!raster::WriteBmpFile(state, bits, desc, file.string())) {
    if (state.rasterCancelRequested) return Status::Fail("Abgebrochen");
    return Status::Fail(state.lastRasterMessage.empty() ? "Fehler beim Schreiben der Zieldatei"
                                                        : state.lastRasterMessage);
  }
  return {};
}

}  // namespace pixtra::convert
