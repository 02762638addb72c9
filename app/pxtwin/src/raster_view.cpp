/*
 * Shows a raster image with its vector overlay in a scrolling viewport and runs the mouse modes
 * for selecting, placing and pixel editing. Drawing goes into the backing image store_, and
 * paintEvent copies that to the screen after redrawing the parts recorded in dirty_. The mouse
 * modes block in a nested event loop and change store_ directly: frames are drawn by XOR and
 * erased by drawing them again. Mapping combines zoom, scale, fill factor and scroll position, and
 * with it window points are turned into image points.
 */
#include "raster_view.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "app/vector_overlay.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"

namespace pixtra::pxtwin {
namespace {

constexpr QRgb kGreyBrush = 0xFF808080u;  // the class background, GRAY_BRUSH

win::MonoBits BitsOf(const raster::RasterImage& image) {
  return {image.bitmap.data(), image.Width(), image.Height(), image.bytesPerRow};
}

bool IsMouse(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
         t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
}

// A tracking loop: mouse events of the view go to `handle`, which returns
// false to end the loop; input for other windows is dropped when `dropOthers`.
class Tracker : public QObject {
 public:
  // With dropOthers false, other windows keep receiving their input while the loop runs.
  Tracker(QWidget* view, bool dropOthers, std::function<bool(QMouseEvent&)> handle)
      : view_(view), dropOthers_(dropOthers), handle_(std::move(handle)) {}

  // Runs until the handler ends it; false when the program is ending.
  bool Run() {
    // A filter on the application sees events before their receivers do, so the view's own mouse
    // handlers stay out of play during tracking.
    qApp->installEventFilter(this);
    // With the grab, a drag that leaves the view still reports its moves and its release here.
    view_->grabMouse();
    bool quitting = false;
    // The nested loop would otherwise hold up the end of the program; the flag tells the caller
    // that no handler decision was made.
    auto quit = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
      quitting = true;
      loop_.exit(0);
    });
    loop_.exec();
    QObject::disconnect(quit);
    view_->releaseMouse();
    qApp->removeEventFilter(this);
    return !quitting;
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    // Paint events, timers and the like must pass, or the screen would freeze during tracking.
    // Objects that are not widgets pass too: Qt delivers mouse input to the native window object
    // first, and blocking it there would starve the view.
    if (!receiver->isWidgetType() || !win::IsInputEvent(event->type())) return false;
    if (receiver == view_ && IsMouse(event->type())) {
      // The loop ends after this event; returning true consumes it even then.
      if (!handle_(*static_cast<QMouseEvent*>(event))) loop_.exit(1);
      return true;
    }
    return dropOthers_;
  }

 private:
  QWidget* view_;
  bool dropOthers_;
  std::function<bool(QMouseEvent&)> handle_;
  QEventLoop loop_;
};

// The overlay's drawing on the view's device context: four pens, and the
// right mouse button as the way to stop a slow drawing.
class DcCanvas : public shell::OverlayCanvas {
 public:
  explicit DcCanvas(win::DeviceContext& dc) : dc_(dc) {}
  void SelectPen(shell::OverlayPen pen) override {
    // Indexed by the pen's numeric value, so the order must follow shell::OverlayPen.
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 0, 0), QColor(0, 255, 0),
                                     QColor(0, 0, 255)};
    dc_.SelectPen(colours[static_cast<int>(pen)]);
  }
  void MoveTo(int x, int y) override { dc_.MoveTo(x, y); }
  void LineTo(int x, int y) override { dc_.LineTo(x, y); }
  void Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override {
    dc_.Arc(l, t, r, b, xs, ys, xe, ye);
  }
  bool StopRequested() override { return QGuiApplication::mouseButtons() & Qt::RightButton; }

 private:
  win::DeviceContext& dc_;
};

QPoint Clamped(QPoint p, int cw, int ch) {
  return {std::clamp(p.x(), 0, cw), std::clamp(p.y(), 0, ch)};
}

}  // namespace

