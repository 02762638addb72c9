/*
 * Draws on a QImage in the manner of a Win32 device context and scales one-bit bitmaps onto it.
 * DeviceContext keeps pen, brush, font and draw mode itself and opens its QPainter at the first
 * drawing call that needs one. StretchBlt ends that painter and lets StretchMonoBlt write the
 * pixels; the next drawing call opens a new painter with the kept settings.
 */
#include "platform/win/gdi.h"

#include <cmath>

#include <QPainterPath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace pixtra::win {
namespace {

struct Span {
  int first = 0, end = 0;  // source pixels [first, end), clipped; empty: nothing to draw
};

// Source spans of each target pixel along one axis.
std::vector<Span> Spans(int destLength, int srcStart, int srcLength, int srcLimit) {
  std::vector<Span> spans(static_cast<size_t>(destLength));
  for (int i = 0; i < destLength; ++i) {
    // Computed in 64 bits because the product can exceed an int. Shrinking 10 pixels to 4, target
    // pixel 1 covers 10 / 4 = 2 up to 20 / 4 = 5.
    int64_t a = srcStart + static_cast<int64_t>(i) * srcLength / destLength;
    int64_t b = srcStart + static_cast<int64_t>(i + 1) * srcLength / destLength;
    // When stretching, both ends can fall on one source pixel: with 2 pixels on 4, target 0 gets
    // [0, 0), widened to [0, 1).
    if (b <= a) b = a + 1;
    // Clipped after the widening, so a span wholly outside the source ends up empty and isn't
    // moved to its edge.
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, srcLimit);
    spans[static_cast<size_t>(i)] = a < b ? Span{static_cast<int>(a), static_cast<int>(b)} : Span{};
  }
  return spans;
}

// True when `ink` (1 = black) has a set bit in [first, end); bit 7 leftmost.
// The buffer holds one byte more than the row needs.
inline bool AnyInk(const uint8_t* ink, int first, int end) {
  int span = end - first;
  // Up to 8 pixels from any start bit lie within two bytes. The shift brings the first pixel to
  // bit 15 and the mask keeps `span` bits from there: pixels 6 to 8 shift by 6 and use mask
  // 0xE000.
  if (span <= 8) {
    const uint8_t* p = ink + (first >> 3);
    unsigned v = (static_cast<unsigned>(p[0]) << 8 | p[1]) << (first & 7);
    unsigned mask = (0xFFFFu << (16 - span)) & 0xFFFFu;
    return (v & mask) != 0;
  }
  // Longer spans go bit by bit up to a byte boundary, then test whole bytes while at least 8
  // pixels remain.
  for (int x = first; x < end;) {
    if ((x & 7) == 0 && end - x >= 8) {
      if (ink[x >> 3]) return true;
      x += 8;
    } else {
      if (ink[x >> 3] & (0x80 >> (x & 7))) return true;
      ++x;
    }
  }
  return false;
}

}  // namespace

