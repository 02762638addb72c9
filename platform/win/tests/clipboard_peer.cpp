// A second program on the desktop's clipboard, for the clipboard tests:
//   clipboard_peer put       puts a 37 x 23 monochrome bitmap (a diagonal)
//   clipboard_peer put-grey  puts a grey picture: left half dark, right half light
//   clipboard_peer get       prints "WIDTH HEIGHT BLACK" of the clipboard's bitmap
// A putting peer says "ready" and keeps the clipboard for a few seconds.

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "platform/win/clipboard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "get") {
    auto b = pixtra::win::GetClipboardBitmap();
    if (!b) {
      std::printf("none\n");
      return 1;
    }
    int black = 0;
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x)
        black +=
            !((b->bits[static_cast<size_t>(y) * b->bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1);
    std::printf("%d %d %d\n", b->width, b->height, black);
    return 0;
  }
  if (mode == "put") {
    pixtra::win::MonoBitmap b{37, 23, 6, std::vector<uint8_t>(6 * 23, 0xFF)};
    for (int i = 0; i < 23; ++i)
      b.bits[static_cast<size_t>(i) * 6 + (i >> 3)] &= static_cast<uint8_t>(~(0x80 >> (i & 7)));
    pixtra::win::SetClipboardBitmap(b.View());
  } else if (mode == "put-grey") {
    QImage grey(40, 10, QImage::Format_Grayscale8);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 40; ++x) grey.scanLine(y)[x] = x < 20 ? 60 : 200;
    QApplication::clipboard()->setImage(grey);
  } else {
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  QTimer::singleShot(8000, &app, &QApplication::quit);
  return app.exec();
}
