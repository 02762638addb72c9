#pragma once
// What our SVG and PDF plug-ins share: the page of the drawing at its real
// size in points, read from the frame and the work file's resolution record,
// and the path blocks walked as pieces in page points (y down or up).

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "export/pixtra_plugin.h"

namespace pixtra::plugins {

inline constexpr double kPointsPerMm = 72 / 25.4;
inline constexpr double kLineWidthMm = 0.25;
inline constexpr int32_t kDefaultPixelsPerMetre = 11811;  // 300 dpi

// The one format of the plug-in, defined by each.
extern const PixtraFormatBlock kPluginFormat;

// The work file's path as GetPlugInfo was given it during an export.
inline char workFile[PIXTRA_PLUGIN_PATH_SIZE];

inline void KeepWorkFile(const char* path) {
  std::memcpy(workFile, path, PIXTRA_PLUGIN_PATH_SIZE);
  workFile[PIXTRA_PLUGIN_PATH_SIZE - 1] = 0;
}

// Pixels per metre from the work file's first resolution record (type 10);
// 300 dpi when there is none or the file cannot be read.
inline void ReadResolution(double& ppmX, double& ppmY) {
  ppmX = ppmY = kDefaultPixelsPerMetre;
  std::FILE* f = workFile[0] ? std::fopen(workFile, "rb") : nullptr;
  if (!f) return;
  uint8_t head[3];
  while (std::fread(head, 1, 3, f) == 3) {
    unsigned length = head[1] | head[2] << 8;
    if (head[0] == 10 && length >= 8) {
      uint8_t p[8];
      if (std::fread(p, 1, 8, f) != 8) break;
      int32_t x = int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
      int32_t y = int32_t(p[4] | p[5] << 8 | p[6] << 16 | uint32_t(p[7]) << 24);
      if (x > 0) ppmX = x;
      if (y > 0) ppmY = y;
      break;
    }
    if (std::fseek(f, length, SEEK_CUR) != 0) break;
  }
  std::fclose(f);
}

struct Page {
  double width = 1, height = 1;   // points
  double scaleX = 1, scaleY = 1;  // points per path unit (pixel × 8)
  double lineWidth = kLineWidthMm * kPointsPerMm;
};

// The image is (width value + 10) / 10 by (height value + 10) / 10 pixels.
inline Page PageOf(const double frame[4]) {
  double ppmX, ppmY;
  ReadResolution(ppmX, ppmY);
  Page page;
  double pixelX = 1000.0 / ppmX * kPointsPerMm, pixelY = 1000.0 / ppmY * kPointsPerMm;
  page.width = std::max(1.0, (frame[2] + 10) / 10 * pixelX);
  page.height = std::max(1.0, (frame[3] + 10) / 10 * pixelY);
  page.scaleX = pixelX / 8;
  page.scaleY = pixelY / 8;
  return page;
}

// Calls piece(command, points in page points with y up, count) for each
// command; stops at the two zero bytes, an unknown command or missing points.
template <class F>
void ForEachPiece(const PixtraBlock* commands, const PixtraBlock* points, const Page& page,
                  F piece) {
  if (!commands || !points || !commands->data || !points->data) return;
  auto* c = static_cast<const uint8_t*>(commands->data);
  auto* p = static_cast<const uint8_t*>(points->data);
  uint64_t havePoints = points->size / 16, next = 0;
  for (uint64_t i = 0; i < commands->size && c[i] != 0; ++i) {
    int count = c[i] == 'C' ? 3 : c[i] == 'M' || c[i] == 'L' ? 1 : 0;
    if (count == 0 || havePoints - next < uint64_t(count)) return;
    double xy[6];
    for (int k = 0; k < count; ++k, ++next) {
      double x, y;
      std::memcpy(&x, p + next * 16, 8);  // little endian, as this machine
      std::memcpy(&y, p + next * 16 + 8, 8);
      xy[2 * k] = x * page.scaleX;
      xy[2 * k + 1] = y * page.scaleY;
    }
    piece(c[i], xy, count);
  }
}

inline std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", v);
  return text;
}

// Writes all of `text`; false when the file takes less.
inline bool WriteAll(int32_t file, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(file, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace pixtra::plugins
