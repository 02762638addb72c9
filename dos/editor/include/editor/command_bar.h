#pragma once
// The command bar over the top 120 pixel rows: its picture and the hit test
// that maps a pointer position to a command code (1..26), a help text
// (−1..−16), the display-mode field (22) or nothing (0).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pixtra::editor {

inline constexpr int kBarRows = 120;

// A command field of the bar, bounds inclusive, in pixels of the work area.
struct CommandField {
  int x1, x2;
  int code;
};
std::span<const CommandField> CommandRow1();  // y 24..47, x as given
std::span<const CommandField> CommandRow2();  // y 74..97, x as given (x' + 12)

int HitTest(int x, int y);

// The label words of the two rows, eight each.
std::span<const std::string_view> LabelWords(int row);

// The picture: 80 bytes × 120 rows.
std::vector<uint8_t> CommandBarPicture();

}  // namespace pixtra::editor
