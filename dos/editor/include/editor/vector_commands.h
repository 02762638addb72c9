#pragma once
// What the editor does with its polylines: packing with a distance
// threshold, showing them over a white screen, rotating them, the vector
// information screen and writing them as a VAF file.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/image_store.h"
#include "editor/mouse.h"
#include "editor/own_vectoriser.h"
#include "pc/pc.h"

namespace pixtra::editor {

// Distance of M from the line through A and J as packing measures it.
double PackDistance(std::pair<int, int> a, std::pair<int, int> m, std::pair<int, int> j);
// The polar point of radius r at angle t (tenths of a degree, counter-
// clockwise with y up).
std::pair<int, int> PolarPoint(int r, int t);
// The points of one polyline after packing.
std::vector<std::pair<int16_t, int16_t>> PackPoints(
    const std::vector<std::pair<int16_t, int16_t>>& points, double threshold);

// Reads a trace vector file record by record (a short record ends it):
// lines, arcs as chains of lines, Beziers as 20 segments, all scaled by s,
// go to `line`; `step` is called once per line, arc and curve. The line and
// object counts are counted anew, minimum and extents taken from a header.
void DrawTraceVaf(const uint8_t* data, size_t size, double s, VectorState& v,
                  const std::function<void(int, int, int, int)>& line,
                  const std::function<void()>& step);

class VectorCommands {
 public:
  VectorCommands(pc::Pc& pc, GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs,
                 ImageStore& store, VectorState& vectors, int& rotationAngle)
      : pc_(pc),
        driver_(driver),
        mouse_(mouse),
        dialogs_(dialogs),
        store_(store),
        v_(vectors),
        angle_(rotationAngle) {}

  void SetFiles(std::string polylineFile, std::string scratchFile) {
    polylines_ = std::move(polylineFile);
    scratch_ = std::move(scratchFile);
  }

  void Pack();                    // command 17
  void ShowPolylines(bool step);  // command 18
  // Draws the trace vector file (after a special vectorisation): lines,
  // arcs as chains of lines, Beziers as 20 segments; counts lines and
  // objects anew and takes minimum and extents from its header.
  void ShowVafFile(bool step);
  void SetTraceFile(std::string dosName) { trace_ = std::move(dosName); }
  void RotatePolylines();                                                      // command 25
  void Information(const std::string& fileName, const std::string& modeName);  // command 23

  // The passes behind them. PackPass: false on a file error (the polyline
  // file is then the one before). RotatePass: false when the file cannot be
  // rewritten or the turned extents would leave the 16-bit range (nothing
  // changed then).
  bool PackPass(double threshold);
  bool RotatePass(int degrees);
  // Writes the polylines as a VAF file; the target is replaced only once it
  // is complete. `clamped` is set when the image size had to be held at 32767
  // for the header's 16-bit fields.
  bool WriteVafFromPolylines(const std::string& dosName, bool* clamped = nullptr);

 private:
  void Box(int column, int row, int w, const char* text);

  pc::Pc& pc_;
  GraphicsDriver& driver_;
  MouseLayer& mouse_;
  Dialogs& dialogs_;
  ImageStore& store_;
  VectorState& v_;
  int& angle_;
  bool StepAfterSegment(bool& step);
  std::string polylines_, scratch_, trace_;
};

}  // namespace pixtra::editor
