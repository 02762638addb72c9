// The options file reader over arbitrary text, read through a memory stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vectoriser/options_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::vector<uint8_t> bytes(data, data + size);
  std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
  if (f == nullptr) return 0;
  pixtra::vectoriser::VectoriserOptions options;
  pixtra::vectoriser::ReadOptionsStream(f, options);
  std::fclose(f);
  return 0;
}
