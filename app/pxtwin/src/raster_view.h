#pragma once
// The raster view (TZoomBitmapWindow): the current image at one of the
// zoom codes, with scroll bars where the scaled image is larger than the
// window, painted into a backing store of its own; and the three mouse
// tracking loops the edit commands use.

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QRegion>
#include <optional>

#include "app/display_settings.h"
#include "app/raster_view_geometry.h"
#include "raster/raster_image.h"

namespace pixtra::pxtwin {

class RasterView : public QAbstractScrollArea {
 public:
  // A view on `image` at the given place in the parent, scrolled to 0,0.
  RasterView(QWidget* parent, raster::RasterImage& image, const QRect& place, int16_t zoomCode,
             const DisplaySettings& display);

  int16_t ZoomCode() const { return zoomCode_; }
  const shell::ViewScale& Scale() const { return scale_; }
  double FillFactor() const { return fillFactor_; }
  QPoint ScrollPosition() const;
  void ScrollTo(QPoint position);
  shell::ScrollRange Range() const;
  const DisplaySettings& Display() const { return display_; }
  // New settings for the next paint, without making the view again.
  void SetDisplay(const DisplaySettings& display) { display_ = display; }
  shell::ViewMapping Mapping() const;

  // Invalidate with erasing: the part is drawn again from the image.
  void Invalidate(const QRect& rect);
  void InvalidateAll();
  // The paint procedure for one rectangle of the viewport, into the store.
  void PaintRect(const QRect& rect);
  const QImage& Store() const { return store_; }

  // Drag a rectangle; nothing when cancelled with the right button.
  std::optional<shell::ImageRect> SelectRectangle(const QCursor& idle, const QCursor& drag);
  // The pixel editor loop; returns on the right button.
  void EditPixels(const QCursor& cursor);
  // Place a w × h image rectangle; the image point of its top-left corner.
  std::optional<shell::ImagePoint> PlaceRectangle(const QCursor& cursor, int w, int h);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void AdjustScroller();
  void XorRectangle(const QRect& r);

  raster::RasterImage& image_;
  int16_t zoomCode_;
  shell::ViewScale scale_;
  DisplaySettings display_;
  double fillFactor_ = 1;
  QImage store_;
  QRegion dirty_;
};

}  // namespace pixtra::pxtwin
