#pragma once
// The batch driver: the questions at the start, then every DAT file of the
// input directory through filter, contour or thinning, and vectorisation and
// conversion, with the work files in the current directory.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/console.h"
#include "pxtbatch/batch_settings.h"

namespace pixtra::pxtbatch {

// Makes the vectoriser input bitmap from a DAT file. Returns 0, or the exit
// code the batch ends with after the converter has printed its message.
using BitmapWriter =
    std::function<int(const std::filesystem::path& dat, const std::filesystem::path& bitmap)>;

struct BatchEnvironment {
  platform::Console& console;
  // Where the programs FILTER.EXE, SKELETT.EXE, TRACE.EXE and CONVERT.exe
  // stand for ours (filter, skelett, trace, convert), and convert.inf lies.
  std::filesystem::path programDirectory;
  BitmapWriter writeBitmap;
};

// Runs the whole batch; returns the program's exit code (3 after Esc or a
// failure that ends it, 0 at the normal end).
int RunBatch(BatchEnvironment& env);

// The base name of a listed file: the name without its last extension.
std::string BaseName(const std::string& fileName);

// A directory as typed: empty means ".", a trailing separator is dropped.
std::string NormaliseDirectory(std::string directory);

}  // namespace pixtra::pxtbatch
