#pragma once
// A centre-line run held open over an ASCII-art bitmap, so tests can call the
// tracer and the path stages directly, and helpers to draw thin test lines.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "trace_bitmap_fixture.h"
#include "vectoriser/path_point_table.h"
#include "vectoriser/trace_run.h"

namespace pixtra::vectoriser::testing {

class OpenCentreLineRun {
 public:
  explicit OpenCentreLineRun(const std::string& art, const VectoriserOptions& options = {},
                             const ShellValues& shell = {})
      : shell_(shell) {
    bmp_ = TempPath("centre-line.bmp");
    vafPath_ = TempPath("centre-line.vaf");
    WriteTraceBitmap(bmp_, art);
    engine_.options = options;
    opened_ =
        image_.Open(bmp_, engine_.rowCacheBudget, &frontEnd_) == 0 && engine_.vaf.Open(vafPath_);
    run_ = std::make_unique<TraceRun>(engine_, image_, frontEnd_, shell_);
    run_->StartScan();
  }

  bool opened() const { return opened_; }
  TraceRun& run() { return *run_; }
  RasterRowSource& image() { return image_; }

  // The pixels with their marks: '*' 0, '-' 1, '2', '3'.
  std::string Marks() {
    std::string art;
    for (int y = 0; y <= image_.lastRow(); ++y) {
      for (int x = 0; x <= image_.lastColumn(); ++x) art += "*-23"[image_.PixelAt(y, x)];
      art += '\n';
    }
    return art;
  }

  // Finishes the file and reads it back.
  VafDocument Finish() {
    run_->FinishScan();
    engine_.vaf.Close();
    return ReadVafFile(vafPath_).document;
  }

 private:
  std::filesystem::path bmp_, vafPath_;
  EngineState engine_;
  SilentFrontEnd frontEnd_;
  RasterRowSource image_;
  ShellValues shell_;
  std::unique_ptr<TraceRun> run_;
  bool opened_ = false;
};

// A blank art canvas to draw thin lines into.
class ArtCanvas {
 public:
  ArtCanvas(int width, int height) : rows_(size_t(height), std::string(size_t(width), '-')) {}

  void Set(int x, int y) {
    if (y >= 0 && y < int(rows_.size()) && x >= 0 && x < int(rows_[0].size())) {
      rows_[size_t(y)][size_t(x)] = '*';
    }
  }
  // An 8-connected one-pixel line.
  void Line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
      Set(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  std::string Art() const {
    std::string art;
    for (const auto& r : rows_) art += r + "\n";
    return art;
  }

 private:
  std::vector<std::string> rows_;
};

// The drawing records of a document, without the object brackets.
inline std::vector<VafElement> Strokes(const VafDocument& doc) {
  std::vector<VafElement> out;
  for (const VafElement& e : doc.elements) {
    if (std::holds_alternative<VafLine>(e) || std::holds_alternative<VafArc>(e) ||
        std::holds_alternative<VafBezier>(e)) {
      out.push_back(e);
    }
  }
  return out;
}

inline std::string Describe(const VafDocument& doc) {
  std::ostringstream os;
  for (const VafElement& e : doc.elements) {
    std::visit(
        [&](const auto& r) {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, VafObjectBegin>) {
            os << "begin\n";
          } else if constexpr (std::is_same_v<T, VafObjectEnd>) {
            os << "end\n";
          } else {
            os << r << "\n";
          }
        },
        e);
  }
  return os.str();
}

}  // namespace pixtra::vectoriser::testing
