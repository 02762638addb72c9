/*
 * Turns grey pictures into one-bit rasters, and measures and undoes the skew of a scan. A
 * histogram yields the global threshold; the adaptive path uses that only as a floor under its
 * windowed rule. Both paths pack their rows through one helper in which a set bit is white, and
 * the skew search reads ink back in the same bit order. The rotations take the angle that search
 * returns, build a second picture and move it over the old one at the end, so a failed allocation
 * leaves the input as it was.
 */
#include "raster/binarise.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace pixtra::raster {

namespace {

// On failure the bits are empty but the size stays set, so desc must not be read as an image then.
bool AllocateDesc(RasterDesc& desc, int width, int height, uint8_t fill) {
  SetDescSize(desc, width, height);
  try {
    desc.bits.assign(desc.imageSize, fill);
  } catch (const std::bad_alloc&) {
    desc.bits.clear();
    return false;
  }
  return true;
}

// Packs one row: bit 1 (white) where white(x) holds, bit 7 leftmost.
template <typename White>
void PackRow(uint8_t* out, int width, White white) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | (white(x + k) ? 1 : 0));
    *out++ = b;
  }
  // The last partial byte: positions past the width become 1 (white), and the || keeps white()
  // from being asked about them. At width 10 the second byte holds two pixels and six white bits.
  if (x < width) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k)
      b = static_cast<uint8_t>((b << 1) | (x + k >= width || white(x + k)));
    *out = b;
  }
}

// For x = 10 this reads byte 1 and shifts by 5, the third bit from the left. The caller keeps x
// and y inside the image.
bool BlackAt(const RasterDesc& d, int x, int y) {
  const uint8_t byte = d.bits[static_cast<size_t>(y) * d.bytesPerRow + (x >> 3)];
  return !((byte >> (7 - (x & 7))) & 1);
}

}  // namespace

GreyHistogram HistogramOf(const GreyImage& grey) {
  // Four tables, so that runs of one level do not wait on the same counter.
  std::array<GreyHistogram, 4> parts{};
  const uint8_t* p = grey.pixels.data();
  const size_t n = grey.pixels.size();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++parts[0][p[i]];
    ++parts[1][p[i + 1]];
    ++parts[2][p[i + 2]];
    ++parts[3][p[i + 3]];
  }
  for (; i < n; ++i) ++parts[0][p[i]];
  GreyHistogram h{};
  for (int level = 0; level < 256; ++level) {
    h[level] = parts[0][level] + parts[1][level] + parts[2][level] + parts[3][level];
  }
  return h;
}

// Tries each split into levels 0..t and t + 1..255, keeping running sums so that a split costs
// constant time. An empty histogram, or one with a single level, has no split with two filled
// classes and gives 128.
int OtsuThreshold(const GreyHistogram& histogram) {
  double total = 0, sum = 0;
  for (int level = 0; level < 256; ++level) {
    total += static_cast<double>(histogram[level]);
    sum += static_cast<double>(level) * static_cast<double>(histogram[level]);
  }
  if (total == 0) return 128;
  double below = 0, sumBelow = 0, best = -1;
  // Levels no pixel has leave the variance flat between the classes: the
  // threshold goes into the middle of the gap, not onto its dark edge.
  int bestLevel = 0, bestLast = 0;
  for (int t = 0; t < 255; ++t) {
    below += static_cast<double>(histogram[t]);
    sumBelow += static_cast<double>(t) * static_cast<double>(histogram[t]);
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double meanBelow = sumBelow / below;
    const double meanAbove = (sum - sumBelow) / above;
    const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
    // The relative tolerance absorbs rounding, so equal variances across a gap count as one
    // plateau. With equal peaks at 10 and 200 it runs from t = 10 to 199, and the result is 209 /
    // 2 + 1 = 105.
    if (between > best * (1 + 1e-12)) {
      best = between;
      bestLevel = bestLast = t;
    } else if (between >= best * (1 - 1e-12)) {
      bestLast = t;
    }
  }
  // Levels 0..t form the dark class.
  return best < 0 ? 128 : (bestLevel + bestLast) / 2 + 1;
}

int TwoLevelThreshold(const GreyHistogram& histogram) {
  int levels[3];
  int found = 0;
  // Stops at the third level found, which is enough to answer -1 and keeps the index inside
  // levels.
  for (int level = 0; level < 256 && found < 3; ++level) {
    if (histogram[level]) levels[found++] = level;
  }
  if (found == 0) return 128;
  // Grey values end at 255, so 256 turns every pixel black and 0 turns none.
  if (found == 1) return levels[0] < 128 ? 256 : 0;
  // The lighter level itself is the threshold: with 40 and 90 it is 90, so 40 is below it and
  // black while 90 stays white.
  if (found == 2) return levels[1];
  return -1;
}

bool ThresholdGlobal(const GreyImage& grey, int threshold, RasterDesc& desc) {
  if (!AllocateDesc(desc, grey.width, grey.height, 0)) return false;
  for (int y = 0; y < grey.height; ++y) {
    const uint8_t* g = grey.Row(y);
    PackRow(desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, grey.width,
            [&](int x) { return g[x] >= threshold; });
  }
  return true;
}

