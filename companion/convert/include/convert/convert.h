#pragma once
// The converter: reads a vector file of one format into a Drawing and
// writes it in another. Format letters: V VAF, G GEM metafile, W Windows
// metafile (placeable), P HPGL, D DXF, E Encapsulated PostScript, R Gerber
// RS-274X, B Windows 3.0 BMP, S SVG, F PDF.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "convert/drawing.h"
#include "convert/result.h"
#include "convert/settings.h"

namespace pixtra::convert {

struct ConversionCode {
  char source = 'V';
  char target = 'D';
  friend bool operator==(const ConversionCode&, const ConversionCode&) = default;
};

// "VD", "dv", ...: a readable source letter and a writable target letter.
Result<ConversionCode> ParseCode(std::string_view code);

bool CanRead(char format);
bool CanWrite(char format);

// Whether the code that reads or writes `format` with `settings` can be
// loaded (DXF's library is a module beside the program, `pagewriter = cairo`
// needs libcairo): checked before a run opens its output.
Status ReaderReady(char format, const ConvertSettings& settings);
Status WriterReady(char format, const ConvertSettings& settings);

// Reads a whole file's bytes as `format`; never trusts the bytes.
Result<Drawing> ReadDrawing(char format, std::span<const uint8_t> bytes,
                            const ConvertSettings& settings);

// Writes `drawing` as `format` into `file` (created or truncated). Stops
// with "Abgebrochen" once *cancel turns true; the file is then incomplete
// and the caller removes it.
Status WriteDrawing(char format, const Drawing& drawing, const ConvertSettings& settings,
                    const std::filesystem::path& file, const std::atomic<bool>* cancel = nullptr);

struct ConvertJob {
  ConversionCode code;
  std::filesystem::path source;
  std::filesystem::path target;
  ConvertSettings settings;
  const std::atomic<bool>* cancel = nullptr;
  // Where the conversion's warnings go (an implausible resolution replaced);
  // nullptr: dropped.
  std::vector<std::string>* warnings = nullptr;
};

// The whole conversion: reads the source, writes a temporary file beside
// the target and renames it over the target only when everything went well,
// so a failure or an abort never leaves a partial target.
Status RunConversion(const ConvertJob& job);

}  // namespace pixtra::convert
