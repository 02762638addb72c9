#pragma once
// Small plain pictures for the editor's image tests: written as rows of
// '#' and '.', read back from the image work file.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor_rig.h"

namespace pixtra::editor::test {

// A plain picture: one bool per pixel, true = black.
struct Picture {
  int w = 0, h = 0;
  std::vector<bool> px;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < w && y < h && px[static_cast<size_t>(y) * w + x];
  }
  friend bool operator==(const Picture&, const Picture&) = default;
};

inline Picture FromRows(const std::vector<std::string>& rows) {
  Picture p{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (const auto& r : rows)
    for (char c : r) p.px.push_back(c == '#');
  return p;
}

inline std::string Show(const Picture& p) {
  std::string out;
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) out += p.At(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

inline Picture ReadBack(Rig& rig) {
  const ImageMetrics& m = rig.editor.Store().Metrics();
  std::ifstream in(rig.dir / "PXT$$$$1.PXT", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Picture p{m.width, m.height, {}};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      p.px.push_back(!((bytes[static_cast<size_t>(y) * m.bytesPerRow + x / 8] >> (7 - x % 8)) & 1));
  return p;
}

// What the screen shows now (80 bytes per row, pointer hidden meanwhile),
// and whether a pixel of it is black.
inline std::vector<uint8_t> ScreenNow(Rig& rig) {
  std::vector<uint8_t> screen(80 * 480);
  rig.editor.Mouse().Hide();
  rig.editor.Driver().ReadScreen(80, 480, screen.data());
  rig.editor.Mouse().Show();
  return screen;
}
inline bool ScreenBlack(const std::vector<uint8_t>& screen, int x, int y) {
  return !((screen[static_cast<size_t>(y) * 80 + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1);
}

// Loads a picture as the current image.
inline bool Load(Rig& rig, const Picture& p) {
  return rig.Image(p.w, p.h, [&](int x, int y) { return p.At(x, y); });
}

}  // namespace pixtra::editor::test