RasterView::RasterView(QWidget* parent, raster::RasterImage& image, const QRect& place,
                       int16_t zoomCode, const DisplaySettings& display)
    : QAbstractScrollArea(parent), image_(image), zoomCode_(zoomCode), display_(display) {
  setObjectName("TZoomBitmapWindow");
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  scale_ = shell::ScaleForZoom(zoomCode_, image_.Width(), image_.Height());
  // Whether bars are needed is worked out once from the outer size and the bar thickness, then
  // fixed as always on or always off. Automatic bars could appear later and change the viewport
  // size.
  int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  shell::ScrollBars bars =
      shell::ScrollBarsFor(zoomCode_, place.width(), place.height(), scale_, bar, bar);
  setHorizontalScrollBarPolicy(bars.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(bars.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // paintEvent fills its whole region from store_, so Qt need not erase the background first,
  // which avoids flicker.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(place);
  AdjustScroller();
}

QPoint RasterView::ScrollPosition() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void RasterView::ScrollTo(QPoint position) {
  horizontalScrollBar()->setValue(position.x());
  verticalScrollBar()->setValue(position.y());
}

shell::ScrollRange RasterView::Range() const {
  return {horizontalScrollBar()->maximum(), verticalScrollBar()->maximum()};
}

// A snapshot: it holds the scroll position of this moment and must be fetched again after
// scrolling or resizing.
shell::ViewMapping RasterView::Mapping() const {
  QPoint s = ScrollPosition();
  return {zoomCode_, image_.Width(), image_.Height(), scale_, fillFactor_, s.x(), s.y()};
}

// Fits ranges, steps, backing image and fill factor to the present viewport size. It also scrolls
// back to 0,0, so a caller that wants to keep its position must call ScrollTo afterwards.
void RasterView::AdjustScroller() {
  QSize client = viewport()->size();
  shell::ScrollRange range = shell::ScrollRangeFor(scale_, client.width(), client.height());
  horizontalScrollBar()->setRange(0, range.x);
  verticalScrollBar()->setRange(0, range.y);
  horizontalScrollBar()->setSingleStep(scale_.lineStep);
  verticalScrollBar()->setSingleStep(scale_.lineStep);
  // At least 1, even when the viewport has no width yet.
  horizontalScrollBar()->setPageStep(std::max(client.width(), 1));
  verticalScrollBar()->setPageStep(std::max(client.height(), 1));
  ScrollTo({0, 0});
  // A new QImage has undefined content; the InvalidateAll at the end makes sure it is drawn before
  // it is shown.
  if (store_.size() != client) store_ = QImage(client, QImage::Format_RGB32);
  if (zoomCode_ == shell::kZoomFill) {
    fillFactor_ =
        shell::FillTargetFor(image_.Width(), image_.Height(), client.width(), client.height())
            .factor;
  }
  InvalidateAll();
}

void RasterView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!isMinimized()) AdjustScroller();
}

// store_ holds the picture for one scroll position, so a scroll by any distance redraws it whole
// instead of shifting it.
void RasterView::scrollContentsBy(int, int) { InvalidateAll(); }

// dirty_ says which part of store_ is out of date, while update asks Qt for a paint event. A part
// merely uncovered on screen is not in dirty_ and is copied without being drawn again.
void RasterView::Invalidate(const QRect& rect) {
  dirty_ += rect & viewport()->rect();
  viewport()->update(rect);
}

void RasterView::InvalidateAll() { Invalidate(viewport()->rect()); }

