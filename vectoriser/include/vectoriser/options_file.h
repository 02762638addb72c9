#pragma once
// Reader of the vectoriser options file: one "KEY value" per line, keys in any
// ASCII letter case, lines read 99 characters at a time.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vectoriser/vectoriser_options.h"

namespace pixtra::vectoriser {

inline constexpr const char* kOptionsDefaultsMessage = "OPTFILE:  Take default internal parameters";
inline constexpr int kOptionLineLength = 99;

// Splits `line` in place into at most four tokens (pointers into the line, missing ones
// null). Blanks and tabs separate; CR or LF ends the line, and one standing where a token
// would begin begins an empty token. Returns the number of tokens.
int SplitOptionLine(char* line, char* tokens[4]);

struct OptionsReadResult {
  enum Status { kRead, kMissing, kBadLine };
  Status status = kRead;
  std::string message;  // kBadLine: the run's fatal message
  // Lines read, but perhaps not as meant ("Zeile 3: OPT_DTP_VEK MAYBE: ...").
  std::vector<std::string> warnings;
};

// Switches opt_dtp_vek off, then applies the file at `path` line by line; keys it does not
// name keep their values. kMissing when the file cannot be opened; kBadLine stops at the
// first unknown key or bad number (lines before it are applied).
OptionsReadResult ReadOptionsFile(const std::filesystem::path& path, VectoriserOptions& options);
// The same over an open stream, without the opt_dtp_vek reset.
OptionsReadResult ReadOptionsStream(std::FILE* file, VectoriserOptions& options);

}  // namespace pixtra::vectoriser
