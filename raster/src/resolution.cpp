#include "raster/resolution.h"

namespace pixtra::raster {

namespace {

// The factors are double constants widened to extended precision, as the x87
// loads them; a long double literal would give different truncations.
constexpr double kInchesFactor = 39.37;
constexpr double kBatchFactor = 39.36;

int32_t Truncate(long double v) {
  if (v >= 2147483647.0L) return INT32_MAX;
  if (v <= -2147483648.0L) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t DpiToPpm(int32_t dpi) {
  return Truncate(static_cast<long double>(dpi) * static_cast<long double>(kInchesFactor));
}

int32_t PpmToDpi(int32_t ppm) {
  return Truncate(static_cast<long double>(ppm) / static_cast<long double>(kInchesFactor));
}

int32_t DpiToPpmBatch(int32_t dpi) {
  return Truncate(static_cast<long double>(dpi) * static_cast<long double>(kBatchFactor));
}

}  // namespace pixtra::raster
