#pragma once
// Resolution conversions between dots per inch and pixels per metre.
//
// Both directions truncate toward zero and are computed in x87 extended
// precision (long double) from the double constant 39.37, so that 300 dpi
// gives 11810 pixels per metre (the exact product lies just below 11811) and
// 11810 pixels per metre show as 299 dpi. Stored files depend on these values.

#include <cstdint>

namespace pixtra::raster {

// Resolution of images that come without one (PBM, Sun raster, paste): 300 dpi.
inline constexpr int32_t kDefaultPixelsPerMetre = 11810;

// Resolutions outside 10 to 100000 dpi come from damaged or hostile headers:
// they would make a drawing microscopic or kilometres wide. Readers of such
// files warn and take kDefaultPixelsPerMetre instead.
inline constexpr int32_t kLeastPlausiblePpm = 393;     // 10 dpi
inline constexpr int32_t kMostPlausiblePpm = 3937007;  // 100000 dpi
constexpr bool PlausibleResolution(int32_t ppm) {
  return ppm >= kLeastPlausiblePpm && ppm <= kMostPlausiblePpm;
}

// ppm = dpi × 39.37, truncated.
int32_t DpiToPpm(int32_t dpi);

// dpi = ppm / 39.37, truncated.
int32_t PpmToDpi(int32_t ppm);

// The batch converter's rule for its input bitmap: dpi × 39.36, truncated
// (300 dpi gives 11807).
int32_t DpiToPpmBatch(int32_t dpi);

}  // namespace pixtra::raster
