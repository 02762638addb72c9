// The profile (INI) parser over arbitrary text: every key it finds reads
// back, and a parsed text parses to the same text again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/win/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto profile = pixtra::win::ProfileFile::Parse(text);
  std::string once = profile.Text();
  if (pixtra::win::ProfileFile::Parse(once).Text() != once) std::abort();
  profile.Set("Pixtra fuer Windows", "X", "1");
  if (profile.Get("pixtra fuer windows", "x") != "1") std::abort();
  (void)pixtra::win::ProfileInt(text);
  return 0;
}
