// The editor's view of a trace vector file over arbitrary bytes: every
// record is read inside the buffer, and arcs and curves give a bounded
// number of segments.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/vector_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so a read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  pixtra::editor::VectorState v;
  size_t segments = 0;
  pixtra::editor::DrawTraceVaf(
      bytes.data(), bytes.size(), 0.37, v, [&](int, int, int, int) { ++segments; }, [] {});
  // 16-bit angles give an arc at most 6554 segments; a record is at least 3 bytes.
  if (segments > (size / 3 + 1) * 6600) __builtin_trap();
  return 0;
}
