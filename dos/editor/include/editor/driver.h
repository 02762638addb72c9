#pragma once
// The editor's graphics driver: the four monochrome graphics modes (EGA
// mono, EGA colour, VGA, Hercules), card detection, pages, the row address
// table, pixels, lines, 8 x 8 text and block transfer, all straight into the
// PC's video memory.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/pc.h"

namespace pixtra::editor {

// Mode numbers: 0 none, 1 EGA Mono, 2 EGA Farbe, 3 VGA, 4 Hercules.
struct VideoMode {
  const char* name;  // as the information screens show it (UTF-8)
  uint8_t biosMode;
  uint16_t segment;
  uint16_t pageWords;
  int rows;
  int bytesPerRow;
};
const VideoMode& VideoModeInfo(int mode);

class GraphicsDriver {
 public:
  explicit GraphicsDriver(pc::Pc& pc) : pc_(pc) {}

  // Finds the card (a requested mode 1..4 is taken untested), keeps the
  // BIOS mode and page for Restore and the font pointer of vector 1Fh, and
  // fills the row address table. Returns the mode number (0: no card).
  int Detect(int requestedMode);
  void SetGraphicsMode();
  void Restore();
  void SelectDrawingPage(int page);
  void FillPage(uint8_t value);

  void SetPenMode(int m) { penMode_ = m; }
  void SetTextMode(int m) { textMode_ = m % 4; }
  int PenMode() const { return penMode_; }
  int TextMode() const { return textMode_; }

  // Pen modes: 0 black, 1 white, 2 invert, 3+ nothing. Off-screen pixels
  // are dropped.
  void PutPixel(int x, int y);
  void Line(int x1, int y1, int x2, int y2);
  // Text in cells (column, row) of 8 x 8 pixels, whole bytes per glyph row;
  // white on black in text modes 0..2, black on white in mode 3. Text takes
  // UTF-8, TextCp437 the PC's own codes.
  void Text(int column, int row, std::string_view utf8);
  void TextCp437(int column, int row, std::string_view cp437);
  // Copies min(n, rows) rows of b bytes from buffer to the screen's rows
  // 0.., each centred on the screen row.
  void ShowBuffer(int b, int n, const uint8_t* buffer);
  // The other way, for saving what is under a dialog.
  void ReadScreen(int b, int n, uint8_t* buffer) const;

  int Mode() const { return mode_; }
  int Rows() const { return rows_; }
  int PixelWidth() const { return bytesPerRow_ * 8; }
  int BytesPerRow() const { return bytesPerRow_; }
  bool Hercules() const { return mode_ == 4; }
  uint16_t RowAddress(int y) const { return rowAddress_[static_cast<size_t>(y)]; }
  uint16_t DrawingSegment() const { return segment_; }

 private:
  pc::Pc& pc_;
  int mode_ = 0;
  uint8_t startMode_ = 3, startPage_ = 0;
  uint16_t videoSegment_ = 0xA000, segment_ = 0xA000, pageWords_ = 0x4000;
  int rows_ = 350, bytesPerRow_ = 80;
  int penMode_ = 1, textMode_ = 0;
  pc::FarPointer upperFont_;
  std::array<uint16_t, 480> rowAddress_{};
};

}  // namespace pixtra::editor
