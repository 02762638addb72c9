/*
 * Paints the button pictures, logo, cursors and program icon with QPainter at run time.
 * DrawArtwork looks a name up in two tables, one of glyph functions with a caption word and one of
 * bare words, then has DrawButton or Logo paint on a transparent pixmap. Glyphs use a fixed 32 ×
 * 24 box that DrawButton scales to the button, while Logo scales its own grid, 64 units wide.
 * MakeCursor and ProgramIcon fill their own pixmaps, and the icon reuses Logo without text. The
 * tables are built on first use and do not change afterwards.
 */
#include "artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <map>

namespace pixtra::pxtwin {
namespace {

const QColor kInk(38, 50, 66);
const QColor kAccent(32, 110, 200);
const QColor kPaper(250, 250, 248);
const QColor kFace(236, 238, 241);

// A glyph draws into a 32 × 24 box; the caller scales it to the button.
using Glyph = std::function<void(QPainter&)>;

// Round caps and joins make separately drawn lines meet cleanly, as the three strokes of the
// "export" arrow do at (26, 12).
QPen Pen(QColor c, double w = 1.6) {
  QPen p(c, w);
  p.setCapStyle(Qt::RoundCap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

// The fill is opaque, so a page drawn later hides the part of an earlier one that it overlaps;
// "copy" and "paste" rely on that order.
void Page(QPainter& p, QRectF r) {
  p.setPen(Pen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawRect(r);
}

// A small dot growing into a large one, or (mirrored) shrinking.
void SmallToLarge(QPainter& p, bool mirrored) {
  // Mirroring maps x to 33 - x, so the small dot moves from 9 to 24 and the large one from 22 to
  // 11. The transform stays on the painter, and the save and restore in DrawButton undo it before
  // the caption is drawn.
  if (mirrored) {
    p.translate(33, 0);
    p.scale(-1, 1);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(9, 12), 2, 2);
  p.drawEllipse(QPointF(22, 12), 5.5, 5.5);
  p.setPen(Pen(kAccent, 1.4));
  p.drawLine(QPointF(13, 12), QPointF(16, 12));
}

// Maps an artwork name to its drawing function and the UTF-8 word shown below it. A new entry is
// enough to make DrawArtwork accept the name.
const std::map<std::string, std::pair<Glyph, const char*>>& Glyphs() {
  static const std::map<std::string, std::pair<Glyph, const char*>> glyphs = {
      {"open",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 1.2));
          p.setBrush(QColor(240, 200, 100));
          QPainterPath folder;
          folder.moveTo(7, 6);
          folder.lineTo(13, 6);
          folder.lineTo(15, 8);
          folder.lineTo(25, 8);
          folder.lineTo(25, 19);
          folder.lineTo(7, 19);
          folder.closeSubpath();
          p.drawPath(folder);
          // The lighter front flap comes second so that it covers the lower part of the folder's
          // back.
          p.setBrush(QColor(250, 220, 130));
          p.drawPolygon(QPolygonF({{7, 19}, {10, 11}, {28, 11}, {25, 19}}));
        },
        "Laden"}},
      {"export",
       {[](QPainter& p) {
          Page(p, {8, 5, 12, 15});
          p.setPen(Pen(kAccent, 2));
          p.drawLine(QPointF(14, 12), QPointF(26, 12));
          p.drawLine(QPointF(22, 8.5), QPointF(26, 12));
          p.drawLine(QPointF(22, 15.5), QPointF(26, 12));
        },
        "Export"}},
      {"delete",
       {[](QPainter& p) {
          p.setPen(QPen(kInk, 1, Qt::DashLine));
          p.setBrush(Qt::NoBrush);
          p.drawRect(QRectF(8, 5, 16, 14));
          p.setPen(Pen(QColor(200, 50, 40), 2.2));
          p.drawLine(QPointF(11, 8), QPointF(21, 16));
          p.drawLine(QPointF(21, 8), QPointF(11, 16));
        },
        "Löschen"}},
      {"crop",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 2));
          p.drawPolyline(QPolygonF({{11, 3}, {11, 17}, {27, 17}}));
          p.drawPolyline(QPolygonF({{6, 7}, {21, 7}, {21, 21}}));
        },
        "Schneiden"}},
      {"copy",
       {[](QPainter& p) {
          Page(p, {8, 4, 11, 13});
          Page(p, {13, 8, 11, 13});
        },
        "Kopieren"}},
      {"paste",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 1.2));
          p.setBrush(QColor(190, 150, 100));
          p.drawRoundedRect(QRectF(8, 5, 14, 16), 1.5, 1.5);
          p.setBrush(QColor(200, 200, 205));
          p.drawRect(QRectF(12, 3.5, 6, 3));
          Page(p, {15, 10, 10, 11});
        },
        "Einfügen"}},
      {"dilate", {[](QPainter& p) { SmallToLarge(p, false); }, "Verdicken"}},
      {"erode", {[](QPainter& p) { SmallToLarge(p, true); }, "Ausdünnen"}},
      {"pixel",
       {[](QPainter& p) {
          p.setPen(QPen(QColor(180, 185, 195), 0.6));
          // Five lines each way, 3 units apart, give a 4 × 4 grid from (6, 8) to (18, 20). The two
          // filled squares below start on grid lines, so they cover exactly one cell each and
          // touch at the corner (12, 14).
          for (int i = 0; i <= 4; ++i) {
            p.drawLine(QPointF(6 + 3 * i, 8), QPointF(6 + 3 * i, 20));
            p.drawLine(QPointF(6, 8 + 3 * i), QPointF(18, 8 + 3 * i));
          }
          p.fillRect(QRectF(9, 11, 3, 3), kInk);
          p.fillRect(QRectF(12, 14, 3, 3), kInk);
          p.setPen(Pen(kInk, 1.2));
          p.setBrush(QColor(240, 190, 70));
          p.drawPolygon(QPolygonF({{17, 15}, {25, 5}, {28, 8}, {20, 17}, {16.5, 18}}));
        },
        "Pixel"}},
      {"invert",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 1.2));
          p.setBrush(kPaper);
          p.drawRect(QRectF(8, 5, 16, 14));
          p.setBrush(kInk);
          p.drawPolygon(QPolygonF({{8, 5}, {24, 5}, {8, 19}}));
        },
        "Invertieren"}},
      {"contour",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 1.6));
          // The painter still holds the gradient brush of the button face here, so it has to be
          // cleared for the shape to stay a bare outline.
          p.setBrush(Qt::NoBrush);
          QPainterPath blob;
          blob.moveTo(9, 12);
          blob.cubicTo(9, 4, 22, 3, 24, 9);
          blob.cubicTo(26, 15, 21, 20, 15, 19);
          blob.cubicTo(11, 18.5, 9, 16, 9, 12);
          p.drawPath(blob);
        },
        "Kontur"}},
      {"filter",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 1.2));
          p.setBrush(QColor(120, 170, 230));
          p.drawPolygon(QPolygonF({{7, 5}, {25, 5}, {18, 13}, {18, 20}, {14, 18}, {14, 13}}));
          p.setPen(Qt::NoPen);
          p.setBrush(kInk);
          for (QPointF d : {QPointF(6, 20), QPointF(24, 17), QPointF(27, 21)})
            p.drawEllipse(d, 0.9, 0.9);
        },
        "Filter"}},
      {"skeleton",
       {[](QPainter& p) {
          p.setPen(Pen(QColor(170, 180, 195), 6));
          QPainterPath s;
          s.moveTo(7, 18);
          s.cubicTo(12, 4, 18, 20, 25, 6);
          p.drawPath(s);
          // The same path again, thin over the wide pale stroke, so the dark line runs exactly
          // along its middle.
          p.setPen(Pen(kInk, 1.2));
          p.drawPath(s);
        },
        "Skelett"}},
      {"vectorise",
       {[](QPainter& p) {
          QPointF a(6, 18), c1(10, 3), c2(20, 22), b(26, 6);
          p.setPen(QPen(QColor(150, 160, 175), 0.8));
          p.drawLine(a, c1);
          p.drawLine(b, c2);
          p.setPen(Pen(kAccent, 2));
          QPainterPath s(a);
          s.cubicTo(c1, c2, b);
          p.drawPath(s);
          p.setPen(Pen(kInk, 1));
          p.setBrush(kPaper);
          // Squares mark the curve's end points and round dots its control points. Both come after
          // the lines so that they sit on top.
          for (QPointF q : {a, b}) p.drawRect(QRectF(q.x() - 1.6, q.y() - 1.6, 3.2, 3.2));
          p.setBrush(kInk);
          for (QPointF q : {c1, c2}) p.drawEllipse(q, 1.3, 1.3);
        },
        "Vektorisieren"}},
      {"zoom",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 1.6));
          p.setBrush(QColor(225, 238, 250));
          p.drawEllipse(QPointF(14, 10), 5.5, 5.5);
          p.setPen(Pen(kInk, 2.6));
          p.drawLine(QPointF(18, 14), QPointF(23, 19));
        },
        "Zoom"}},
      {"end",
       {[](QPainter& p) {
          p.setPen(Pen(kInk, 1.2));
          p.setBrush(QColor(200, 170, 130));
          p.drawRect(QRectF(8, 4, 11, 16));
          p.setPen(Pen(QColor(200, 50, 40), 2));
          p.drawLine(QPointF(15, 12), QPointF(27, 12));
          p.drawLine(QPointF(23, 8.5), QPointF(27, 12));
          p.drawLine(QPointF(23, 15.5), QPointF(27, 12));
        },
        "Beenden"}},
  };
  return glyphs;
}

