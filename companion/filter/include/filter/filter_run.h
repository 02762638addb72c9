#pragma once
// The filter companion: applies one of the raster operations 1 to 9 to a
// DAT raster file in place. The header and any bytes after the rows stay as
// they are; the bits beyond the width of each row come out white.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pixtra::filter {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the file could not be filtered
inline constexpr int kExitUsage = 2;

// The work file of the DOS tools, filtered when no file is named.
inline constexpr const char* kWorkFile = "move.dat";

// `args` after the program name: "N FILE.DAT", or nothing, in which case the
// filter is asked for on `in`/`out` and the work file is filtered. Messages
// go to `err`. Returns the exit code.
int RunFilter(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err);

// Filters the DAT file at `path` with raster operation `op` (1 to 9). False
// with a German message when the file cannot be read or replaced; the file
// then stays as it was.
bool FilterDatFile(int op, const std::string& path, std::string& message);

// The same on the bytes of a DAT file in memory: the rows are changed in
// place; false with a German message when the header or the rows are short.
bool FilterDatBytes(int op, std::vector<uint8_t>& file, const std::string& name,
                    std::string& message);

}  // namespace pixtra::filter
