#pragma once
// The graphics card of the emulated PC and its video BIOS (interrupt 10h):
// an EGA (colour or monochrome monitor), a VGA or a Hercules card, or none.
// The card's memory is the Memory's A000h..BFFFh; the BIOS keeps its mode
// and page in the BIOS data area, as on the real machine.

#include <cstdint>

#include "pc/memory.h"

namespace pixtra::pc {

enum class CardKind { None, EgaColour, EgaMono, Vga, Hercules };

// What the monitor shows right now, for a presenter.
struct DisplayFrame {
  enum class Kind { Blank, Text, Graphics, HerculesGraphics } kind = Kind::Blank;
  int width = 0;         // pixels (graphics) or columns (text)
  int height = 0;        // pixel rows or text rows
  uint16_t segment = 0;  // start of the shown page
  int bytesPerRow = 0;   // graphics: bytes of one pixel row
  friend bool operator==(const DisplayFrame&, const DisplayFrame&) = default;
};

class VideoCard {
 public:
  VideoCard(Memory& memory, CardKind kind);

  CardKind Kind() const { return kind_; }

  // Service 00h: set mode (03h, 07h, 0Fh, 10h, 11h; bit 7 keeps the
  // memory). Clears the memory of the mode, sets page 0.
  void SetMode(uint8_t mode);
  // Service 05h: the shown page.
  void SetActivePage(uint8_t page);
  // Service 0Fh: current mode (the BIOS mode byte) and page.
  uint8_t CurrentMode() const;
  uint8_t ActivePage() const;
  // Service 1A00h: AL = 1Ah when the BIOS knows the service (VGA only);
  // otherwise AL as it was (00h).
  uint8_t DisplayCombination() const;
  // Service 12h, BL = 10h: BL = 10h when no EGA answers, else BL = memory
  // code (0..3) and BH = 0 colour or 1 monochrome monitor.
  struct EgaInfo {
    uint8_t bh = 0;
    uint8_t bl = 0x10;
  };
  EgaInfo EgaInformation() const;

  // I/O ports (only the Hercules card decodes any).
  void Out(uint16_t port, uint8_t value);
  uint8_t In(uint16_t port);

  DisplayFrame Frame() const;

 private:
  Memory& memory_;
  CardKind kind_;
  // Hercules registers.
  uint8_t herculesConfig_ = 0;   // 3BFh: bit 0 allows graphics, bit 1 page 1
  uint8_t herculesMode_ = 0x08;  // 3B8h: bit 1 graphics, bit 3 video on, bit 7 page 1
  uint8_t crtcIndex_ = 0;
  uint8_t crtc_[18] = {};
  uint8_t statusToggle_ = 0;
};

}  // namespace pixtra::pc
