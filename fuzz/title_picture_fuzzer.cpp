// The title picture decoder over arbitrary bytes: it either draws into the
// window view or leaves it as it was, and never reads or writes outside.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/image_store.h"
#include "editor/title_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> view(pixtra::editor::kViewBytes, 0xA5);
  // A copy of exactly `size` bytes, so a read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const bool drawn = pixtra::editor::DecodeTitlePicture(bytes.data(), bytes.size(), view.data());
  if (!drawn) {
    for (uint8_t b : view)
      if (b != 0xA5) __builtin_trap();
  }
  return 0;
}
