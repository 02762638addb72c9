#pragma once
// Reads the PNM files that peer converters print (P1, P4, P5, P6 with
// maxval below 256) into an ASCII picture: a pixel is black when all its
// samples are below half the maxval.

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace pixtra::raster::testing {

inline std::optional<std::string> PnmToAscii(const std::vector<uint8_t>& b) {
  size_t i = 0;
  auto skipSpace = [&] {
    for (;;) {
      while (i < b.size() && std::isspace(b[i])) ++i;
      if (i < b.size() && b[i] == '#') {
        while (i < b.size() && b[i] != '\n') ++i;
      } else {
        return;
      }
    }
  };
  auto number = [&]() -> long {
    skipSpace();
    long v = 0;
    bool any = false;
    while (i < b.size() && std::isdigit(b[i])) {
      v = v * 10 + (b[i++] - '0');
      any = true;
    }
    return any ? v : -1;
  };
  if (b.size() < 2 || b[0] != 'P') return std::nullopt;
  const char kind = static_cast<char>(b[1]);
  i = 2;
  const long width = number(), height = number();
  const long maxval = (kind == '1' || kind == '4') ? 1 : number();
  if (width < 0 || height < 0 || maxval <= 0 || maxval > 255) return std::nullopt;
  ++i;  // the single white-space byte before raster data
  std::string out;
  const size_t channels = kind == '6' ? 3 : 1;
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      bool black = false;
      if (kind == '4') {
        const size_t at = i + static_cast<size_t>(y) * ((width + 7) / 8) + x / 8;
        if (at >= b.size()) return std::nullopt;
        black = (b[at] >> (7 - x % 8)) & 1;
      } else if (kind == '1') {
        skipSpace();
        if (i >= b.size()) return std::nullopt;
        black = b[i++] == '1';
      } else if (kind == '5' || kind == '6') {
        black = true;
        for (size_t c = 0; c < channels; ++c) {
          const size_t at = i + (static_cast<size_t>(y) * width + x) * channels + c;
          if (at >= b.size()) return std::nullopt;
          black = black && b[at] * 2 < maxval;
        }
      } else {
        return std::nullopt;
      }
      out += black ? '*' : '-';
    }
    out += '\n';
  }
  return out;
}

}  // namespace pixtra::raster::testing
