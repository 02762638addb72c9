#pragma once
// Drawings, temporary directories and image comparison for the converter's tests.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/ink_render.h"

namespace pixtra::convert::testing {

// A fresh directory under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("pixtra-convert-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline LineSegment L(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y2}}; }

// An arc with end points on its circle, run from angle1 to angle2 (or back).
inline ArcSegment A(double cx, double cy, double r, double a1, double a2, bool back = false) {
  ArcSegment a{{cx, cy}, r, a1, a2, {}, {}};
  Point p1 = ArcPoint(a, a1), p2 = ArcPoint(a, a2);
  a.from = back ? p2 : p1;
  a.to = back ? p1 : p2;
  return a;
}

// A small technical drawing of 600 × 400 pixels at 100 dpi: a frame
// object, loose lines, a full circle, arcs both ways, a Bezier S-curve and
// an object mixing lines, an arc and a Bezier. Coordinates are whole pixels
// (as in a VAF file).
inline Drawing SampleDrawing() {
  Drawing d;
  d.width = 600;
  d.height = 400;
  d.ppmX = d.ppmY = 3937;  // 100 dpi
  auto add = [&](Segment s) { d.segments.push_back(s); };
  size_t first = d.segments.size();
  add(L(40, 40, 560, 40));
  add(L(560, 40, 560, 360));
  add(L(560, 360, 40, 360));
  add(L(40, 360, 40, 40));
  d.objects.push_back({first, d.segments.size()});
  add(L(80, 80, 300, 200));
  add(L(80, 200, 300, 80));
  add(A(420, 140, 60, 0, 360));
  add(A(420, 140, 30, 30, 150));
  add(A(150, 290, 50, 200, 340, true));
  add(BezierSegment{{330, 300}, {380, 200}, {450, 380}, {520, 280}});
  first = d.segments.size();
  add(L(100, 330, 200, 330));
  add(A(200, 300, 30, 270, 450));
  add(BezierSegment{{200, 270}, {170, 240}, {130, 260}, {100, 240}});
  d.objects.push_back({first, d.segments.size()});
  return d;
}

inline std::filesystem::path Program(const std::string& name) {
  return std::filesystem::path(PIXTRA_BIN_DIR) / name;
}

// Runs a shell command, returns its exit status (-1 when it did not run).
inline int RunCommand(const std::string& command) {
  int rc = std::system(command.c_str());
  if (rc == -1) return -1;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
}

inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Intersection over union of ink after moving each image's ink box to the
// origin (peers place a drawing by its ink, not by its frame); the best of
// the shifts by up to two pixels, since an edge may round either way.
inline double AlignedIoU(const InkImage& a, const InkImage& b) {
  auto box = [](const InkImage& img, int& x0, int& y0) {
    x0 = img.width, y0 = img.height;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.At(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y);
  };
  int ax, ay, bx, by;
  box(a, ax, ay);
  box(b, bx, by);
  double best = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      long both = 0, either = 0;
      for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
          int xb = x - ax + bx + dx, yb = y - ay + by + dy;
          bool ia = a.At(x, y);
          bool ib = xb >= 0 && yb >= 0 && xb < b.width && yb < b.height && b.At(xb, yb);
          both += ia && ib;
          either += ia || ib;
        }
      }
      long inkB = 0;  // ink of b that falls outside a's frame still counts against
      for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
          int xa = x + ax - bx - dx, ya = y + ay - by - dy;
          if (b.At(x, y) && !(xa >= 0 && ya >= 0 && xa < a.width && ya < a.height)) ++inkB;
        }
      }
      either += inkB;
      if (either > 0) best = std::max(best, double(both) / double(either));
    }
  }
  return best;
}

// Plain IoU of two images of the same frame.
inline double IoU(const InkImage& a, const InkImage& b) {
  long both = 0, either = 0;
  for (int y = 0; y < std::max(a.height, b.height); ++y) {
    for (int x = 0; x < std::max(a.width, b.width); ++x) {
      bool ia = x < a.width && y < a.height && a.At(x, y);
      bool ib = x < b.width && y < b.height && b.At(x, y);
      both += ia && ib;
      either += ia || ib;
    }
  }
  return either == 0 ? 1.0 : double(both) / double(either);
}

}  // namespace pixtra::convert::testing

