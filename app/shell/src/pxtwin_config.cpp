/*
 * Computes the program's paths, reads and writes its INI keys, and builds title and status texts.
 * The caller fills in installDir before ReadConfig, which uses it as the fallback for the filter
 * path, and workDir before FormWorkPaths. At the end ConfigAtExit turns the configuration into an
 * ordered key list and WriteConfig stores it in that order.
 */
#include "app/pxtwin_config.h"

#include <cstdio>

#include "platform/win/profile.h"

namespace pixtra::shell {

bool PathFits(std::string_view path) { return path.size() <= kMaxPathBytes; }

std::string PathTooLongMessage(std::string_view path) {
  // substr stops at the end of a shorter path, so any length is accepted; the dots are appended in
  // every case.
  std::string shown(path.substr(0, 60));
  return "Pfad zu lang (höchstens " + std::to_string(kMaxPathBytes) + " Zeichen): " + shown + "...";
}

// "/opt/pixtra/pxtwin" gives "/opt/pixtra". A program directly below the root gives an empty
// string, unlike DirectoryOf, which keeps "/".
std::string InstallDirectory(std::string_view programPath) {
  size_t slash = programPath.rfind('/');
  if (slash == std::string_view::npos) return std::string(programPath);
  return std::string(programPath.substr(0, slash));
}

void FormWorkPaths(PxtwinConfig& config) {
  config.bitmapWorkFile = config.workDir + "/trace.bmp";
  config.vectorWorkFile = config.workDir + "/trace.vaf";
  config.optionsWorkFile = config.workDir + "/trace.opt";
  config.logWorkFile = config.workDir + "/trace.err";
}

std::vector<std::string> ReadConfig(const win::ProfileFile& ini, PxtwinConfig& config) {
  std::vector<std::string> messages;
  auto path = [&](std::string_view key, std::string fallback) {
    auto value = ini.Get(kIniSection, key);
    if (!value) return fallback;
    if (!PathFits(*value)) {
      messages.push_back(std::string(key) + ": " + PathTooLongMessage(*value));
      return fallback;
    }
    return *value;
  };
  auto number = [&](std::string_view key, int fallback) {
    auto value = ini.Get(kIniSection, key);
    if (!value) return fallback;
    // Text that yields no number falls back just as a missing key does.
    int n = win::ProfileInt(*value).value_or(fallback);
    // The window fields are 16-bit.
    return n < -32768 || n > 32767 ? fallback : n;
  };
  config.lastDir = path("Lastdir", "");
  config.filterPath = path("FilterPath", config.installDir);
  config.geometry.zoomed = number("Zoomed", 0) != 0;
  config.geometry.x = number("X", 0);
  config.geometry.y = number("Y", 0);
  config.geometry.w = number("W", 640);
  config.geometry.h = number("H", 400);
  config.geometry.iconic = false;
  return messages;
}

std::vector<std::pair<std::string, std::string>> ConfigAtExit(const PxtwinConfig& config) {
  std::vector<std::pair<std::string, std::string>> keys;
  // A copy, so clearing zoomed below leaves the caller's configuration unchanged.
  WindowGeometry g = config.geometry;
  keys.emplace_back("InstallDir", config.installDir);
  keys.emplace_back("Lastdir", config.lastDir);
  keys.emplace_back("FilterPath", config.filterPath);
  keys.emplace_back("Zoomed", g.zoomed ? "1" : "0");
  auto geometry = [&](int x, int y, int w, int h) {
    keys.emplace_back("X", std::to_string(x));
    keys.emplace_back("Y", std::to_string(y));
    keys.emplace_back("W", std::to_string(w));
    keys.emplace_back("H", std::to_string(h));
  };
  // Must come before the maximised case: that one clears g.zoomed, and a later test for a normal
  // window would then add the geometry keys a second time.
  if (!g.zoomed && !g.iconic) geometry(g.x, g.y, g.w, g.h);
  if (g.zoomed && !g.iconic) {
    g.zoomed = false;
    // Five pixels off each side: a frame at 0, 0 of 1024 × 768 is stored as 5, 5, 1014, 758.
    geometry(g.x + 5, g.y + 5, g.w - 10, g.h - 10);
  }
  // Reads 0 after the maximised case above, but still 1 for a window that is both zoomed and
  // iconic.
  keys.emplace_back("Zoomed", g.zoomed ? "1" : "0");
  return keys;
}

void WriteConfig(win::ProfileFile& ini, const PxtwinConfig& config) {
  for (const auto& [key, value] : ConfigAtExit(config)) ini.Set(kIniSection, key, value);
}

std::string StartStatusText() {
  return "Pixtra für Windows, Version 4.0 (" + std::string(kBuildDate) + ")";
}

std::string ImageTitle(std::string_view name) { return "Pixtra: " + std::string(name); }

// 640 × 400 gives 256000 / 4000 = 64; the division drops the remainder, so small images show 0.
int32_t KByte(int32_t width, int32_t height) {
  // The product of two 16-bit-sized sides fits 32 bits; wider images wrap as the field does.
  return static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(height)) / 4000;
}

std::string BitmapStatusText(std::string_view name, int32_t width, int32_t height) {
  // Holds only the numbers, at most 11 characters each; the name is joined outside the buffer and
  // may have any length.
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, "  %ld x %ld  %ld kByte", static_cast<long>(width),
                static_cast<long>(height), static_cast<long>(KByte(width, height)));
  return "Pixtra: Bitmapfile: " + std::string(name) + numbers;
}

std::string DirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  // Cutting at position 0 would leave an empty string, which here means a path without a
  // directory.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace pixtra::shell