// Keeps a sum and a sum of squares per column over the window's rows, then turns them into prefix
// sums for each row. Any window's mean and deviation then come from two subtractions each, so the
// cost per pixel does not grow with the radius.
bool ThresholdAdaptive(const GreyImage& grey, int radius, RasterDesc& desc) {
  const int w = grey.width, h = grey.height;
  if (!AllocateDesc(desc, w, h, 0)) return false;
  if (w == 0 || h == 0) return true;
  radius = std::max(1, radius);
  constexpr double kK = 0.2;
  constexpr double kRange = 128.0;
  // Areas darker than half the global threshold are ink whatever their
  // neighbourhood: inside a filled area wider than the window the deviation
  // is low and Sauvola's rule alone would call it paper.
  const int floor = OtsuThreshold(HistogramOf(grey)) / 2;
  std::vector<uint64_t> colSum(w, 0), colSq(w, 0), prefixSum(w + 1, 0), prefixSq(w + 1, 0);
  auto addRow = [&](int y, int sign) {
    const uint8_t* g = grey.Row(y);
    for (int x = 0; x < w; ++x) {
      const uint64_t v = g[x];
      if (sign > 0) {
        colSum[x] += v;
        colSq[x] += v * v;
      } else {
        colSum[x] -= v;
        colSq[x] -= v * v;
      }
    }
  };
  // Loads one row fewer than the first window needs, as the main loop adds row y + radius itself.
  // With radius 2, rows 0 and 1 go in here, y = 0 adds row 2, and y = 3 adds row 5 and drops row
  // 0.
  for (int y = 0; y < std::min(radius, h); ++y) addRow(y, +1);
  for (int y = 0; y < h; ++y) {
    if (y + radius < h) addRow(y + radius, +1);
    if (y - radius - 1 >= 0) addRow(y - radius - 1, -1);
    const int rows = std::min(h - 1, y + radius) - std::max(0, y - radius) + 1;
    for (int x = 0; x < w; ++x) {
      prefixSum[x + 1] = prefixSum[x] + colSum[x];
      prefixSq[x + 1] = prefixSq[x] + colSq[x];
    }
    const uint8_t* g = grey.Row(y);
    PackRow(desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, w, [&](int x) {
      if (g[x] < floor) return false;
      const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
      // The count of pixels really inside the picture: windows are clipped at its edges, not
      // padded.
      const double n = static_cast<double>((x1 - x0 + 1) * rows);
      const double mean = static_cast<double>(prefixSum[x1 + 1] - prefixSum[x0]) / n;
      const double sq = static_cast<double>(prefixSq[x1 + 1] - prefixSq[x0]) / n;
      // Rounding can push the variance of a flat window slightly below zero, which would make the
      // root NaN.
      const double deviation = std::sqrt(std::max(0.0, sq - mean * mean));
      // At mean 200 a flat window gives 200 × 0.8 = 160, and a deviation of 64 gives 200 × 0.9 =
      // 180.
      return g[x] >= mean * (1.0 + kK * (deviation / kRange - 1.0));
    });
  }
  return true;
}

double FindSkewDegrees(const RasterDesc& desc, double maxDegrees) {
  // A sample of the ink: at most this many pixels take part in each trial.
  constexpr size_t kMaxSamples = 250000;
  if (desc.bits.size() < desc.imageSize) return 0.0;
  size_t ink = 0;
  for (int y = 0; y < desc.height; ++y) {
    for (int x = 0; x < desc.width; ++x) ink += BlackAt(desc, x, y);
  }
  if (ink == 0) return 0.0;
  // Rounded up to stay within the sample limit: 600000 ink pixels give a stride of 3 and 200000
  // points.
  const size_t stride = (ink + kMaxSamples - 1) / kMaxSamples;
  std::vector<std::pair<float, float>> points;
  points.reserve(std::min(ink, kMaxSamples) + 1);
  const float cx = desc.width / 2.0f, cy = desc.height / 2.0f;
  size_t k = 0;
  for (int y = 0; y < desc.height; ++y) {
    for (int x = 0; x < desc.width; ++x) {
      if (BlackAt(desc, x, y) && k++ % stride == 0) points.emplace_back(x - cx, y - cy);
    }
  }
  // Turned points lie within half a diagonal of the centre, so adding the full diagonal keeps each
  // index positive and inside the tables.
  const int diagonal = static_cast<int>(std::hypot(desc.width, desc.height)) + 4;
  std::vector<uint32_t> rows(2 * diagonal + 1), cols(2 * diagonal + 1);
  // How straight the rows and columns of ink run when the image is turned
  // back by `degrees`: the sum of the squared projection profiles.
  auto score = [&](double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    std::fill(rows.begin(), rows.end(), 0);
    std::fill(cols.begin(), cols.end(), 0);
    for (const auto& [x, y] : points) {
      ++rows[static_cast<size_t>(std::lround(y * c - x * s) + diagonal)];
      ++cols[static_cast<size_t>(std::lround(x * c + y * s) + diagonal)];
    }
    // The number of points is the same for each angle, so the squares reward concentration: ten
    // points in one row score 100, spread over ten rows only 10.
    double sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      sum += static_cast<double>(rows[i]) * rows[i] + static_cast<double>(cols[i]) * cols[i];
    }
    return sum;
  };
  // Zero is scored first and only a strictly better angle replaces it, so a tie leaves the image
  // unturned.
  double best = 0, bestScore = score(0);
  double step = 0.25, low = -maxDegrees, high = maxDegrees;
  // Each round searches one old step either side of the best angle with a step ten times finer,
  // from 0.25° down to 0.00025°. The 1e-9 keeps the upper end in the loop despite accumulated
  // rounding.
  for (int round = 0; round < 4; ++round) {
    for (double d = low; d <= high + 1e-9; d += step) {
      const double v = score(d);
      if (v > bestScore) {
        bestScore = v;
        best = d;
      }
    }
    low = std::max(-maxDegrees, best - step);
    high = std::min(maxDegrees, best + step);
    step /= 10;
  }
  return best;
}

