#pragma once
// The thinning tool: command line, report and the two ways of thinning a
// DAT raster file (all rows in memory, or strips read and written per pass).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pixtra::skelett {

// Exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitCopyFailed = 3;
inline constexpr int kExitFailure = 255;

struct SkelettOptions {
  std::string programPath;  // shown in the banner
  // Free memory in bytes that decides between memory and strip mode; the
  // system's available memory when not set.
  std::optional<int64_t> freeMemory;
};

// The environment variable that overrides the free memory (bytes), so that
// strip mode can be tried on any machine.
inline constexpr const char* kFreeMemoryVariable = "PIXTRA_SKELETT_MEMORY";

// Runs the tool with the arguments after the program name; the report goes
// to `out`, the error messages to `err` (nullptr: to `out` as well). Stops
// between passes once Ctrl-C or SIGTERM came (platform::CatchInterrupts),
// with the file as it was. Returns the exit code.
int RunSkelett(const std::vector<std::string>& args, const SkelettOptions& options, std::FILE* out,
               std::FILE* err = nullptr);

// Rows that fit into `freeMemory` for an image `width` pixels wide:
// freeMemory / (width / 8) - 20, limited to 32 bits. Images narrower than 8
// pixels count as 8 wide.
int64_t CapacityInRows(int64_t freeMemory, uint32_t width);

}  // namespace pixtra::skelett
