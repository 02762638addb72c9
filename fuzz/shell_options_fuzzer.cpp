// The shell's options file reader (the individual options dialog) over
// arbitrary text, read through a memory stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/options_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::vector<uint8_t> bytes(data, data + size);
  std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
  if (f == nullptr) return 0;
  pixtra::VectorizeSettings settings;
  pixtra::shell::ReadOptionsStream(settings, f);
  std::fclose(f);
  // What was read must write back as sixteen lines.
  const std::string text = pixtra::shell::FormatOptionsFile(settings);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (lines != 16) __builtin_trap();
  return 0;
}
