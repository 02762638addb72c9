#pragma once
// Splits ASCII art into its rows, for bitmap fixtures written as text.

#include <string>
#include <string_view>
#include <vector>

namespace pixtra::testsupport {

// Rows are separated by '\n'; a last row without one counts too.
inline std::vector<std::string> AsciiRows(std::string_view art) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < art.size()) {
    size_t end = art.find('\n', start);
    if (end == std::string_view::npos) end = art.size();
    rows.emplace_back(art.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

}  // namespace pixtra::testsupport
