// Fuzz target of one of the converter's readers, the format letter given by
// CONVERT_FUZZ_FORMAT at compile time: any bytes give a drawing or a
// message, and a drawing renders without fault.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "convert/convert.h"
#include "convert/ink_render.h"

#ifndef CONVERT_FUZZ_FORMAT
#error "CONVERT_FUZZ_FORMAT must name the format letter of the reader"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixtra::convert;
  ConvertSettings settings;
  settings.dpi = 100;
  Result<Drawing> drawing = ReadDrawing(CONVERT_FUZZ_FORMAT, {data, size}, settings);
  if (!drawing.ok()) return 0;
  const Drawing& d = drawing.value();
  double area = std::max(1.0, double(d.width) * d.height);
  InkOptions small;
  small.scale = std::min(1.0, std::sqrt(20000 / area));
  (void)RenderInk(d, small);
  return 0;
}
