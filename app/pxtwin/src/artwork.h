#pragma once
// The program's own pictures, drawn for the size and the screen's pixel
// ratio they are shown at: toolbar buttons, the About picture, cursors and
// the program icon.

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <string>

namespace pixtra::pxtwin {

// The artwork of that name at `size` device-independent pixels; a null
// pixmap for a name it does not know.
QPixmap DrawArtwork(const std::string& name, QSize size, qreal pixelRatio);
QCursor MakeCursor(const std::string& artwork);
QIcon ProgramIcon();

}  // namespace pixtra::pxtwin
