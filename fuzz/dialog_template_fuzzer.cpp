// The dialog template reader over arbitrary bytes: a template it accepts
// encodes and reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/win/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto dialog = pixtra::win::DecodeDialogTemplate(std::span(data, size));
  if (!dialog) return 0;
  auto bytes = pixtra::win::EncodeDialogTemplate(*dialog);
  if (!bytes) return 0;
  auto again = pixtra::win::DecodeDialogTemplate(*bytes);
  if (!again || !(*again == *dialog)) std::abort();
  return 0;
}