namespace pixtra::convert::testing {

// Reads a PBM (P4), PGM (P5) or PPM (P6) file as ink: black bits, or grey
// and colour pixels darker than half. An empty image when it cannot.
inline InkImage LoadPnm(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  InkImage img;
  size_t pos = 0;
  auto token = [&]() -> long {
    for (;;) {
      while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
      if (pos < bytes.size() && bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    long v = 0;
    bool any = false;
    while (pos < bytes.size() && std::isdigit(bytes[pos]))
      v = v * 10 + (bytes[pos++] - '0'), any = true;
    return any ? v : -1;
  };
  if (bytes.size() < 3 || bytes[0] != 'P') return img;
  char kind = char(bytes[1]);
  pos = 2;
  long w = token(), h = token(), max = kind == '4' ? 1 : token();
  if (w <= 0 || h <= 0 || max <= 0 || max > 255) return img;
  ++pos;  // the single blank after the header
  size_t channels = kind == '6' ? 3 : 1;
  size_t need = kind == '4' ? size_t((w + 7) / 8) * h : size_t(w) * h * channels;
  if (pos + need > bytes.size()) return img;
  img.width = int(w);
  img.height = int(h);
  img.ink.assign(size_t(w) * h, 0);
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      bool ink;
      if (kind == '4') {
        ink = bytes[pos + y * ((w + 7) / 8) + x / 8] & (0x80 >> (x % 8));
      } else {
        const uint8_t* p = &bytes[pos + (size_t(y) * w + x) * channels];
        int grey = channels == 3 ? (p[0] + p[1] + p[2]) / 3 : p[0];
        ink = grey * 2 < max;
      }
      img.ink[size_t(y) * w + x] = ink;
    }
  }
  return img;
}

// Box of the ink; empty (maxX < minX) without ink.
inline Box InkBox(const InkImage& img) {
  Box b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y)) b.Add(Point{double(x), double(y)});
  return b;
}

// IoU after stretching b's ink box onto a's (for peers that fit a drawing
// into their own frame).
inline double FittedIoU(const InkImage& a, const InkImage& b) {
  Box ba = InkBox(a), bb = InkBox(b);
  if (ba.empty() || bb.empty()) return 0;
  double sx = (bb.maxX - bb.minX + 1) / (ba.maxX - ba.minX + 1);
  double sy = (bb.maxY - bb.minY + 1) / (ba.maxY - ba.minY + 1);
  long both = 0, either = 0;
  for (int y = int(ba.minY); y <= int(ba.maxY); ++y) {
    for (int x = int(ba.minX); x <= int(ba.maxX); ++x) {
      int xb = int(bb.minX + (x - ba.minX + 0.5) * sx),
          yb = int(bb.minY + (y - ba.minY + 0.5) * sy);
      bool ia = a.At(x, y);
      bool ib = xb < b.width && yb < b.height && b.At(xb, yb);
      both += ia && ib;
      either += ia || ib;
    }
  }
  return either == 0 ? 0 : double(both) / double(either);
}

}  // namespace pixtra::convert::testing

namespace pixtra::convert::testing {

// The share of ink pixels of each image that have ink of the other within
// `radius` pixels, the smaller of the two; b is first placed onto a by its
// ink box (moved, or also stretched when `stretch`). For peers whose own
// pen or page fitting makes an ink-for-ink comparison meaningless.
inline double NearAgreement(const InkImage& a, const InkImage& b, int radius, bool stretch) {
  Box ba = InkBox(a), bb = InkBox(b);
  if (ba.empty() || bb.empty()) return 0;
  double sx = stretch ? (bb.maxX - bb.minX + 1) / (ba.maxX - ba.minX + 1) : 1;
  double sy = stretch ? (bb.maxY - bb.minY + 1) / (ba.maxY - ba.minY + 1) : 1;
  InkImage placed{a.width, a.height, std::vector<uint8_t>(a.ink.size(), 0)};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      int xb = int(std::floor(bb.minX + (x - ba.minX + 0.5) * sx));
      int yb = int(std::floor(bb.minY + (y - ba.minY + 0.5) * sy));
      placed.ink[size_t(y) * a.width + x] =
          xb >= 0 && yb >= 0 && xb < b.width && yb < b.height && b.At(xb, yb);
    }
  }
  auto share = [&](const InkImage& p, const InkImage& q) {
    long ink = 0, near = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (!p.At(x, y)) continue;
        ++ink;
        bool found = false;
        for (int dy = -radius; dy <= radius && !found; ++dy)
          for (int dx = -radius; dx <= radius && !found; ++dx) {
            int u = x + dx, v = y + dy;
            found = u >= 0 && v >= 0 && u < q.width && v < q.height && q.At(u, v);
          }
        near += found;
      }
    }
    return ink == 0 ? 0.0 : double(near) / double(ink);
  };
  return std::min(share(a, placed), share(placed, a));
}

}  // namespace pixtra::convert::testing
