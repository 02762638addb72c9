/*
 * Draws the question screens and reads the answers, using absolute cursor positions that count
 * from 1. Texts are UTF-8, so widths are measured with TextLength rather than in bytes; padding,
 * centring and the input limit depend on it. The list and the input field each run their own loop
 * of drawing and waiting for a key, and return only on Enter or Esc.
 */
#include "pxtbatch/batch_screen.h"

#include <algorithm>

#include "platform/utf8.h"

namespace pixtra::pxtbatch {

namespace {

constexpr int kScreenWidth = 79;

// Each row is 39 characters wide, so each is centred with the same 17 blanks on both sides and the
// letters stay aligned.
const char* const kBlockName[4] = {
    "███  █  █ ████ ███   ██  ████  ███ █  █",
    "█  █  ██   ██  ████ █  █  ██  █    ████",
    "███   ██   ██  █  █ ████  ██  █    █  █",
    "█    █  █  ██  ███  █  █  ██   ███ █  █",
};

// An odd remainder goes to the right: 4 characters in a width of 7 get one blank before and two
// after. Text that is too long is returned uncut.
std::string Centred(std::string_view text, size_t width) {
  const size_t len = TextLength(text);
  if (len >= width) return std::string(text);
  const size_t left = (width - len) / 2;
  return std::string(left, ' ') + std::string(text) + std::string(width - len - left, ' ');
}

std::string Bordered(std::string_view inner) {
  return "###" + Centred(inner, kScreenWidth - 6) + "###";
}

// Removes bytes from the end up to and including a lead byte. For "ä", the bytes C3 A4, it takes
// A4, goes on, takes C3 and stops, so no half character remains.
void DropLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;  // the lead byte ends the character
  }
}

}  // namespace

size_t TextLength(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // UTF-8 continuation bytes have the top bits 10; counting the others counts each character
    // once.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void PrintShaded(Console& console, std::string_view text) {
  std::string out;
  // "░" takes three bytes in UTF-8, so this is enough even for a text made only of '#'.
  out.reserve(text.size() * 3);
  for (char c : text) {
    if (c == '#') {
      out += "░";
    } else {
      out += c;
    }
  }
  console.Print(out);
}

void PrintSeparator(Console& console) {
  std::string line = "\n   ";
  for (int i = 0; i < 72; ++i) line += "█";
  console.Print(line + "\n");
}

void ShowStartScreen(Console& console) {
  console.Clear();
  // The frame and the name take eight rows; the pattern fills the other 17.
  std::vector<std::string> rows;
  rows.push_back(std::string(kScreenWidth, '#'));
  rows.push_back(Bordered(""));
  for (const char* line : kBlockName) rows.push_back(Bordered(line));
  rows.push_back(Bordered("Stapelverarbeitung fuer DAT-Rasterdateien   Version 1.0"));
  rows.push_back(Bordered(""));
  while (rows.size() < 25) rows.push_back(std::string(kScreenWidth, '#'));
  for (size_t i = 0; i < rows.size(); ++i) {
    console.GotoXY(1, static_cast<int>(i) + 1);
    PrintShaded(console, rows[i]);
  }
}

void RepaintPattern(Console& console, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    console.GotoXY(1, row);
    PrintShaded(console, std::string(kScreenWidth, '#'));
  }
}

// Needs at least one item, since the clamp below requires a valid range. The title box also uses
// the rows above and below titleRow.
Selection RunSelection(Console& console, const std::string& title,
                       const std::vector<std::string>& items, const SelectionPlace& place,
                       int highlighted) {
  const std::string shownTitle = " " + title + " ";
  const std::string titleBlank(TextLength(shownTitle), ' ');
  console.SetAttribute(platform::kHighlightAttribute);
  console.GotoXY(place.titleColumn, place.titleRow - 1);
  console.Print(titleBlank);
  console.GotoXY(place.titleColumn, place.titleRow);
  console.Print(shownTitle);
  console.GotoXY(place.titleColumn, place.titleRow + 1);
  console.Print(titleBlank);

  size_t width = 0;
  // Two more for the blank on each side of an item.
  for (const std::string& item : items) width = std::max(width, TextLength(item) + 2);
  const int count = static_cast<int>(items.size());
  int current = std::clamp(highlighted, 0, count - 1);
  // Redraws the whole list, with a blank line above and below, so n items take n + 2 rows from
  // listRow. It ends in the normal attribute with the cursor on the highlighted item.
  auto draw = [&]() {
    console.SetAttribute(platform::kNormalAttribute);
    console.GotoXY(place.listColumn, place.listRow);
    console.Print(std::string(width, ' '));
    for (int i = 0; i < count; ++i) {
      console.SetAttribute(i == current ? platform::kHighlightAttribute
                                        : platform::kNormalAttribute);
      console.GotoXY(place.listColumn, place.listRow + 1 + i);
      std::string shown = " " + items[i] + " ";
      // Cannot go below zero, because width comes from the longest item with its two blanks.
      shown += std::string(width - TextLength(shown), ' ');
      console.Print(shown);
    }
    console.SetAttribute(platform::kNormalAttribute);
    console.GotoXY(place.listColumn, place.listRow + 1 + count);
    console.Print(std::string(width, ' '));
    console.GotoXY(place.listColumn, place.listRow + 1 + current);
  };
  for (;;) {
    draw();
    platform::Key key = console.ReadKey();
    switch (key.code) {
      case platform::KeyCode::Up:
        current = std::max(0, current - 1);
        break;
      case platform::KeyCode::Down:
        current = std::min(count - 1, current + 1);
        break;
      case platform::KeyCode::Enter:
        return {true, current};
      case platform::KeyCode::Escape:
        return {false, current};
      default:
        break;
    }
  }
}

InputResult RunInput(Console& console, int column, int row, std::string text, int limit) {
  console.SetAttribute(platform::kNormalAttribute);
  auto show = [&]() {
    console.GotoXY(column, row);
    // The extra blank erases the character Backspace has just removed, so the field needs one
    // column more than the limit.
    console.Print(text + " ");
    console.GotoXY(column + static_cast<int>(TextLength(text)), row);
  };
  show();
  for (;;) {
    platform::Key key = console.ReadKey();
    switch (key.code) {
      case platform::KeyCode::Enter:
        return {true, text};
      case platform::KeyCode::Escape:
        // The text is returned on Esc too; callers that care must check accepted.
        return {false, text};
      case platform::KeyCode::Backspace:
        DropLastCharacter(text);
        break;
      case platform::KeyCode::Character:
        // The blank itself and DEL (127) are refused, so a directory name with spaces cannot be
        // typed.
        if (key.ch > U' ' && key.ch != 127 && TextLength(text) < static_cast<size_t>(limit)) {
          platform::AppendUtf8(text, key.ch);
        }
        break;
      default:
        break;
    }
    show();
  }
}

}  // namespace pixtra::pxtbatch
