#pragma once
// The report of a batch for pipelines: one JSON object a line per input
// (JSON Lines), on standard output (--json) or appended to a file (--report).

#include <optional>
#include <string>

namespace pixtra::cli {

struct RunReport {
  std::string input;
  std::string output;
  std::string status;           // "ok", "failed", "skipped" or "interrupted"
  std::string message;          // why it failed, in the user's language
  int width = -1, height = -1;  // pixels; -1 until the image is loaded
  int dpiX = -1, dpiY = -1;
  long kbyte = -1;
  long lines = -1, arcs = -1, beziers = -1;
  double loadSeconds = 0, traceSeconds = 0, writeSeconds = 0, seconds = 0;
};

// The object on one line, without the line end. Text that is not UTF-8 keeps
// its bytes as \u00XX escapes, so every line stays valid JSON.
std::string JsonLine(const RunReport& r);

// Appends the line with its line end in one write, so that the lines of
// parallel runs do not mix. `path` "-" is standard output. False when the
// write failed.
bool AppendReport(const std::string& path, const RunReport& r);

}  // namespace pixtra::cli
