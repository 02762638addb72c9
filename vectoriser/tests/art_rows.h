#pragma once
// Splits ASCII art into its rows, for the bitmap fixtures of the engine's tests.

#include <string>
#include <string_view>
#include <vector>

namespace pixtra::vectoriser::testing {

// Rows are separated by '\n'; a last row without one counts too.
inline std::vector<std::string> ArtRows(std::string_view art) {
  std::vector<std::string> rows;
  std::string row;
  for (char c : art) {
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

}  // namespace pixtra::vectoriser::testing