// Half-height buttons: a short word only.
const std::map<std::string, const char*>& Labels() {
  static const std::map<std::string, const char*> labels = {{"raster-info", "Rasterinfo"},
                                                            {"vector-info", "Vektorinfo"},
                                                            {"display", "Anzeige"},
                                                            {"zoom", "Zoom"}};
  return labels;
}

// Paints the background first; glyph or caption goes over it. The half-unit inset centres the 1
// wide border on whole pixels at ratio 1 and keeps it inside r.
void ButtonFace(QPainter& p, QRectF r) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(250, 251, 252));
  g.setColorAt(1, kFace);
  p.setPen(QPen(QColor(186, 191, 199), 1));
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void Caption(QPainter& p, QRectF r, const QString& text, double pixelHeight, bool bold = false) {
  QFont f = QGuiApplication::font();
  f.setBold(bold);
  // The largest size up to pixelHeight at which the word fits; elided only below 7 pixels.
  int size = std::max(7, static_cast<int>(pixelHeight));
  // Starts at the wanted height and steps down until the word leaves 2 units of the width free.
  // Size 7 is not measured, so elidedText below handles a word that is still too wide.
  for (; size > 7; --size) {
    f.setPixelSize(size);
    if (QFontMetricsF(f).horizontalAdvance(text) <= r.width() - 2) break;
  }
  f.setPixelSize(size);
  p.setFont(f);
  p.setPen(kInk);
  QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, r.width() - 2);
  p.drawText(r, Qt::AlignCenter, shown);
}