// A source bit of 0 is black and takes the text colour, 1 takes the background. The target must
// have 32 bits per pixel, since its lines are written as uint32_t. Parts outside either image are
// left undrawn.
void StretchMonoBlt(QImage& dest, const QRect& destRect, const MonoBits& src, const QRect& srcRect,
                    QRgb text, QRgb background, BlitRop rop) {
  if (destRect.isEmpty() || srcRect.isEmpty() || !src.bits || dest.isNull()) return;
  // Swapping the two colours has the same effect as inverting the source bits, with no work per
  // pixel.
  if (rop == BlitRop::kNotSrcCopy) std::swap(text, background);
  text |= 0xFF000000u;
  background |= 0xFF000000u;
  std::vector<Span> columns = Spans(destRect.width(), srcRect.x(), srcRect.width(), src.width);
  std::vector<Span> rows = Spans(destRect.height(), srcRect.y(), srcRect.height(), src.height);
  // Target columns inside dest and their source byte range.
  int x0 = std::max(destRect.left(), 0),
      x1 = std::min(destRect.left() + destRect.width(), dest.width());
  if (x0 >= x1) return;
  // Starts as an empty range, so it stays empty when no column meets the source, and the function
  // returns below.
  int byteFirst = src.width, byteEnd = 0;
  for (int x = x0; x < x1; ++x) {
    const Span& s = columns[static_cast<size_t>(x - destRect.left())];
    if (s.first < s.end) {
      byteFirst = std::min(byteFirst, s.first >> 3);
      byteEnd = std::max(byteEnd, ((s.end - 1) >> 3) + 1);
    }
  }
  if (byteFirst >= byteEnd) return;
  // The spare bytes at the end let AnyInk read its second byte past the last one of the row.
  std::vector<uint8_t> ink(src.bytesPerRow + 2, 0);
  const Span* lastRows = nullptr;
  uint32_t* lastLine = nullptr;
  for (int j = 0; j < destRect.height(); ++j) {
    int y = destRect.top() + j;
    if (y < 0 || y >= dest.height()) continue;
    const Span& r = rows[static_cast<size_t>(j)];
    if (r.first >= r.end) continue;
    auto* line = reinterpret_cast<uint32_t*>(dest.scanLine(y));
    // When stretching, successive target lines often cover the same source rows, so the finished
    // line is copied.
    if (lastRows && lastRows->first == r.first && lastRows->end == r.end) {
      std::memcpy(line + x0, lastLine + x0, static_cast<size_t>(x1 - x0) * 4);
      continue;
    }
    // Black of every covered row, OR-ed: shrinking keeps black.
    const uint8_t* first = src.bits + static_cast<size_t>(r.first) * src.bytesPerRow;
    for (int b = byteFirst; b < byteEnd; ++b)
      ink[static_cast<size_t>(b)] = static_cast<uint8_t>(~first[b]);
    for (int sy = r.first + 1; sy < r.end; ++sy) {
      const uint8_t* row = src.bits + static_cast<size_t>(sy) * src.bytesPerRow;
      for (int b = byteFirst; b < byteEnd; ++b)
        ink[static_cast<size_t>(b)] |= static_cast<uint8_t>(~row[b]);
    }
    for (int x = x0; x < x1; ++x) {
      const Span& s = columns[static_cast<size_t>(x - destRect.left())];
      if (s.first >= s.end) continue;
      line[x] = AnyInk(ink.data(), s.first, s.end) ? text : background;
    }
    lastRows = &r;
    lastLine = line;
  }
}

DeviceContext::DeviceContext(QImage& target) : target_(target) {}
DeviceContext::~DeviceContext() { EndPainter(); }

// Settings chosen while no painter was open take effect here. SetRop2 comes after the emplace
// because it does no more than store the mode when there is no painter.
QPainter& DeviceContext::Painter() {
  if (!painter_) {
    painter_.emplace(&target_);
    painter_->setPen(pen_);
    painter_->setBrush(brush_);
    painter_->setFont(font_);
    SetRop2(mode_);
  }
  return *painter_;
}

// May be called at any time, also twice or with no painter open.
void DeviceContext::EndPainter() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

// The mode is kept even without a painter, for Painter to apply later.
void DeviceContext::SetRop2(DrawMode mode) {
  mode_ = mode;
  if (!painter_) return;
  switch (mode) {
    case DrawMode::kCopyPen:
      painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
      break;
    case DrawMode::kXorPen:
      painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      break;
    case DrawMode::kNot:
      painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
      break;
  }
}

void DeviceContext::SelectPen(QColor colour, int width) {
  pen_ = QPen(colour, width);
  // Qt's default square cap would lengthen wide lines by half their width at each end.
  pen_.setCapStyle(Qt::FlatCap);
  if (painter_) painter_->setPen(pen_);
}

void DeviceContext::SelectHollowBrush() {
  brush_ = Qt::NoBrush;
  if (painter_) painter_->setBrush(brush_);
}

