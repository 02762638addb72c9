#pragma once
// The vector overlay of the raster view: the records of a VAF file mapped
// onto the view's window and drawn through a small canvas interface (lines,
// GDI arcs, pens), with the display switches and the "show once" rule.

#include <cstdint>
#include <span>
#include <string>

#include "app/display_settings.h"

namespace pixtra::shell {

// Where the raster went in this paint: the window rectangle (ox, oy,
// targetW × targetH) that shows the image rectangle (sx0, sy0, sourceW × sourceH).
struct OverlayPlace {
  int ox = 0, oy = 0, targetW = 0, targetH = 0;
  int sx0 = 0, sy0 = 0, sourceW = 0, sourceH = 0;
};

enum class OverlayPen { kRed, kBlack, kGreen, kBlue };

class OverlayCanvas {
 public:
  virtual ~OverlayCanvas() = default;
  virtual void SelectPen(OverlayPen pen) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // GDI's Arc: the ellipse in the box, counter-clockwise on the screen from
  // the ray towards (xs, ys) to the ray towards (xe, ye); equal rays draw
  // the whole ellipse.
  virtual void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) = 0;
  // Asked before each record: true stops the drawing (the right button).
  virtual bool StopRequested() = 0;
};

enum class OverlayResult { kNotDrawn, kDrawn, kStopped };

// Consumes a view display mode of 1; draws nothing when the mode is 0, all
// three types are off or there is no file.
bool OverlayActive(DisplaySettings& viewDisplay, bool hasVectorFile);

// Draws the records of a VAF file held in memory (the whole file).
OverlayResult DrawOverlayRecords(std::span<const uint8_t> vaf, const DisplaySettings& display,
                                 const OverlayPlace& place, OverlayCanvas& canvas);

// The whole procedure on the file at `path`: the active check, the file read
// at once, the records. A file that cannot be read draws nothing.
OverlayResult DrawOverlay(DisplaySettings& viewDisplay, const std::string* vectorFile,
                          const OverlayPlace& place, OverlayCanvas& canvas);

}  // namespace pixtra::shell
