// The entry point of our one-format plug-ins; each defines kPluginFormat.
#include "plugin_page.h"

namespace pixtra::plugins {
namespace {

const PixtraFormatBlock* Format() { return &kPluginFormat; }

struct Info {
  PixtraInfoHeader header;
  PixtraFormatEntry entries[1];
};
const Info kInfo = {{1, 0, sizeof(Info), {}}, {{PIXTRA_PLUGIN_KIND_VECTOR_EXPORT, {}, Format}}};

}  // namespace
}  // namespace pixtra::plugins

extern "C" __attribute__((visibility("default"))) const PixtraInfoHeader* GetPlugInfo(char* path,
                                                                                      uint16_t*) {
  pixtra::plugins::KeepWorkFile(path);
  return &pixtra::plugins::kInfo.header;
}
