#pragma once
// The emulated screen as pixels, the one conversion both presenters use:
// graphics pages bit by bit (Hercules interleave included), text pages with
// the ROM font. Monochrome: ink black, paper white is how PXT paints, but
// the conversion only maps bit 1 to light and bit 0 to dark.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/memory.h"
#include "pc/video.h"

namespace pixtra::pc {

// One byte per pixel, 0 dark .. 255 light, rows top first.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

ScreenImage CaptureScreen(const Memory& memory, const DisplayFrame& frame);

// Height of one pixel relative to its width on a 4:3 monitor.
double PixelAspect(const DisplayFrame& frame);
// Integer factors for a window: scale in x and round(scale × aspect) in y.
struct ScaleFactors {
  int x = 1;
  int y = 1;
};
ScaleFactors ScaleFor(const DisplayFrame& frame, int scale);

// Converts the shown page straight to 32-bit pixels (0xFFRRGGBB) scaled by
// the factors, into `out` with `stride` pixels per row, which must hold
// width × x by height × y pixels. The presenter calls this every frame.
void ConvertScaled(const Memory& memory, const DisplayFrame& frame, ScaleFactors f, uint32_t* out,
                   int stride);

// Writes the image as an 8-bit greyscale PNG; false with a message on failure
// (a failed write leaves no file and an old one as it was).
bool WritePng(const ScreenImage& image, const std::filesystem::path& path, std::string& message);

}  // namespace pixtra::pc
