#pragma once
// The batch driver's screen: texts with '#' shown as the light shade "░",
// highlighted selection lists and one-line input fields.

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace pixtra::pxtbatch {

using platform::Console;

// Prints text at the cursor with every '#' shown as "░".
void PrintShaded(Console& console, std::string_view text);

// The line that separates the output of two started programs: a line feed,
// three blanks, 72 full blocks "█", a line feed.
void PrintSeparator(Console& console);

// The start screen: 25 rows of 79 characters.
void ShowStartScreen(Console& console);

// Rows first..last filled with the '#' pattern.
void RepaintPattern(Console& console, int firstRow, int lastRow);

// Number of characters (not bytes) of UTF-8 text.
size_t TextLength(std::string_view text);

struct Selection {
  bool chosen = false;  // false: Esc
  int index = 0;
};

struct SelectionPlace {
  int titleColumn, titleRow;
  int listColumn, listRow;
};

// Shows the title box and the list, lets Up and Down move the highlight
// (stopping at the ends) and returns the item chosen with Enter.
Selection RunSelection(Console& console, const std::string& title,
                       const std::vector<std::string>& items, const SelectionPlace& place,
                       int highlighted);

struct InputResult {
  bool accepted = false;  // false: Esc
  std::string text;       // what was typed until Enter or Esc
};

// Edits `text` at (column, row): Backspace deletes the last character, a key
// above the blank is added while the text is shorter than `limit`
// characters, Enter accepts, Esc cancels.
InputResult RunInput(Console& console, int column, int row, std::string text, int limit);

}  // namespace pixtra::pxtbatch