void Logo(QPainter& p, QRectF r, bool withText) {
  p.fillRect(r, kPaper);
  // A scanned stroke on the left turns into a clean curve on the right.
  double s = std::min(r.width() / 64, r.height() / (withText ? 46 : 24));
  QPointF o = r.center() - QPointF(32 * s, (withText ? 23 : 12) * s);
  auto at = [&](double x, double y) { return o + QPointF(x * s, y * s); };
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // Nine blocks follow half a sine wave: y is 16 at i = 0, rises to 7 at i = 4 and is back at
  // about 16 at i = 8. The step of 2.6 equals the block width, so they adjoin without gaps.
  for (int i = 0; i < 9; ++i) {
    double x = 6 + i * 2.6, y = 16 - 9 * std::sin(i / 8.0 * 3.1416);
    p.drawRect(QRectF(at(x, y), QSizeF(2.6 * s, 3 * s)));
  }
  QPainterPath curve(at(32, 7));
  curve.cubicTo(at(40, 1), at(50, 20), at(58, 10));
  p.setPen(Pen(kAccent, 2.4 * s));
  p.setBrush(Qt::NoBrush);
  p.drawPath(curve);
  p.setPen(Pen(kInk, 0.8 * s));
  p.setBrush(kPaper);
  for (QPointF q : {at(32, 7), at(58, 10)})
    p.drawRect(QRectF(q - QPointF(1.4 * s, 1.4 * s), QSizeF(2.8 * s, 2.8 * s)));
  if (withText) {
    Caption(p, QRectF(at(0, 25), QSizeF(64 * s, 11 * s)), "Pixtra", 9 * s, true);
    Caption(p, QRectF(at(0, 37), QSizeF(64 * s, 7 * s)), "für Windows, Version 4.0", 4.5 * s);
  }
}

