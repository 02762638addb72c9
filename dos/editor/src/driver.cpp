/*
 * Finds the graphics card, switches its mode and draws pixels, lines, text and whole buffers
 * straight into video memory. Detect must run first: it fills in the segment, the page size and
 * the row address table that the drawing methods use. Drawing goes to the page chosen by
 * SelectDrawingPage. Pictures and text narrower than a 90-byte Hercules row are shifted to its
 * middle, so that the same coordinates work on the other cards.
 */
#include "editor/driver.h"

#include <algorithm>
#include <cstring>

#include "pc/font.h"

namespace pixtra::editor {

namespace {

// Indexed by mode number. Each entry holds name, BIOS mode, segment, page size in words, rows and
// bytes per row. Entry 0 stands for no usable card and also serves numbers out of range.
constexpr VideoMode kModes[] = {
    {"UNGÜLTIG", 0x10, 0xB000, 0x4000, 350, 80},  {"EGA-Mono", 0x0F, 0xA000, 0x4000, 350, 80},
    {"EGA-Farbe", 0x10, 0xA000, 0x4000, 350, 80}, {"VGA", 0x11, 0xA000, 0x4B00, 480, 80},
    {"Hercules", 0x07, 0xB000, 0x4000, 348, 90},
};

// CRTC registers 0..11 of the Hercules graphics mode.
constexpr uint8_t kHerculesCrtc[12] = {0x36, 0x2D, 0x2F, 0x07, 0x5B, 0x00,
                                       0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

}  // namespace

const VideoMode& VideoModeInfo(int mode) { return kModes[(mode >= 0 && mode <= 4) ? mode : 0]; }

// Picks the mode and prepares the address tables without switching the screen. A requested mode
// from 1 to 4 is taken without any test. Otherwise VGA is tried before EGA, and Hercules is
// assumed if the screen is in mode 7; a result of 0 means no match.
int GraphicsDriver::Detect(int requestedMode) {
  // Mode and page are noted now so that Restore can bring them back.
  startMode_ = pc_.video.CurrentMode();
  startPage_ = pc_.video.ActivePage();
  // Interrupt vector 1Fh points to the 8 by 8 glyphs for characters 128 to 255.
  upperFont_ = pc_.memory.Vector(0x1F);
  int mode = 0;
  if (requestedMode >= 1 && requestedMode <= 4) {
    mode = requestedMode;
  } else if (pc_.video.DisplayCombination() == 0x1A) {
    mode = 3;
  } else if (const auto ega = pc_.video.EgaInformation(); ega.bl <= 3 && ega.bh <= 1) {
    mode = ega.bh == 0 ? 2 : 1;
  } else if (startMode_ == 7) {
    mode = 4;
  }
  mode_ = mode;
  const VideoMode& m = VideoModeInfo(mode);
  videoSegment_ = segment_ = m.segment;
  pageWords_ = m.pageWords;
  rows_ = m.rows;
  bytesPerRow_ = m.bytesPerRow;
  for (int y = 0; y < 480; ++y) {
    // Hercules memory interleaves four banks of 0x2000 bytes: row 5 is in bank 1, second line, at
    // 0x2000 + 90. The other modes store their rows one after the other.
    rowAddress_[static_cast<size_t>(y)] =
        mode == 4 ? static_cast<uint16_t>((y % 4) * 0x2000 + (y / 4) * 90)
                  : static_cast<uint16_t>(y * 80);
  }
  return mode;
}

void GraphicsDriver::SetGraphicsMode() {
  const VideoMode& m = VideoModeInfo(mode_);
  pc_.video.SetMode(m.biosMode);
  if (mode_ == 4) {
    pc_.Out(0x3BF, 3);
    // The CRTC takes a register number at one port, then its value at the next.
    for (uint8_t r = 0; r < 12; ++r) {
      pc_.Out(0x3B4, r);
      pc_.Out(0x3B5, kHerculesCrtc[r]);
    }
    while (!(pc_.In(0x3BA) & 0x80)) {
    }
    pc_.Out(0x3B8, 0x0A);
    // The mouse driver takes the screen for a graphics screen.
    pc_.memory.SetByte(pc::kBiosDataSegment, pc::kBiosVideoMode, 6);
  }
  SelectDrawingPage(0);
}

void GraphicsDriver::Restore() {
  pc_.video.SetMode(startMode_);
  pc_.video.SetActivePage(startPage_);
}

void GraphicsDriver::SelectDrawingPage(int page) {
  // Words times 2 gives bytes, and 16 bytes make one segment step: page 1 on Hercules is 0xB000 +
  // 0x800 = 0xB800.
  segment_ = static_cast<uint16_t>(videoSegment_ + page * (pageWords_ * 2 / 16));
}

void GraphicsDriver::FillPage(uint8_t value) {
  auto bytes = pc_.memory.Span(segment_, 0, static_cast<uint32_t>(pageWords_) * 2);
  std::fill(bytes.begin(), bytes.end(), value);
}

// Pen mode 0 clears the pixel, 1 sets it, 2 inverts it; higher modes draw nothing, nor do points
// off the screen.
void GraphicsDriver::PutPixel(int x, int y) {
  if (y < 0 || y >= rows_ || x < 0 || x >= PixelWidth() || penMode_ > 2) return;
  const uint16_t at = static_cast<uint16_t>(rowAddress_[static_cast<size_t>(y)] + (x >> 3));
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  uint8_t v = pc_.memory.Byte(segment_, at);
  v = penMode_ == 0   ? static_cast<uint8_t>(v & ~bit)
      : penMode_ == 1 ? static_cast<uint8_t>(v | bit)
                      : static_cast<uint8_t>(v ^ bit);
  pc_.memory.SetByte(segment_, at, v);
}

// Draws from left to right whichever end is given first, so a line inverted twice disappears even
// if its ends were swapped. Equal ends draw nothing.
void GraphicsDriver::Line(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  if (dx == 0 && dy == 0) return;
  int x = x1, y = y1, ty = y2;
  if (x1 >= x2) {
    x = x2;
    y = y2;
    ty = y1;
  }
  const int ystep = ty < y ? -1 : 1;
  PutPixel(x, y);
  const int n = std::max(dx, dy);
  int e = n / 2;
  for (int i = 0; i < n; ++i) {
    if (e < dx) {
      e += dy;
      ++x;
    }
    if (e >= dx) {
      e -= dx;
      y += ystep;
    }
    PutPixel(x, y);
  }
}

void GraphicsDriver::Text(int column, int row, std::string_view utf8) {
  TextCp437(column, row, pc::ToCodePage437(utf8));
}

void GraphicsDriver::TextCp437(int column, int row, std::string_view text) {
  // The same 5 columns by which ShowBuffer moves an 80-byte picture on a 90-byte row, so text and
  // picture stay aligned.
  if (Hercules()) column += 5;
  const int top = row * 8;
  for (size_t i = 0; i < text.size(); ++i) {
    const int col = column + static_cast<int>(i);
    const auto c = static_cast<uint8_t>(text[i]);
    pc::FarPointer font = pc::kRomFont;
    int index = c;
    if (c >= 128) {
      // Without a font for the upper half these characters are skipped, though they still take up
      // their column.
      if (upperFont_.segment == 0) continue;
      font = upperFont_;
      index = c - 128;
    }
    if (col < 0 || col >= bytesPerRow_) continue;
    for (int r = 0; r < 8; ++r) {
      const int y = top + r;
      if (y < 0 || y >= rows_) continue;
      uint8_t bits =
          pc_.memory.Byte(font.segment, static_cast<uint16_t>(font.offset + index * 8 + r));
      // Text mode 3 inverts the glyph, giving black on white. The cell is replaced whole,
      // background included.
      if (textMode_ == 3) bits = static_cast<uint8_t>(~bits);
      pc_.memory.SetByte(segment_, static_cast<uint16_t>(rowAddress_[static_cast<size_t>(y)] + col),
                         bits);
    }
  }
}

// Copies n rows of b bytes, centred, to the drawing page; rows beyond the screen are dropped.
// ReadScreen is the reverse with the same offsets.
void GraphicsDriver::ShowBuffer(int b, int n, const uint8_t* buffer) {
  const int rows = std::min(n, rows_);
  const int left = (bytesPerRow_ - b) / 2;
  for (int y = 0; y < rows; ++y) {
    auto dst =
        pc_.memory.Span(segment_, static_cast<uint16_t>(rowAddress_[static_cast<size_t>(y)] + left),
                        static_cast<uint32_t>(b));
    std::memcpy(dst.data(), buffer + static_cast<size_t>(y) * b, static_cast<size_t>(b));
  }
}

void GraphicsDriver::ReadScreen(int b, int n, uint8_t* buffer) const {
  const int rows = std::min(n, rows_);
  const int left = (bytesPerRow_ - b) / 2;
  for (int y = 0; y < rows; ++y) {
    auto src =
        pc_.memory.Span(segment_, static_cast<uint16_t>(rowAddress_[static_cast<size_t>(y)] + left),
                        static_cast<uint32_t>(b));
    std::memcpy(buffer + static_cast<size_t>(y) * b, src.data(), static_cast<size_t>(b));
  }
}

}  // namespace pixtra::editor
