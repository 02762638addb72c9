#pragma once
// The shell's side of the vectoriser options file: the writer that turns
// VectorizeSettings into the sixteen option lines, and the reader the
// individual options dialog fills its fields with.

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/vectorize_settings.h"

namespace pixtra::shell {

struct ShellResult {
  bool ok = true;
  std::string message;  // German user text when !ok
  std::string caption;  // caption of the message box that shows it
};

// The file's text: sixteen lines in the fixed order, reals with "%3lf".
std::string FormatOptionsFile(const VectorizeSettings& settings);

// Writes FormatOptionsFile to path. Failure: "Optionendatei fuer
// Vektorisierung nicht beschreibar", caption "Write - Error".
ShellResult WriteOptionsFile(const VectorizeSettings& settings, const std::filesystem::path& path);

// Fills the keyed fields from the file after setting the dialog's base
// values; a missing file leaves just those. Keys match case-sensitively on
// the first word of the first line that carries them; flags are on only for
// the exact value "YES".
void ReadOptionsFile(VectorizeSettings& settings, const std::filesystem::path& path);
// The keyed part of ReadOptionsFile over an open stream, without the base values.
void ReadOptionsStream(VectorizeSettings& settings, std::FILE* file);

}  // namespace pixtra::shell
