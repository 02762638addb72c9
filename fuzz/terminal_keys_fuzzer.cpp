// The decoder of the bytes a terminal sends, over arbitrary bytes: every key
// takes at least one byte and never more than it was given.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int> bytes(data, data + size);
  while (!bytes.empty()) {
    pixtra::platform::DecodedKey k = pixtra::platform::DecodeTerminalKey(bytes, false);
    if (!k.complete || k.used == 0 || k.used > bytes.size()) __builtin_trap();
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(k.used));
  }
  return 0;
}
