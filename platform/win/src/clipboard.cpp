/*
 * Exchanges monochrome bitmaps and UTF-8 text with the desktop clipboard through Qt, so a
 * QGuiApplication must exist first. Outgoing bitmaps become 1-bit images; incoming images of any
 * depth are cut to black and white at mid-grey. Both getters return nothing when their kind of
 * data is absent.
 */
#include "platform/win/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace pixtra::win {

void SetClipboardBitmap(const MonoBits& bitmap) {
  QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  // Width 17 gives 3 bytes. Rows are copied singly because QImage pads its scan lines to 32 bits,
  // whatever the source stride.
  size_t rowBytes = static_cast<size_t>(bitmap.width + 7) / 8;
  for (int y = 0; y < bitmap.height; ++y) {
    std::copy_n(bitmap.bits + static_cast<size_t>(y) * bitmap.bytesPerRow, rowBytes,
                image.scanLine(y));
  }
  QGuiApplication::clipboard()->setImage(image);
}

bool ClipboardHasBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

std::optional<MonoBitmap> GetClipboardBitmap() {
  if (!ClipboardHasBitmap()) return std::nullopt;
  QImage image = QGuiApplication::clipboard()->image();
  // An offered image may still fail to decode.
  if (image.isNull()) return std::nullopt;
  image = image.convertToFormat(QImage::Format_Grayscale8);
  MonoBitmap out;
  out.width = image.width();
  out.height = image.height();
  // Rows fill whole 16-bit words: width 17 takes 4 bytes. Starting all white leaves the padding
  // bits set.
  out.bytesPerRow = static_cast<size_t>((out.width + 15) / 16) * 2;
  out.bits.assign(out.bytesPerRow * static_cast<size_t>(out.height), 0xFF);
  for (int y = 0; y < out.height; ++y) {
    const uchar* row = image.constScanLine(y);
    uint8_t* dest = out.bits.data() + static_cast<size_t>(y) * out.bytesPerRow;
    for (int x = 0; x < out.width; ++x) {
      // Grey 127 turns black, 128 stays white; x = 10 clears bit 0x20 of byte 1.
      if (row[x] < 128) dest[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }
  return out;
}

void SetClipboardText(const std::string& text) {
  // Passing the length keeps embedded zero bytes.
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::optional<std::string> GetClipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return std::nullopt;
  return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace pixtra::win
