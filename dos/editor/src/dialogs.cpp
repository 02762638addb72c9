/*
 * Draws text boxes on the graphics screen and collects the user's answers from mouse and keyboard
 * alike. Frames are painted by Box; answers come from WaitClick or InputField, which poll both
 * devices in a loop until one of them ends it. What lies under a box is not saved here, so a
 * caller that needs the old picture must restore it. The pointer is hidden while text is drawn and
 * shown while the user answers. The driver's text mode is shared state: Notice, ShowNumber and
 * AskRotationAngle set it to 3 and put it back.
 */
#include "editor/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace pixtra::editor {

namespace {

constexpr char kFullBlock = static_cast<char>(219);
constexpr char kHorizontal = static_cast<char>(0xC4), kVertical = static_cast<char>(0xB3);
constexpr char kTopLeft = static_cast<char>(0xDA), kTopRight = static_cast<char>(0xBF);
constexpr char kBottomLeft = static_cast<char>(0xC0), kBottomRight = static_cast<char>(0xD9);
constexpr char kFieldMark = static_cast<char>(0xAE);  // «

char UpperCase(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

// Judges one character, not the whole text: "4-5" or "1.2.3" can be typed, so whoever converts the
// field must check the result. File names pass in capitals only; InputField raises each key first.
bool FieldAccepts(FieldKind kind, char c) {
  switch (kind) {
    case FieldKind::Integer:
      return c == '-' || (c >= '0' && c <= '9');
    case FieldKind::Real:
      return c == '.' || (c >= '0' && c <= '9');
    case FieldKind::FileName:
      return c == '$' || c == '.' || (c >= '0' && c <= '9') || c == ':' || (c >= 'A' && c <= 'Z') ||
             c == '\\' || c == '_';
  }
  return false;
}

size_t FieldLength(FieldKind kind) {
  switch (kind) {
    case FieldKind::Integer:
      return 4;
    case FieldKind::Real:
      return 6;
    case FieldKind::FileName:
      return 40;
  }
  return 0;
}

void Dialogs::Beep() { pc_.speaker.Play(1000, 50, pc_.NowMs()); }

void Dialogs::Box(int column, int row, int w, int h) {
  // The double border needs at least 4 by 4 cells. With h = 5, rows 0 and 4 are blocks, rows 1 and
  // 3 lines, and row 2 is the single text row MessageBox writes to.
  if (w < 4 || h < 4) return;
  const std::string blocks(static_cast<size_t>(w), kFullBlock);
  const auto inner = static_cast<size_t>(w - 4);
  driver_.TextCp437(column, row, blocks);
  driver_.TextCp437(column, row + 1,
                    std::string{kFullBlock, kTopLeft} + std::string(inner, kHorizontal) +
                        std::string{kTopRight, kFullBlock});
  for (int r = 2; r < h - 2; ++r) {
    driver_.TextCp437(column, row + r,
                      std::string{kFullBlock, kVertical} + std::string(inner, ' ') +
                          std::string{kVertical, kFullBlock});
  }
  driver_.TextCp437(column, row + h - 2,
                    std::string{kFullBlock, kBottomLeft} + std::string(inner, kHorizontal) +
                        std::string{kBottomRight, kFullBlock});
  driver_.TextCp437(column, row + h - 1, blocks);
}

void Dialogs::MessageBox(int column, int row, int w, int h, std::string_view text) {
  const PointerHidden hidden(mouse_);
  Box(column, row, w, h);
  driver_.Text(column + 3, row + 2, text);
}

void Dialogs::Notice(int column, int row, int w, std::string_view text) {
  Beep();
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  MessageBox(column, row, w, 5, text);
  // The mode goes back before the wait; Report, in contrast, leaves mode 3 set for whatever is
  // drawn next.
  driver_.SetTextMode(mode);
  WaitClickWithPointer();
}

void Dialogs::Report(int column, int row, int w, std::string_view text) {
  Beep();
  driver_.SetTextMode(3);
  MessageBox(column, row, w, 5, text);
  WaitClickWithPointer();
}

Click Dialogs::WaitClickWithPointer() {
  const bool shown = mouse_.Visible();
  mouse_.Show();
  const Click c = WaitClick();
  if (!shown) mouse_.Hide();
  return c;
}

// A button still held from an earlier click is waited out first, or it would count as this answer.
// Then a key or a complete click ends the wait, whichever comes first; a key is reported with
// button 0.
Click Dialogs::WaitClick() {
  Click c;
  MousePoll p = mouse_.Poll();
  while (p.buttons != 0) p = mouse_.Poll();
  for (;;) {
    if (pc_.keyboard.KeyAvailable()) {
      pc::KeyStroke k = pc_.keyboard.ReadKey();
      const char key = k.ascii != 0 ? static_cast<char>(k.ascii) : static_cast<char>(k.scan);
      lastKey_ = UpperCase(key);
      c.button = 0;
      c.key = lastKey_;
      c.x = p.x;
      c.y = p.y;
      return c;
    }
    p = mouse_.Poll();
    if (p.buttons == 0) continue;
    int pressed = p.buttons;
    while (p.buttons != 0) {
      p = mouse_.Poll();
      // Buttons pressed during the hold add up: left joined by right gives 3, which is no answer
      // and keeps the outer loop going. The position reported is that of the release.
      pressed |= p.buttons;
    }
    if (pressed == 1 || pressed == 2) {
      c.button = pressed;
      c.x = p.x;
      c.y = p.y;
      return c;
    }
  }
}

// Edits `text` in place. Enter gives 1, as the left button does; the right button gives 2, and
// number fields return the raw button bits. It ends on the press, not the release, so the caller
// has to wait for the release. Escape only empties the field and stays in it.
int Dialogs::InputField(FieldKind kind, int column, int row, std::string& text) {
  const size_t most = FieldLength(kind);
  const size_t blanks = kind == FieldKind::Integer ? 7 : kind == FieldKind::Real ? 5 : 41;
  if (text.size() > most) text.resize(most);
  auto show = [&](char end) {
    mouse_.Hide();
    driver_.TextCp437(column, row, text + std::string(1, end));
    mouse_.Show();
  };
  show(kFieldMark);
  int result = 0;
  endedByEnter_ = false;
  while (result == 0) {
    if (pc_.keyboard.KeyAvailable()) {
      const pc::KeyStroke k = pc_.keyboard.ReadKey();
      char ch = static_cast<char>(k.ascii);
      if (kind == FieldKind::FileName) ch = UpperCase(ch);
      if (k.ascii == 13) {
        result = 1;
        endedByEnter_ = true;
      } else if (k.ascii == 8) {
        if (!text.empty()) text.pop_back();
        mouse_.Hide();
        driver_.TextCp437(column, row, text + std::string(1, kFieldMark) + "  ");
        mouse_.Show();
      } else if (k.ascii == 27) {
        text.clear();
        mouse_.Hide();
        driver_.TextCp437(column, row, std::string(blanks, ' '));
        mouse_.Show();
        show(kFieldMark);
      } else if (k.ascii != 0 && FieldAccepts(kind, ch) && text.size() < most) {
        text += ch;
        show(kFieldMark);
      }
      continue;
    }
    const MousePoll p = mouse_.Poll();
    if (p.buttons == 0) continue;
    if (kind == FieldKind::FileName) {
      if (p.buttons == 1) result = 1;
      if (p.buttons & 2) result = 2;
    } else {
      result = p.buttons;
    }
  }
  show(' ');
  return result;
}

bool Dialogs::AskRotationAngle(int& angle) {
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  int result = 0;
  for (;;) {
    MessageBox(25, 14, 32, 5, "  Winkel (Grad) = ");
    std::string text = std::to_string(angle);
    result = InputField(FieldKind::Integer, 47, 16, text);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Text that is empty or does not convert as a whole, such as "-" or "4-5", becomes 1. Zero and
    // 360 or more either way also become 1 but bring the box back, so the angle leaving the loop
    // is within -359..359 and not 0. It is stored even when the user declines.
    angle = (!text.empty() && *end == 0) ? static_cast<int>(std::clamp(value, -9999L, 9999L)) : 1;
    if (angle == 0 || std::abs(angle) >= 360) {
      angle = 1;
      continue;
    }
    break;
  }
  char shown[8];
  std::snprintf(shown, sizeof shown, "%-4d", angle);
  mouse_.Hide();
  driver_.Text(47, 16, shown);
  mouse_.Show();
  // InputField ended on the press; without this wait the held button could act on the next screen
  // too.
  while (mouse_.Poll().buttons != 0) {
  }
  if (result == 1) MessageBox(25, 14, 32, 5, " Bild wird gedreht.... ");
  driver_.SetTextMode(mode);
  return result == 1;
}

void Dialogs::ShowNumber(int column, int row, long value, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%*ld", width, value);
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  {
    const PointerHidden hidden(mouse_);
    driver_.Text(column, row, text);
  }
  driver_.SetTextMode(mode);
}

int Dialogs::ChoiceBox(int column, int row, int w, std::string_view title, std::string_view answer1,
                       std::string_view answer2) {
  mouse_.Hide();
  Box(column, row, w, 10);
  driver_.Text(column + 3, row + 2, title);
  driver_.Text(column + 3, row + 4,
               std::string("1 ( linke  Maustaste  ) = ") + std::string(answer1));
  driver_.Text(column + 3, row + 5,
               std::string("2 ( rechte Maustaste  ) = ") + std::string(answer2));
  driver_.Text(column + 3, row + 7, "ESC-Taste               = Abbruch");
  mouse_.Show();
  for (;;) {
    // Keys other than 1, 2 and Esc are ignored and the wait starts again.
    const Click c = WaitClick();
    if (c.button == 1 || (c.button == 0 && c.key == '1')) return 1;
    if (c.button == 2 || (c.button == 0 && c.key == '2')) return 2;
    if (c.button == 0 && c.key == 27) return 0;
  }
}

}  // namespace pixtra::editor
