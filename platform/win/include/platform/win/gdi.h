#pragma once
// GDI on an image backing store: device contexts that draw into a QImage
// (each view keeps one and shows it), monochrome bitmaps blitted and
// stretched with the text and background colours, pens, the hollow brush,
// XOR drawing, lines, rectangles, arcs and text.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pixtra::win {

// A monochrome bitmap in the suite's layout: bit 7 of a byte is the leftmost
// pixel, 0 is black; rows top first, bytesPerRow apart. Not owned.
struct MonoBits {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  size_t bytesPerRow = 0;
};

enum class BlitRop { kSrcCopy, kNotSrcCopy };

// StretchBlt of src's rectangle onto dest's rectangle (equal sizes for a
// BitBlt). Black source pixels take `text`, white ones `background` (swapped
// by kNotSrcCopy). Shrinking keeps black, as the BLACKONWHITE stretch mode
// does: a target pixel is black when any source pixel it covers is. Only
// the target pixels inside dest and the source pixels inside src are
// touched; dest must be Format_RGB32 or Format_ARGB32(_Premultiplied).
void StretchMonoBlt(QImage& dest, const QRect& destRect, const MonoBits& src, const QRect& srcRect,
                    QRgb text, QRgb background, BlitRop rop = BlitRop::kSrcCopy);

// SetROP2 modes.
enum class DrawMode { kCopyPen, kXorPen, kNot };

class DeviceContext {
 public:
  // Draws into `target`, which must outlive the context.
  explicit DeviceContext(QImage& target);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  QImage& Target() { return target_; }
  void SetTextColor(QColor c) { text_ = c; }
  void SetBkColor(QColor c) { background_ = c; }
  QColor TextColor() const { return text_; }
  QColor BkColor() const { return background_; }
  void SetRop2(DrawMode mode);
  void SelectPen(QColor colour, int width = 1);
  void SelectHollowBrush();
  void SelectSolidBrush(QColor colour);
  void SelectFont(const QFont& font);

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // The rectangle's outline with the pen and its inside with the brush;
  // right and bottom are outside, as in GDI.
  void Rectangle(int left, int top, int right, int bottom);
  // An elliptic arc in the bounding box, counter-clockwise from startDeg
  // over spanDeg degrees (0 = three o'clock).
  void Arc(const QRectF& box, double startDeg, double spanDeg);
  // GDI's Arc: the ellipse in the box from the ray through (xs, ys) counter-
  // clockwise to the ray through (xe, ye); equal rays draw the whole ellipse.
  void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
  void Bezier(QPointF p0, QPointF p1, QPointF p2, QPointF p3);
  void TextOut(int x, int y, const std::string& text);
  void FillRect(const QRect& rect, QColor colour);
  void InvertRect(const QRect& rect);
  void StretchBlt(const QRect& dest, const MonoBits& src, const QRect& srcRect,
                  BlitRop rop = BlitRop::kSrcCopy);

 private:
  QPainter& Painter();
  void EndPainter();

  QImage& target_;
  std::optional<QPainter> painter_;
  QColor text_ = Qt::black;
  QColor background_ = Qt::white;
  DrawMode mode_ = DrawMode::kCopyPen;
  QPen pen_{Qt::black};
  QBrush brush_{Qt::white};
  QFont font_;
  QPoint position_;
};

}  // namespace pixtra::win