// Draws one viewport rectangle into store_: grey first, then the image part, then the overlay.
// Nothing reaches the screen until a paint event copies it.
void RasterView::PaintRect(const QRect& rect) {
  if (store_.isNull()) return;
  {
    // The block ends this context before another one is opened on the same image.
    win::DeviceContext erase(store_);
    erase.FillRect(rect, QColor::fromRgb(kGreyBrush));
  }
  // Leaves the area grey when there is nothing to show. Returning before the wait cursor is set
  // keeps set and restore paired.
  if (!image_.HasImage() || image_.bitmap.empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  win::DeviceContext dc(store_);
  dc.SetBkColor(Qt::white);
  // Black pixels show grey under a vector overlay.
  dc.SetTextColor(image_.vectorFile ? QColor(128, 128, 128) : QColor(Qt::black));
  QPoint s = ScrollPosition();
  QSize client = viewport()->size();
  // The last two edges are passed as left plus width and top plus height because QRect::right() is
  // one less: for left 10 and width 20 it gives 29, and 30 is passed.
  shell::PaintBlit blit =
      shell::PlanPaint(zoomCode_, image_.Width(), image_.Height(), client.width(), client.height(),
                       s.x(), s.y(), rect.left(), rect.top(), rect.left() + rect.width(),
                       rect.top() + rect.height(), window()->isMinimized());
  // Kept so that Mapping converts mouse points with the same factor as the picture on screen.
  if (blit.fillFactor) fillFactor_ = *blit.fillFactor;
  QRect target(blit.target.x, blit.target.y, blit.target.w, blit.target.h);
  QRect source(blit.source.x, blit.source.y, blit.source.w, blit.source.h);
  if (!target.isEmpty()) {
    if (display_.rasterShown) {
      dc.StretchBlt(target, BitsOf(image_), source);
    } else {
      // With the raster switched off the image area becomes a white sheet, on which the overlay is
      // still drawn.
      dc.FillRect(target, Qt::white);
    }
  }
  DcCanvas canvas(dc);
  // The overlay gets the same target and source rectangles as the blit, so its lines fall on the
  // pixels they belong to.
  shell::OverlayPlace place{target.x(), target.y(), target.width(), target.height(),
                            source.x(), source.y(), source.width(), source.height()};
  shell::OverlayResult drawn = shell::DrawOverlay(
      display_, image_.vectorFile ? &*image_.vectorFile : nullptr, place, canvas);
  QApplication::restoreOverrideCursor();
  if (drawn == shell::OverlayResult::kStopped) {
    // Shown once this paint is over: a modal box must not run inside a paint.
    QTimer::singleShot(0, this, [] {
      win::MessageBox(nullptr, "Abbruch der Darstellung", "Hinweise",
                      win::MB_OK | win::MB_TASKMODAL);
    });
  }
}

void RasterView::paintEvent(QPaintEvent* event) {
  // One rectangle around what is to be drawn again: fill mode stretches the
  // whole image anyway, and the other modes draw only what is visible.
  QRegion redraw = dirty_ & event->region();
  if (!redraw.isEmpty()) PaintRect(redraw.boundingRect());
  // The whole bounding rectangle is taken off, not just the region, because PaintRect redrew all
  // of it. Two dirty 10 × 10 squares at 0,0 and 90,90 are redrawn as one 100 × 100 area. Dirty
  // parts outside that rectangle wait for a later event.
  dirty_ -= redraw.boundingRect();
  QPainter p(viewport());
  for (const QRect& r : event->region()) p.drawImage(r, store_, r);
}

// XOR with white inverts the pixels under the frame, so black turns white and a second call with
// the same rectangle restores it. Each frame drawn must be erased with unchanged coordinates.
void RasterView::XorRectangle(const QRect& r) {
  win::DeviceContext dc(store_);
  dc.SelectPen(Qt::white);
  dc.SelectHollowBrush();
  dc.SetRop2(win::DrawMode::kXorPen);
  // One is added because QRect::right() and bottom() name the last pixel inside, while the edges
  // passed here lie one past it.
  dc.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  // Only asks for a copy of store_. Marking the area dirty would redraw the image over the frame.
  viewport()->update(r.adjusted(-1, -1, 1, 1));
}

// Blocks until the left button is released after a drag or click, or the right button is pressed.
// A right click or the end of the program gives no value.
std::optional<shell::ImageRect> RasterView::SelectRectangle(const QCursor& idle,
                                                            const QCursor& drag) {
  int cw = viewport()->width() + 1, ch = viewport()->height() + 1;
  viewport()->setCursor(idle);
  QPoint anchor, corner;
  bool pressed = false, hasCorner = false, done = false;
  // Normalised, so a drag up or to the left gives a proper rectangle too.
  auto box = [&] { return QRect(anchor, corner).normalized(); };
  Tracker tracker(viewport(), true, [&](QMouseEvent& e) {
    QPoint p = e.position().toPoint();
    if (e.type() == QEvent::MouseButtonPress && e.button() == Qt::LeftButton) {
      anchor = Clamped(p, cw, ch);
      hasCorner = false;
      pressed = true;
      viewport()->setCursor(drag);
    } else if (e.type() == QEvent::MouseMove && pressed) {
      // The old frame must go before corner changes, because box() reads corner. hasCorner tells
      // whether a frame is in store_ at all.
      if (hasCorner) XorRectangle(box());
      corner = Clamped(p, cw, ch);
      hasCorner = true;
      XorRectangle(box());
    } else if (e.type() == QEvent::MouseButtonRelease && e.button() == Qt::LeftButton && pressed) {
      // A click without a move has drawn no frame, so the release point is taken as the corner and
      // there is nothing to erase.
      if (!hasCorner)
        corner = p;
      else
        XorRectangle(box());
      corner = Clamped(corner, cw, ch);
      done = true;
      return false;
    } else if (e.type() == QEvent::MouseButtonPress && e.button() == Qt::RightButton) {
      // Cancelling in mid-drag still has to take the frame out of store_.
      if (hasCorner && pressed) XorRectangle(box());
      return false;
    }
    return true;
  });
  bool running = tracker.Run();
  viewport()->unsetCursor();
  if (!running || !done) return std::nullopt;
  return shell::SelectionToImage(Mapping(), anchor.x(), anchor.y(), corner.x(), corner.y());
}

// Paints with the left button until the right one is pressed. The image is changed at once, so
// ending this mode takes nothing back.
void RasterView::EditPixels(const QCursor& cursor) {
  int cw = viewport()->width() + 1, ch = viewport()->height() + 1;
  viewport()->setCursor(cursor);
  bool pressed = false;
  std::optional<bool> strokeBlack;
  auto handlePoint = [&](QPoint p) {
    if (p.x() < 0 || p.y() < 0 || p.x() >= cw || p.y() >= ch) return;
    shell::ImagePoint ip = shell::WindowToImage(Mapping(), p.x(), p.y());
    if (ip.x < 0 || ip.y < 0 || ip.x >= image_.Width() || ip.y >= image_.Height()) return;
    // The first pixel of a stroke sets its colour: starting on white paints black for the whole
    // stroke, starting on black paints white. Passing over a pixel twice therefore does not flip
    // it back.
    if (!strokeBlack) strokeBlack = !image_.IsBlack(ip.x, ip.y);
    image_.SetPixel(ip.x, ip.y, *strokeBlack);
    // Snaps the square to multiples of 6 around the pointer. For x = 100, 88 / 6 is 14 and left is
    // 84, so columns 84 to 107 are redrawn.
    int left = (p.x() - 12) / 6 * 6, top = (p.y() - 12) / 6 * 6;
    QRect square(left, top, 24, 24);
    PaintRect(square & viewport()->rect());
    // repaint paints immediately, where update would wait for the event loop, so the stroke keeps
    // up with the pointer.
    viewport()->repaint(square);
  };
  Tracker tracker(viewport(), false, [&](QMouseEvent& e) {
    if (e.type() == QEvent::MouseButtonPress && e.button() == Qt::LeftButton) {
      // Each press starts a new stroke, whose colour is chosen afresh.
      strokeBlack.reset();
      pressed = true;
      handlePoint(e.position().toPoint());
    } else if (e.type() == QEvent::MouseButtonRelease && e.button() == Qt::LeftButton) {
      pressed = false;
    } else if (e.type() == QEvent::MouseButtonPress && e.button() == Qt::RightButton) {
      return false;
    } else if (e.type() == QEvent::MouseMove && pressed) {
      handlePoint(e.position().toPoint());
    }
    return true;
  });
  tracker.Run();
  viewport()->unsetCursor();
}

std::optional<shell::ImagePoint> RasterView::PlaceRectangle(const QCursor& cursor, int w, int h) {
  shell::PlaceSizeInWindow(Mapping(), w, h);
  viewport()->setCursor(cursor);
  QPoint topLeft(0, 0);
  // At least one pixel each way, so that a small piece at a reduced zoom still has a visible
  // frame.
  auto box = [&] { return QRect(topLeft, QSize(std::max(w, 1), std::max(h, 1))); };
  // One frame is in store_ from here until the loop has ended. Each move can thus begin by
  // erasing, and the single call after Run removes the last frame however the loop ended.
  XorRectangle(box());
  bool placed = false;
  Tracker tracker(viewport(), true, [&](QMouseEvent& e) {
    if (e.type() == QEvent::MouseMove) {
      XorRectangle(box());
      topLeft = e.position().toPoint();
      XorRectangle(box());
    } else if (e.type() == QEvent::MouseButtonPress && e.button() == Qt::LeftButton) {
      // The place is that of the last move, which the frame shows; the position of the click
      // itself is not read.
      placed = true;
      return false;
    } else if (e.type() == QEvent::MouseButtonPress && e.button() == Qt::RightButton) {
      return false;
    }
    return true;
  });
  bool running = tracker.Run();
  XorRectangle(box());
  viewport()->unsetCursor();
  if (!running || !placed) return std::nullopt;
  shell::ImagePoint p = shell::WindowToImage(Mapping(), topLeft.x(), topLeft.y());
  // A negative coordinate counts as no placement, just like a right click.
  if (p.x < 0 || p.y < 0) return std::nullopt;
  return p;
}

}  // namespace pixtra::pxtwin
