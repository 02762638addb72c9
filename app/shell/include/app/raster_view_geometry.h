#pragma once
// The raster view's arithmetic without a window: scaled sizes of the zoom
// codes, scroll bars and ranges, the blits of one paint, fill mode and the
// mapping of window points and rectangles to image pixels.

#include <cstdint>
#include <optional>
#include <ostream>

namespace pixtra::shell {

inline constexpr int16_t kZoomFill = 128;

// The choice dialog's radio identifiers are the zoom codes + 104.
inline constexpr int kZoomDialogOffset = 104;

struct ViewScale {
  int32_t scaledWidth = 0, scaledHeight = 0;
  int lineStep = 1;
  friend bool operator==(const ViewScale&, const ViewScale&) = default;
};

// −4, −3, −2 reduce; 2, 3 enlarge; every other code shows 1:1.
ViewScale ScaleForZoom(int16_t zoomCode, int imageWidth, int imageHeight);

struct ScrollBars {
  bool horizontal = false, vertical = false;
  friend bool operator==(const ScrollBars&, const ScrollBars&) = default;
};
// Which bars a view of the given outer size gets; none in fill mode.
ScrollBars ScrollBarsFor(int16_t zoomCode, int width, int height, const ViewScale& scale,
                         int hScrollHeight, int vScrollWidth);

struct ScrollRange {
  int32_t x = 0, y = 0;
  friend bool operator==(const ScrollRange&, const ScrollRange&) = default;
};
// Scaled size − client size, each at least 0.
ScrollRange ScrollRangeFor(const ViewScale& scale, int clientWidth, int clientHeight);

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r);

// What one paint draws: the image's source rectangle onto the window's
// target rectangle (both empty when there is nothing to draw), and the
// fill factor in fill mode.
struct PaintBlit {
  Rect source, target;
  std::optional<double> fillFactor;
  friend bool operator==(const PaintBlit&, const PaintBlit&) = default;
};

// The paint procedure's arithmetic for the paint rectangle [left, right) ×
// [top, bottom) at the scroll position.
PaintBlit PlanPaint(int16_t zoomCode, int imageWidth, int imageHeight, int clientWidth,
                    int clientHeight, int32_t scrollX, int32_t scrollY, int left, int top,
                    int right, int bottom, bool minimised = false);

// Fill mode: factor and target size of the whole image in the client area.
struct FillTarget {
  double factor = 1;
  int width = 0, height = 0;
};
FillTarget FillTargetFor(int imageWidth, int imageHeight, int clientWidth, int clientHeight);

struct ImagePoint {
  int32_t x = -1, y = -1;
  friend bool operator==(const ImagePoint&, const ImagePoint&) = default;
};

// How the view maps window points: fill mode by the fill factor, the other
// modes by the scroll position and the scale.
struct ViewMapping {
  int16_t zoomCode = 0;
  int imageWidth = 0, imageHeight = 0;
  ViewScale scale;
  double fillFactor = 1;
  int32_t scrollX = 0, scrollY = 0;
};

// Window point to image point; −1 for a coordinate outside the image
// (fill mode makes no range check).
ImagePoint WindowToImage(const ViewMapping& m, int x, int y);

struct ImageRect {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const ImageRect&, const ImageRect&) = default;
};
std::ostream& operator<<(std::ostream& os, const ImageRect& r);
// A dragged rectangle (anchor, corner in window pixels) in image pixels;
// the far corner is one pixel in, and values past the image are pulled back
// to its last pixel.
ImageRect SelectionToImage(const ViewMapping& m, int anchorX, int anchorY, int cornerX,
                           int cornerY);

// The size in window pixels of a w × h image rectangle to be placed.
void PlaceSizeInWindow(const ViewMapping& m, int& w, int& h);

}  // namespace pixtra::shell
