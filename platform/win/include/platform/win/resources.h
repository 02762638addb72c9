#pragma once
// The resources compiled into a program (see resource_script.h): the script
// itself and every dialog as a binary template, found by type and name as
// FindResource/LoadResource find them.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/win/dialog_template.h"
#include "platform/win/resource_script.h"

namespace pixtra::win {

// One entry of the table the resource compiler writes.
struct ResourceEntry {
  const char* type;  // "SCRIPT" (the script text) or "DIALOG" (a binary template)
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

class ModuleResources {
 public:
  // The table must outlive the object. A script that does not parse counts as
  // an empty script (the build refuses such a script anyway).
  explicit ModuleResources(std::span<const ResourceEntry> table);

  // The raw bytes of a resource; nothing when there is none.
  std::optional<std::span<const uint8_t>> Find(std::string_view type, std::string_view name) const;
  // A dialog resource read back from its binary template.
  std::optional<DialogTemplate> LoadDialog(std::string_view name) const;
  const ResourceScript& Script() const { return script_; }

 private:
  std::span<const ResourceEntry> table_;
  ResourceScript script_;
};

}  // namespace pixtra::win
