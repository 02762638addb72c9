/*
 * Sets up the emulated machine and connects its parts. The constructor fills in the ROM font and
 * BIOS data, then points the DOS console at the text screen and keyboard. One host pointer is
 * shared with mouse, keyboard and speaker, and Wait hands the passing of time to that host if
 * there is one. PowerOff ends the whole process.
 */
#include "pc/pc.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "pc/font.h"

namespace pixtra::pc {

namespace {
// This type may be written from a signal handler. The request only sets the flag; the real
// shutdown happens later, in normal code that polls it.
volatile std::sig_atomic_t gPowerOffRequested = 0;
}  // namespace

void Pc::RequestPowerOff() { gPowerOffRequested = 1; }
bool Pc::PowerOffRequested() { return gPowerOffRequested != 0; }

Pc::Pc(const PcConfig& config) : video(memory, config.card), mouse(memory, video) {
  mouse.SetPresent(config.mouse);
  for (const auto& [letter, dir] : config.drives) dos.MapDrive(letter, dir);
  // The ROM font: characters 0..127 at F000:FA6E, the upper half in the
  // video ROM with interrupt vector 1Fh pointing to it.
  const auto& font = RomFont();
  for (int c = 0; c < 256; ++c) {
    const FarPointer at = c < 128 ? kRomFont : kUpperFont;
    // Each glyph takes 8 bytes: row 3 of character 130 has index 2 and lands 2 * 8 + 3 = 19 bytes
    // past kUpperFont.
    const int index = c < 128 ? c : c - 128;
    for (int r = 0; r < 8; ++r)
      memory.SetByte(at.segment, static_cast<uint16_t>(at.offset + index * 8 + r), font[c][r]);
  }
  memory.SetVector(0x1F, kUpperFont);
  // Diskette drives in the equipment word: bit 0 any, bits 6..7 count - 1.
  uint16_t equipment = memory.Word(kBiosDataSegment, kBiosEquipmentWord) & ~0x00C1;
  const int diskettes = (dos.DriveExists('A') ? 1 : 0) + (dos.DriveExists('B') ? 1 : 0);
  // One drive gives 0x0001, two give 0x0041.
  if (diskettes > 0) equipment |= static_cast<uint16_t>(0x0001 | ((diskettes - 1) << 6));
  memory.SetWord(kBiosDataSegment, kBiosEquipmentWord, equipment);
  dos.SetConsoleSink([this](std::string_view text) { Teletype(text); });
  // A started program's console is the text screen and the keyboard.
  dos.SetConsoleInput([this]() -> std::optional<uint8_t> {
    // No value means there is no console to read from; 0 means no key is waiting.
    if (host_ == nullptr || video.Frame().kind != DisplayFrame::Kind::Text) return std::nullopt;
    if (!keyboard.KeyAvailable()) return 0;
    return keyboard.ReadKey().ascii;
  });
}

void Pc::SetHost(Host* host) {
  host_ = host;
  mouse.SetHost(host);
  keyboard.SetHost(host);
  speaker.SetHost(host);
}

void Pc::Wait(int ms) {
  if (host_ != nullptr) {
    host_->Wait(ms);
  } else {
    AdvanceClock(ms);
  }
}

void Pc::Teletype(std::string_view text) {
  // Echoed before the mode check, so the text reaches stdout even while the screen shows graphics.
  if (echoToHost_) {
    const std::string utf8 = FromCodePage437(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
  const DisplayFrame f = video.Frame();
  if (f.kind != DisplayFrame::Kind::Text) return;
  // Cursor of page 0 in the BIOS data area (column, row).
  uint8_t column = memory.Byte(kBiosDataSegment, 0x50);
  uint8_t row = memory.Byte(kBiosDataSegment, 0x51);
  auto cells = memory.Span(f.segment, 0, 80 * 25 * 2);
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      // Keeps the column; only a carriage return goes back to column 0.
      ++row;
    } else if (c == 7) {
      speaker.Play(800, 100, nowMs_);
    } else if (c == 8) {
      if (column > 0) --column;
    } else {
      // Character, then attribute: row 2, column 5 uses bytes 330 and 331.
      cells[(row * 80 + column) * 2] = c;
      cells[(row * 80 + column) * 2 + 1] = 0x07;
      if (++column >= 80) {
        column = 0;
        ++row;
      }
    }
    if (row >= 25) {
      // Tested after every character, so the next one lands on the cleared last row. The ranges
      // overlap, hence memmove.
      std::memmove(cells.data(), cells.data() + 160, 160 * 24);
      for (int i = 0; i < 80; ++i) {
        cells[24 * 160 + i * 2] = ' ';
        cells[24 * 160 + i * 2 + 1] = 0x07;
      }
      row = 24;
    }
  }
  memory.SetByte(kBiosDataSegment, 0x50, column);
  memory.SetByte(kBiosDataSegment, 0x51, row);
}

void Pc::PowerOff(int code) {
  if (powerOff_) {
    // Cleared before the call, so a handler that calls PowerOff again does not start itself a
    // second time.
    auto handler = std::move(powerOff_);
    powerOff_ = nullptr;
    handler();
  }
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace pixtra::pc