void DrawButton(QPainter& p, const std::string& name, QSizeF size) {
  QRectF r(QPointF(0, 0), size);
  ButtonFace(p, r);
  auto label = Labels().find(name);
  auto glyph = Glyphs().find(name);
  // A button more than twice as wide as high shows only its word. "zoom" is in both tables, so at
  // 60 × 24 it gets the label and at 40 × 40 the glyph.
  if (label != Labels().end() && size.height() * 2 < size.width()) {
    Caption(p, r, QString::fromUtf8(label->second), size.height() * 0.55);
    return;
  }
  // Names that have only a label still get their word on a taller button, in a smaller size
  // relative to the height.
  if (glyph == Glyphs().end()) {
    if (label != Labels().end())
      Caption(p, r, QString::fromUtf8(label->second), size.height() * 0.3);
    return;
  }
  // Glyph in the upper part, its word below.
  double captionHeight = size.height() * 0.28;
  // At 50 × 50 the caption takes 14 and the art 35 of the height. The scale is then min(50 / 32,
  // 35 / 24), about 1.46, so the height decides and the glyph is centred across the width.
  QRectF art(0, 1, size.width(), size.height() - captionHeight - 1);
  double scale = std::min(art.width() / 32, art.height() / 24);
  p.save();
  p.translate(art.center() - QPointF(16 * scale, 12 * scale));
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  glyph->second.first(p);
  p.restore();
  Caption(p, QRectF(0, size.height() - captionHeight - 1, size.width(), captionHeight),
          QString::fromUtf8(glyph->second.second), captionHeight * 0.8);
}

}  // namespace

// Returns a null pixmap for an unknown name or an empty size. Size is in logical units: 48 × 48 at
// ratio 1.5 gives 72 × 72 device pixels.
QPixmap DrawArtwork(const std::string& name, QSize size, qreal pixelRatio) {
  bool known = Glyphs().count(name) || Labels().count(name) || name == "logo" || name == "about";
  if (!known || size.isEmpty()) return {};
  QPixmap pixmap(size * pixelRatio);
  // Set before the painter is created, so that all drawing below can use logical coordinates
  // whatever the ratio.
  pixmap.setDevicePixelRatio(pixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QRectF r(QPointF(0, 0), QSizeF(size));
  if (name == "logo") {
    ButtonFace(p, r);
    Logo(p, r.adjusted(3, 3, -3, -3), false);
  } else if (name == "about") {
    Logo(p, r, true);
  } else {
    DrawButton(p, name, QSizeF(size));
  }
  return pixmap;
}

// Cursors are drawn in a 32 × 32 logical box, and the hot spots passed to QCursor use the same
// coordinates. Names not handled here get the standard arrow.
QCursor MakeCursor(const std::string& artwork) {
  qreal ratio = qApp ? qApp->devicePixelRatio() : 1;
  QPixmap pixmap(QSize(32, 32) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (artwork == "cross") {
    // A wide white cross goes under a thin black one, so the cursor stays visible on both dark and
    // light images.
    for (auto [colour, width] :
         {std::pair(QColor(Qt::white), 3.0), std::pair(QColor(Qt::black), 1.0)}) {
      p.setPen(QPen(colour, width));
      p.drawLine(QPointF(16, 2), QPointF(16, 30));
      p.drawLine(QPointF(2, 16), QPointF(30, 16));
    }
    return QCursor(pixmap, 16, 16);
  }
  if (artwork == "pen") {
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(QColor(240, 190, 70));
    p.drawPolygon(QPolygonF({{1, 31}, {3, 23}, {23, 3}, {29, 9}, {9, 29}}));
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({{1, 31}, {2, 27}, {5, 30}}));
    // The hot spot is the pen's tip at the lower left, the first point of both polygons.
    return QCursor(pixmap, 1, 31);
  }
  if (artwork.starts_with("time")) {
    // An hourglass whose sand has run further in each of the four phases.
    int phase = artwork.back() - '1';
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::white);
    QPolygonF glass({{8, 4}, {24, 4}, {17, 16}, {24, 28}, {8, 28}, {15, 16}});
    p.drawPolygon(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 150, 60));
    // The upper sand level sinks from 6 to 12.6 over the phases while the lower heap's peak rises
    // from 26 to 19.4.
    double top = 6 + phase * 2.2, bottom = 26 - phase * 2.2;
    // The factor 0.58 is close to the slope of the glass wall, 7 across for 12 down, so the sand
    // narrows along with it: 9.5 to 22.5 in the first phase, about 13.3 to 18.7 in the last.
    p.drawPolygon(
        QPolygonF({{9.5 + (top - 6) * 0.58, top}, {22.5 - (top - 6) * 0.58, top}, {16, 15}}));
    p.drawPolygon(QPolygonF({{16, bottom}, {22.5, 26.5}, {9.5, 26.5}}));
    return QCursor(pixmap, 16, 16);
  }
  return QCursor(Qt::ArrowCursor);
}

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is painted afresh instead of being scaled from one picture, and all measures are
  // fractions of the side.
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(0, 0, side, side), side * 0.18, side * 0.18);
    // Logo fills its rectangle with the paper colour, so it shows as a light band across the
    // accent-coloured tile.
    Logo(p, QRectF(side * 0.1, side * 0.28, side * 0.8, side * 0.44), false);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace pixtra::pxtwin
