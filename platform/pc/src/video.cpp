/*
 * Models the display cards as far as programs can see them: BIOS mode setting, detection answers
 * and the Hercules ports. The mode and page live in the BIOS data area of the emulated memory, not
 * in the object, so a program that writes there directly changes the picture too. Frame combines
 * those bytes with the Hercules registers each time it is called and tells the presenters and the
 * mouse driver what is shown and where.
 */
#include "pc/video.h"

#include <algorithm>

namespace pixtra::pc {

namespace {

struct ModeInfo {
  uint8_t mode;
  uint16_t segment;
  uint32_t clearBytes;  // memory the BIOS clears when it sets the mode
  DisplayFrame::Kind kind;
  // Cells for text modes, pixels for graphics modes.
  int width, height;
  uint16_t pageBytes;
};

constexpr ModeInfo kModes[] = {
    {0x03, 0xB800, 0x8000, DisplayFrame::Kind::Text, 80, 25, 0x1000},
    {0x07, 0xB000, 0x8000, DisplayFrame::Kind::Text, 80, 25, 0x1000},
    {0x0F, 0xA000, 0x10000, DisplayFrame::Kind::Graphics, 640, 350, 0x8000},
    {0x10, 0xA000, 0x10000, DisplayFrame::Kind::Graphics, 640, 350, 0x8000},
    {0x11, 0xA000, 0x10000, DisplayFrame::Kind::Graphics, 640, 480, 0x9600},
};

const ModeInfo* FindMode(uint8_t mode) {
  for (const ModeInfo& m : kModes) {
    if (m.mode == mode) return &m;
  }
  return nullptr;
}

// Each mode named here must also have a row in kModes, because SetMode uses the result of FindMode
// without testing it.
bool CardHasMode(CardKind kind, uint8_t mode) {
  switch (kind) {
    case CardKind::Vga:
      return mode == 0x03 || mode == 0x0F || mode == 0x10 || mode == 0x11;
    case CardKind::EgaColour:
      return mode == 0x03 || mode == 0x10;
    case CardKind::EgaMono:
      return mode == 0x07 || mode == 0x0F;
    case CardKind::Hercules:
      return mode == 0x07;
    case CardKind::None:
      return false;
  }
  return false;
}

}  // namespace

VideoCard::VideoCard(Memory& memory, CardKind kind) : memory_(memory), kind_(kind) {
  // Power-on state: a text mode, as the BIOS leaves it at boot.
  const bool mono = kind == CardKind::Hercules || kind == CardKind::EgaMono;
  memory_.SetWord(kBiosDataSegment, kBiosEquipmentWord, mono ? 0x0031 : 0x0021);
  // Without a card no mode is set, and the mode byte keeps what memory held.
  if (kind != CardKind::None) SetMode(mono ? 0x07 : 0x03);
}

void VideoCard::SetMode(uint8_t request) {
  // Bit 7 of the request means keep the screen contents: 0x91 selects mode 0x11 without clearing.
  // The stored mode byte does not contain that bit.
  const uint8_t mode = request & 0x7F;
  // A mode the card lacks is ignored, and the current one stays in force.
  if (!CardHasMode(kind_, mode)) return;
  const ModeInfo* info = FindMode(mode);
  if (!(request & 0x80)) {
    auto bytes = memory_.Span(info->segment, 0, info->clearBytes);
    if (info->kind == DisplayFrame::Kind::Text) {
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        bytes[i] = ' ';
        bytes[i + 1] = 0x07;
      }
    } else {
      std::fill(bytes.begin(), bytes.end(), 0);
    }
  }
  if (kind_ == CardKind::Hercules) herculesMode_ = 0x08;  // the BIOS reprograms text
  memory_.SetByte(kBiosDataSegment, kBiosVideoMode, mode);
  memory_.SetByte(kBiosDataSegment, kBiosActivePage, 0);
}

void VideoCard::SetActivePage(uint8_t page) {
  memory_.SetByte(kBiosDataSegment, kBiosActivePage, page);
}

uint8_t VideoCard::CurrentMode() const { return memory_.Byte(kBiosDataSegment, kBiosVideoMode); }
uint8_t VideoCard::ActivePage() const { return memory_.Byte(kBiosDataSegment, kBiosActivePage); }

uint8_t VideoCard::DisplayCombination() const { return kind_ == CardKind::Vga ? 0x1A : 0x00; }

VideoCard::EgaInfo VideoCard::EgaInformation() const {
  switch (kind_) {
    case CardKind::Vga:
    case CardKind::EgaColour:
      return {0, 3};
    case CardKind::EgaMono:
      return {1, 3};
    default:
      return {};
  }
}

void VideoCard::Out(uint16_t port, uint8_t value) {
  if (kind_ != CardKind::Hercules) return;
  switch (port) {
    case 0x3BF:
      herculesConfig_ = value;
      break;
    case 0x3B4:
      crtcIndex_ = value;
      break;
    case 0x3B5:
      // The index stays selected between writes, and data for an index beyond the array is
      // dropped.
      if (crtcIndex_ < sizeof crtc_) crtc_[crtcIndex_] = value;
      break;
    case 0x3B8:
      herculesMode_ = value;
      break;
    default:
      break;
  }
}

uint8_t VideoCard::In(uint16_t port) {
  if (kind_ == CardKind::Hercules && port == 0x3BA) {
    // Vertical retrace (bit 7) comes and goes, so waiting loops end.
    statusToggle_ ^= 0x80;
    return statusToggle_;
  }
  return 0xFF;
}

DisplayFrame VideoCard::Frame() const {
  if (kind_ == CardKind::None) return {};
  // Graphics needs both registers: bit 1 of the mode port, and bit 0 of the configuration port to
  // permit it. If either is missing, the BIOS mode byte decides below.
  if (kind_ == CardKind::Hercules && (herculesMode_ & 0x02) && (herculesConfig_ & 0x01)) {
    if (!(herculesMode_ & 0x08)) return {};
    // Page 1 also needs a permission bit: configuration 3 with mode 0x8A shows B800, with 0x0A it
    // shows B000.
    const bool page1 = (herculesMode_ & 0x80) && (herculesConfig_ & 0x02);
    return {DisplayFrame::Kind::HerculesGraphics, 720, 348,
            static_cast<uint16_t>(page1 ? 0xB800 : 0xB000), 90};
  }
  const uint8_t mode = CurrentMode();
  const ModeInfo* info = FindMode(mode);
  // The mode byte may hold a value the program wrote itself. One that is unknown or does not
  // belong to this card gives a blank frame.
  if (info == nullptr || !CardHasMode(kind_, mode)) return {};
  // Pages are addressed by segment, in units of 16 bytes: text page 1 is 0xB800 + 0x1000 / 16 =
  // 0xB900.
  const uint16_t pageSegment =
      static_cast<uint16_t>(info->segment + ActivePage() * (info->pageBytes / 16));
  return {info->kind, info->width, info->height, pageSegment,
          info->kind == DisplayFrame::Kind::Text ? 160 : 80};
}

}  // namespace pixtra::pc
