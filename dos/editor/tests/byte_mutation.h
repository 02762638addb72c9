#pragma once
// One fault put into a good file's bytes, for tables of refused files.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixtra::editor::test {

struct ByteMutation {
  const char* name;
  size_t at;  // byte changed, or the new length when value < 0
  int value;
};

inline std::vector<uint8_t> Mutated(std::vector<uint8_t> bytes, const ByteMutation& m) {
  if (m.value < 0)
    bytes.resize(m.at);
  else
    bytes.at(m.at) = static_cast<uint8_t>(m.value);
  return bytes;
}

}  // namespace pixtra::editor::test
