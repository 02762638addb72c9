#pragma once
// Little-endian values appended to a byte vector, for the file headers the
// editor writes itself.

#include <cstdint>
#include <vector>

namespace pixtra::editor {

inline void PutLe16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void PutLe32(std::vector<uint8_t>& v, uint32_t x) {
  PutLe16(v, x & 0xFFFF);
  PutLe16(v, x >> 16);
}

}  // namespace pixtra::editor
