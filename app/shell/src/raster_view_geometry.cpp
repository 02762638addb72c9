/*
 * Converts between image pixels and window pixels for a scrolled and zoomed raster view.
 * ScaleForZoom turns a zoom code into a scaled size, which the scroll bar and scroll range
 * functions compare with the client area. PlanPaint works from a window rectangle back to the
 * image part to copy there; in fill mode it takes its numbers from FillTargetFor instead. Points,
 * selections and sizes are converted through a ViewMapping that must carry the scale or fill
 * factor in force. Nothing here keeps state between calls.
 */
#include "app/raster_view_geometry.h"

#include <algorithm>

namespace pixtra::shell {
namespace {

// Code -1 is left out on purpose of the range: it has no case in ScaleForZoom either, so it shows
// the image at 1:1.
bool Reducing(int16_t code) { return code >= -4 && code <= -2; }
bool Enlarging(int16_t code) { return code == 2 || code == 3; }

}  // namespace

// Divisions round down, so 101 x 50 at code -4 becomes 25 x 12. A code without a case, fill mode
// included, keeps the image size.
ViewScale ScaleForZoom(int16_t code, int w, int h) {
  switch (code) {
    case 2:
      return {w * 2, h * 2, 2};
    case 3:
      return {w * 3, h * 3, 3};
    case -4:
      return {w >> 2, h >> 2, 1};
    case -3:
      return {w / 3, h / 3, 1};
    case -2:
      return {w >> 1, h >> 1, 1};
    default:
      return {w, h, 1};
  }
}

ScrollBars ScrollBarsFor(int16_t code, int width, int height, const ViewScale& s, int hScrollHeight,
                         int vScrollWidth) {
  ScrollBars bars;
  if (code == kZoomFill) return bars;
  // One bar takes room from the other direction, so each test repeats the opposite one with the
  // bar's thickness taken off. For a 200 x 100 picture, 16 pixel bars and a 150 x 110 window, the
  // horizontal bar leaves 94 rows, and that makes the vertical bar necessary too.
  if (width < s.scaledWidth) {
    bars.horizontal = true;
    if (height - hScrollHeight < s.scaledHeight) bars.vertical = true;
  }
  if (height < s.scaledHeight) {
    bars.vertical = true;
    if (width - vScrollWidth < s.scaledWidth) bars.horizontal = true;
  }
  return bars;
}

ScrollRange ScrollRangeFor(const ViewScale& s, int clientWidth, int clientHeight) {
  return {std::max<int32_t>(s.scaledWidth - clientWidth, 0),
          std::max<int32_t>(s.scaledHeight - clientHeight, 0)};
}

FillTarget FillTargetFor(int imageWidth, int imageHeight, int clientWidth, int clientHeight) {
  FillTarget t;
  if (clientWidth <= 0 || clientHeight <= 0) return t;
  // These are image pixels per window pixel. The larger ratio wins, so the whole image fits and
  // keeps its proportions: 2000 x 1000 in 500 x 400 gives 4 and 2.5, hence 500 wide and 400 * 2.5
  // / 4 = 250 high.
  double rx = static_cast<double>(imageWidth) / clientWidth;
  double ry = static_cast<double>(imageHeight) / clientHeight;
  if (rx > ry) {
    t.factor = rx;
    t.width = clientWidth;
    t.height = static_cast<int>(clientHeight * ry / rx);
  } else {
    t.factor = ry;
    // An image with both sides 0 arrives here with both ratios 0; the test avoids 0 / 0.
    t.width = ry > 0 ? static_cast<int>(clientWidth * rx / ry) : 0;
    t.height = clientHeight;
  }
  return t;
}

PaintBlit PlanPaint(int16_t code, int imageWidth, int imageHeight, int clientWidth,
                    int clientHeight, int32_t scrollX, int32_t scrollY, int left, int top,
                    int right, int bottom, bool minimised) {
  PaintBlit blit;
  if (code == kZoomFill || minimised) {
    FillTarget t = FillTargetFor(imageWidth, imageHeight, clientWidth, clientHeight);
    blit.fillFactor = t.factor;
    blit.source = {0, 0, imageWidth, imageHeight};
    blit.target = {0, 0, t.width, t.height};
    return blit;
  }
  ViewScale s = ScaleForZoom(code, imageWidth, imageHeight);
  int32_t sx = scrollX + left, sy = scrollY + top;
  // Both ends are inclusive and stop at the last scaled pixel, hence the + 1 in the sizes below.
  // Scroll 30 and right 100 give an end of 131 and a width of 102.
  int32_t rightEnd = std::min<int32_t>(scrollX + right + 1, s.scaledWidth - 1);
  int32_t bottomEnd = std::min<int32_t>(scrollY + bottom + 1, s.scaledHeight - 1);
  int32_t w = rightEnd - sx + 1, h = bottomEnd - sy + 1;
  if (w <= 0 || h <= 0) return blit;
  if (Reducing(code)) {
    // The source is n times the target: at code -2 a target width of 52 reads 104 image pixels.
    int n = -code;
    blit.source = {n * sx, n * sy, n * w, n * h};
    blit.target = {left, top, w, h};
  } else if (Enlarging(code) || code == 1) {
    // Unsigned divisions: the scroll position is never negative.
    int n = code;
    // Sizes are cut to whole source pixels so that the stretch factor is exactly n. At code 2 a
    // width of 101 reads 50 pixels and fills 100.
    blit.source = {sx / n, sy / n, w / n, h / n};
    blit.target = {left, top, w / n * n, h / n * n};
  } else {
    blit.source = {sx, sy, w, h};
    blit.target = {left, top, w, h};
  }
  return blit;
}

ImagePoint WindowToImage(const ViewMapping& m, int x, int y) {
  if (m.zoomCode == kZoomFill) {
    return {static_cast<int32_t>(x * m.fillFactor), static_cast<int32_t>(y * m.fillFactor)};
  }
  // The ratio comes from the rounded scaled size, not from the zoom code: 101 columns shown as 25
  // give 4.04 per window pixel. The lower bound of 1 prevents a division by zero.
  double fx = static_cast<double>(m.imageWidth) / std::max<int32_t>(m.scale.scaledWidth, 1);
  double fy = static_cast<double>(m.imageHeight) / std::max<int32_t>(m.scale.scaledHeight, 1);
  auto ix = static_cast<int32_t>((m.scrollX + x) * fx);
  auto iy = static_cast<int32_t>((m.scrollY + y) * fy);
  ImagePoint p{ix, iy};
  // As unsigned numbers, negative values exceed the limit too, so one comparison covers both ends.
  // Each coordinate is marked -1 on its own.
  if (static_cast<uint32_t>(ix) >= static_cast<uint32_t>(m.imageWidth)) p.x = -1;
  if (static_cast<uint32_t>(iy) >= static_cast<uint32_t>(m.imageHeight)) p.y = -1;
  return p;
}

ImageRect SelectionToImage(const ViewMapping& m, int ax, int ay, int cx, int cy) {
  ImageRect r;
  if (m.zoomCode == kZoomFill) {
    r = {static_cast<int32_t>(ax * m.fillFactor), static_cast<int32_t>(ay * m.fillFactor),
         static_cast<int32_t>(cx * m.fillFactor), static_cast<int32_t>(cy * m.fillFactor)};
    return r;
  }
  double fx = static_cast<double>(m.imageWidth) / std::max<int32_t>(m.scale.scaledWidth, 1);
  double fy = static_cast<double>(m.imageHeight) / std::max<int32_t>(m.scale.scaledHeight, 1);
  r.x1 = static_cast<int32_t>((m.scrollX + ax) * fx);
  r.y1 = static_cast<int32_t>((m.scrollY + ay) * fy);
  // The second corner is exclusive in the window and inclusive in the image, hence the - 1: 30 at
  // 1:1 becomes 29.
  r.x2 = static_cast<int32_t>((m.scrollX + cx) * fx - 1);
  r.y2 = static_cast<int32_t>((m.scrollY + cy) * fy - 1);
  auto clampTo = [](int32_t& v, int limit) {
    // A negative value also counts as too large here, so it moves to the last pixel and not to 0.
    if (static_cast<uint32_t>(v) >= static_cast<uint32_t>(limit)) v = limit - 1;
  };
  clampTo(r.x1, m.imageWidth);
  clampTo(r.x2, m.imageWidth);
  clampTo(r.y1, m.imageHeight);
  clampTo(r.y2, m.imageHeight);
  return r;
}

// Goes from image size to window size, the reverse of the point functions, so fill mode divides by
// the factor: 100 at factor 4 becomes 25. Code 0 leaves both sizes as they are.
void PlaceSizeInWindow(const ViewMapping& m, int& w, int& h) {
  if (Reducing(m.zoomCode)) {
    w /= -m.zoomCode;
    h /= -m.zoomCode;
  } else if (m.zoomCode >= 1 && m.zoomCode <= 127) {
    w *= m.zoomCode;
    h *= m.zoomCode;
  } else if (m.zoomCode == kZoomFill && m.fillFactor > 0) {
    w = static_cast<int>(w / m.fillFactor);
    h = static_cast<int>(h / m.fillFactor);
  }
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

std::ostream& operator<<(std::ostream& os, const ImageRect& r) {
  return os << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ")";
}

}  // namespace pixtra::shell
