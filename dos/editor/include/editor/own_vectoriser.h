#pragma once
// The editor's own vectoriser for thin line images: it follows chains of
// black pixels inside a framed region, keeps the pixels where a chain turns,
// erases what it followed and writes polylines; a second pass joins the two
// chains that leave one start pixel and shifts the coordinates to 0.
//
// Polyline file: records of a 16-byte header (marker -1, n, first end x/y,
// second end x/y, 32-bit offset of the next record) and n points (x, y),
// 16-bit little-endian; a terminator record (marker -1, the rest 0) ends it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/image_store.h"
#include "editor/mouse.h"
#include "pc/pc.h"

namespace pixtra::editor {

// Vector state of the editor, shared by the vectoriser and the vector
// commands.
struct VectorState {
  int32_t lineCount = 0;
  int32_t polylineCount = 0;
  int16_t extentX = 0, extentY = 0;
  int16_t minX = 0, minY = 0;
  double packThreshold = 0.5;
  double xFactor = 1.0, yFactor = 1.0;
};

inline constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

struct Polyline {
  int16_t firstX = 0, firstY = 0, secondX = 0, secondY = 0;
  std::vector<std::pair<int16_t, int16_t>> points;
  friend bool operator==(const Polyline&, const Polyline&) = default;
};

// Reads a polyline file (host side, for tests and the vector commands);
// false when it is cut short or a next-record offset does not follow the
// format.
bool ReadPolylineFile(pc::Dos& dos, const std::string& dosName, std::vector<Polyline>& out);
// Writes the records and the terminator; false on any write error.
bool WritePolylineFile(pc::Dos& dos, const std::string& dosName, const std::vector<Polyline>& in);

class OwnVectoriser {
 public:
  OwnVectoriser(pc::Pc& pc, GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs,
                ImageStore& store, VectorState& vectors)
      : pc_(pc), driver_(driver), mouse_(mouse), dialogs_(dialogs), store_(store), v_(vectors) {}

  void SetFiles(std::string polylineFile, std::string scratchFile) {
    polylines_ = std::move(polylineFile);
    scratch_ = std::move(scratchFile);
  }
  const std::string& PolylineFile() const { return polylines_; }

  // The whole run with its messages, ending with a click.
  void Run(const Region& region);

  // The neighbour choice and the raster search.
  struct Next {
    int direction = -1;
    int count = 0;
  };
  Next NextDirection(int d, int x, int y);
  bool FindNextBlack(int& x, int& y);

 private:
  bool Follow();
  bool Join();
  void ShowNumber(int column, int row, long value);
  bool EscapePressed();

  pc::Pc& pc_;
  GraphicsDriver& driver_;
  MouseLayer& mouse_;
  Dialogs& dialogs_;
  ImageStore& store_;
  VectorState& v_;
  std::string polylines_, scratch_;
  Region region_;
  int minX_ = 9999, minY_ = 9999, maxX_ = 0, maxY_ = 0;
  bool writeError_ = false;
  unsigned escapePolls_ = 0;
};

}  // namespace pixtra::editor
