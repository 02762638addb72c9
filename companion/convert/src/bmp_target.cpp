// Windows 3.0 BMP: the drawing rendered at its own resolution times the
// settings' scale, monochrome, lines of the settings' width.

#include <cmath>

#include "convert/ink_render.h"
#include "formats.h"
#include "output_sink.h"

namespace pixtra::convert {

Status WriteBmp(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  const ConvertSettings& s = c.settings;
  InkOptions options;
  options.scale = s.scale;
  options.lineWidth = s.lineWidth * d.ppmX / 1000;
  Result<InkImage> rendered = RenderInk(d, options);
  if (!rendered.ok()) return rendered.status();
  const InkImage& img = rendered.value();
  // Placeholder until the raster library's BMP writer is available.
  OutputSink out(file, c.cancel);
  uint32_t stride = ((uint32_t(img.width) + 31) / 32) * 4;
  uint32_t imageSize = stride * uint32_t(img.height);
  uint32_t offset = 14 + 40 + 8;
  out.Text("BM");
  out.U32(offset + imageSize);
  out.U32(0);
  out.U32(offset);
  out.U32(40);
  out.U32(uint32_t(img.width));
  out.U32(uint32_t(img.height));
  out.U16(1);
  out.U16(1);
  out.U32(0);
  out.U32(imageSize);
  out.U32(uint32_t(std::lround(d.ppmX * s.scale)));
  out.U32(uint32_t(std::lround(d.ppmY * s.scale)));
  out.U32(2);
  out.U32(2);
  out.U32(0x00000000);  // palette 0: black, the ink
  out.U32(0x00FFFFFF);
  std::vector<uint8_t> row(stride);
  for (int y = img.height - 1; y >= 0 && !out.failed(); --y) {
    std::fill(row.begin(), row.end(), 0xFF);
    for (int x = 0; x < img.width; ++x) {
      if (img.At(x, y)) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
    out.Bytes(row.data(), row.size());
  }
  return out.Close();
}

}  // namespace pixtra::convert
