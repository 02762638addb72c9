#pragma once
// One vectoriser run: the input bitmap and the options file in, the VAF file and
// the log out, with the progress window, cancelling and the error reports.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vectoriser/engine_state.h"
#include "vectoriser/geometry_sink.h"
#include "vectoriser/run_front_end.h"
#include "vectoriser/shell_values.h"

namespace pixtra::vectoriser {

inline constexpr const char* kBitmapErrorMessage = "BITERR:  Error occured while opening BMP file.";
inline constexpr const char* kVafErrorMessage = "VAFERROR:  Error occured while opening VAF file.";
// %llu: the limit.
inline constexpr const char* kOutputLimitMessage =
    "LIMIT:  Mehr als %llu Linien, Boegen und Beziers: Lauf abgebrochen "
    "(PIXTRA_OUTPUT_LIMIT setzt die Grenze, 0 keine).";
inline constexpr const char* kRunErrorCaption = "Vektorisierungsfehler";
inline constexpr const char* kCentreLineWriteFailedText =
    "\n\n VAF File write occured !! (Disk full?) ";
inline constexpr const char* kOutlineWriteFailedText = "\nVAF File write occured !! (Disk full?) ";
inline constexpr const char* kCentreLineLabel = "Arcs";
inline constexpr const char* kOutlineLabel = "Objekte";

// The four work files of a run.
struct VectoriserPaths {
  std::filesystem::path image;       // 2-bit input bitmap, also the working copy
  std::filesystem::path vectorFile;  // VAF output
  std::filesystem::path options;     // options file
  std::filesystem::path log;         // run log
};

// "trace.bmp", "trace.vaf", "trace.opt" and "trace.err" in `directory`.
VectoriserPaths MakeVectoriserPaths(const std::filesystem::path& directory);

struct RunOutcome {
  bool fatal = false;  // ended by FatalRunError; `message` says why
  std::string message;
  bool cancelled = false;       // "Abbrechen": an ordinary end, the file is complete
  bool vafWriteFailed = false;  // records were lost; the previous VAF file was kept
  bool limitReached = false;    // fatal: the output limit stopped the scan
  std::vector<std::string> optionWarnings;  // the options file's warnings, for the caller
  std::string problem;  // why the VAF file or the log could not be written, when known
};

// Runs one vectorisation. The counters of engine.vaf hold what it wrote. The VAF file is
// written beside its target and moved over it only when complete, so a fatal error or a
// failed write leaves the previous file untouched.
RunOutcome RunVectoriser(EngineState& engine, const VectoriserPaths& paths, RunFrontEnd& frontEnd,
                         const ShellValues& shell = {});

// A run without work files: traces the input bitmap at `image` with engine.options as they
// stand (no options file, no log) and hands everything to `sink`. The bitmap is only read,
// with a row window as large as it needs. The progress window, cancelling and the
// floating-point handling are those of RunVectoriser; a bitmap that cannot be opened and
// the output limit are fatal with the same messages.
RunOutcome TraceBitmap(EngineState& engine, const std::filesystem::path& image,
                       RunFrontEnd& frontEnd, const ShellValues& shell, GeometrySink& sink);
// The same on the bitmap file's bytes held in memory, which the run marks in place
// (RasterRowSource::OpenInMemory).
RunOutcome TraceBitmap(EngineState& engine, std::span<uint8_t> bitmap, RunFrontEnd& frontEnd,
                       const ShellValues& shell, GeometrySink& sink);

}  // namespace pixtra::vectoriser