void DeviceContext::SelectSolidBrush(QColor colour) {
  brush_ = QBrush(colour);
  if (painter_) painter_->setBrush(brush_);
}

void DeviceContext::SelectFont(const QFont& font) {
  font_ = font;
  if (painter_) painter_->setFont(font_);
}

void DeviceContext::MoveTo(int x, int y) { position_ = QPoint(x, y); }

// The end point becomes the current position, so successive calls draw a connected line.
void DeviceContext::LineTo(int x, int y) {
  Painter().drawLine(position_, QPoint(x, y));
  position_ = QPoint(x, y);
}

// Corners may come in any order. For 0,0 to 10,10 Qt gets a width and height of 9, and a one-pixel
// pen then covers pixels 0 to 9.
void DeviceContext::Rectangle(int left, int top, int right, int bottom) {
  int l = std::min(left, right), r = std::max(left, right);
  int t = std::min(top, bottom), b = std::max(top, bottom);
  if (r - l < 1 || b - t < 1) return;
  // The outline runs along the inner edge of the rectangle, right and bottom excluded.
  Painter().drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

void DeviceContext::Arc(const QRectF& box, double startDeg, double spanDeg) {
  // Qt counts angles in sixteenths of a degree: 90 becomes 1440.
  Painter().drawArc(box, static_cast<int>(startDeg * 16), static_cast<int>(spanDeg * 16));
}

void DeviceContext::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  QRectF box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
  QPointF c = box.center();
  // Angles on the screen, whose y runs downwards.
  double start = std::atan2(c.y() - ys, xs - c.x()) * 180 / M_PI;
  double end = std::atan2(c.y() - ye, xe - c.x()) * 180 / M_PI;
  // The arc runs counter-clockwise from start to end, so its span must be positive: from 90 to 0
  // gives -90, turned into 270. Equal angles give a full circle.
  double span = end - start;
  while (span <= 0) span += 360;
  Arc(box, start, span);
}

void DeviceContext::Bezier(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
  QPainterPath path(p0);
  path.cubicTo(p1, p2, p3);
  QPainter& p = Painter();
  QBrush old = p.brush();
  // drawPath would fill the area between the curve and its chord with the current brush.
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setBrush(old);
}

void DeviceContext::TextOut(int x, int y, const std::string& text) {
  QPainter& p = Painter();
  QString s = QString::fromStdString(text);
  QFontMetrics fm(p.font());
  // Text is opaque: its box is painted in the background colour first, with y as the top edge.
  // drawText wants the baseline, hence the ascent added below.
  p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), background_);
  // The text colour goes through the pen, so the pen selected for lines is put back afterwards.
  QPen old = p.pen();
  p.setPen(text_);
  p.drawText(QPoint(x, y + fm.ascent()), s);
  p.setPen(old);
}

void DeviceContext::FillRect(const QRect& rect, QColor colour) {
  QPainter& p = Painter();
  auto mode = p.compositionMode();
  // Replaces the pixels whatever SetRop2 has selected; in XOR mode the fill would otherwise mix
  // with what is there.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect, colour);
  p.setCompositionMode(mode);
}

void DeviceContext::InvertRect(const QRect& rect) {
  QPainter& p = Painter();
  auto mode = p.compositionMode();
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  // The colour has no effect, since this mode inverts the target and ignores the source.
  p.fillRect(rect, Qt::white);
  p.setCompositionMode(mode);
}

// Black source pixels take the text colour and white ones the background colour, the same pair
// that TextOut uses.
void DeviceContext::StretchBlt(const QRect& dest, const MonoBits& src, const QRect& srcRect,
                               BlitRop rop) {
  EndPainter();  // the blit writes the pixels itself
  StretchMonoBlt(target_, dest, src, srcRect, text_.rgb(), background_.rgb(), rop);
}

}  // namespace pixtra::win
