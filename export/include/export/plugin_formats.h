#pragma once
// Plug-in export libraries (".dlv" in the filter path, see pixtra_plugin.h):
// the scan for the formats they offer and the export through one of them.
// Libraries are loaded only while a scan or an export runs.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/path_blocks.h"
#include "export/user_messages.h"

namespace pixtra::vexport {

struct PluginFormat {
  int16_t kind = 0;
  int16_t index = 0;  // position in the library's format table
  std::filesystem::path libraryPath;
  std::string name;       // at most 19 characters
  std::string extension;  // "*.svg", or patterns separated by commas
  friend bool operator==(const PluginFormat&, const PluginFormat&) = default;
};

struct PluginScan {
  // The last format found first (line 6 of the format list is formats[0]).
  std::vector<PluginFormat> formats;
  // Libraries passed over without a box, each with why.
  std::vector<std::string> skipped;
};

// Every format of `wantedKind` offered by the ".dlv" libraries in `directory`,
// taken in file name order. A library that does not load, lacks the entry
// point, answers NULL or gives a table beyond its block is passed over.
PluginScan ScanPlugins(const std::filesystem::path& directory, int16_t wantedKind,
                       UserMessages& messages);

// Builds the path blocks from `vaf`, creates `output` (it replaces an earlier
// file only when the export ran) and has the plug-in write it in its three
// phases. True when the file was written; every failure is shown.
bool ExportWithPlugin(const PluginFormat& format, win::GlobalHeap& heap, PathBlockState& state,
                      const std::filesystem::path& vaf, const std::filesystem::path& output,
                      UserMessages& messages);

}  // namespace pixtra::vexport
