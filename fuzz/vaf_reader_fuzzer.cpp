// The VAF reader over arbitrary bytes: it must answer with a document or a message.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vectoriser/vaf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto result = pixtra::vectoriser::ParseVaf(std::span<const uint8_t>(data, size));
  if (result.ok) {
    volatile size_t n = result.document.elements.size() + result.document.counts.size();
    (void)n;
  }
  return 0;
}