bool RotateImage(RasterDesc& desc, double degrees) {
  if (desc.bits.size() < desc.imageSize) return false;
  RasterDesc out;
  if (!AllocateDesc(out, desc.width, desc.height, 0xFF)) return false;
  // out is a fresh desc, so the resolution must be carried over before it replaces the old one.
  out.xResolution = desc.xResolution;
  out.yResolution = desc.yResolution;
  const double a = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double cx = desc.width / 2.0, cy = desc.height / 2.0;
  auto ink = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < desc.width && y < desc.height && BlackAt(desc, x, y) ? 1.0 : 0.0;
  };
  for (int v = 0; v < desc.height; ++v) {
    uint8_t* row = out.bits.data() + static_cast<size_t>(v) * out.bytesPerRow;
    const double dv = v + 0.5 - cy;
    // Source of (u, v): the point that the skew carried there, in pixel
    // centres; the ink between the four nearest pixels decides, so edges
    // come out as the straight lines they were rather than in steps.
    double sx = cx + (0.5 - cx) * c - dv * s - 0.5, sy = cy + (0.5 - cx) * s + dv * c - 0.5;
    for (int u = 0; u < desc.width; ++u, sx += c, sy += s) {
      // floor, not a cast, because sources can be negative: -0.3 must give pixel -1 with weight
      // 0.7 on pixel 0.
      const double fx = std::floor(sx), fy = std::floor(sy);
      const int x = static_cast<int>(fx), y = static_cast<int>(fy);
      const double wx = sx - fx, wy = sy - fy;
      const double top = ink(x, y) * (1 - wx) + ink(x + 1, y) * wx;
      const double bottom = ink(x, y + 1) * (1 - wx) + ink(x + 1, y + 1) * wx;
      if (top * (1 - wy) + bottom * wy >= 0.5) {
        // out starts all white, so only ink needs a write.
        row[u >> 3] &= static_cast<uint8_t>(~(0x80 >> (u & 7)));
      }
    }
  }
  desc = std::move(out);
  return true;
}

// Works as RotateImage does, but stores the blended value instead of deciding at one half. Pixels
// on the border mix with `outside`.
bool RotateGrey(GreyImage& grey, double degrees, uint8_t outside) {
  if (grey.pixels.size() < static_cast<size_t>(grey.width) * grey.height) return false;
  GreyImage out;
  out.width = grey.width;
  out.height = grey.height;
  try {
    out.pixels.assign(grey.pixels.size(), outside);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const double a = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double cx = grey.width / 2.0, cy = grey.height / 2.0;
  auto at = [&](int x, int y) -> double {
    return x >= 0 && y >= 0 && x < grey.width && y < grey.height ? grey.At(x, y) : outside;
  };
  for (int v = 0; v < grey.height; ++v) {
    uint8_t* row = out.Row(v);
    const double dv = v + 0.5 - cy;
    double sx = cx + (0.5 - cx) * c - dv * s - 0.5, sy = cy + (0.5 - cx) * s + dv * c - 0.5;
    for (int u = 0; u < grey.width; ++u, sx += c, sy += s) {
      const double fx = std::floor(sx), fy = std::floor(sy);
      const int x = static_cast<int>(fx), y = static_cast<int>(fy);
      const double wx = sx - fx, wy = sy - fy;
      const double top = at(x, y) * (1 - wx) + at(x + 1, y) * wx;
      const double bottom = at(x, y + 1) * (1 - wx) + at(x + 1, y + 1) * wx;
      // The four weights sum to 1, so the result stays within 0..255 and the cast loses nothing.
      row[u] = static_cast<uint8_t>(std::lround(top * (1 - wy) + bottom * wy));
    }
  }
  grey = std::move(out);
  return true;
}

}  // namespace pixtra::raster
