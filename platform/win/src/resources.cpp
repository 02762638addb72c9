/*
 * Serves the resources built into a module from a table of typed, named byte blocks. The
 * constructor parses the module's script once, and a script that is absent or fails to parse
 * leaves script_ as it was default-made. LoadDialog decodes its template anew on each call.
 */
#include "platform/win/resources.h"

#include <string>

namespace pixtra::win {

ModuleResources::ModuleResources(std::span<const ResourceEntry> table) : table_(table) {
  if (auto text = Find("SCRIPT", "")) {
    auto parsed = ParseResourceScript(
        std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    if (parsed.script) script_ = std::move(*parsed.script);
  }
}

std::optional<std::span<const uint8_t>> ModuleResources::Find(std::string_view type,
                                                              std::string_view name) const {
  for (const ResourceEntry& e : table_) {
    // The span points at the entry's own bytes without copying them.
    if (type == e.type && name == e.name) return std::span<const uint8_t>(e.data, e.size);
  }
  return std::nullopt;
}

std::optional<DialogTemplate> ModuleResources::LoadDialog(std::string_view name) const {
  auto bytes = Find("DIALOG", name);
  if (!bytes) return std::nullopt;
  return DecodeDialogTemplate(*bytes);
}

}  // namespace pixtra::win
