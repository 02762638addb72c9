#pragma once
// The trace options PXT hands to TRACE.EXE: the options file "TRACE.OPT"
// in the current directory (read at start, written before a trace run when
// changed) and the settings screen shown before each run.

#include <string>
#include <string_view>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/mouse.h"
#include "pc/pc.h"

namespace pixtra::editor {

inline constexpr std::string_view kTraceOptionsFile = "TRACE.OPT";

struct TraceOptions {
  bool conicOn = true;       // CONICON
  bool conicBuild = true;    // CONICBUILD
  int smoothAngle = 1;       // SMOOTHANGLE, 0 or 1
  int conicAngle = 46;       // CONICANGLE, 0..50
  int lambdaCorrect = 40;    // LAMBDACORRECT, 0..360
  int lenFactor = 25;        // LENFACTOR, 0..50
  double lambdaAngle = 4.3;  // LAMBDAANGLE, 0..10
  friend bool operator==(const TraceOptions&, const TraceOptions&) = default;
};

// Applies the lines of an options file to `options` (unknown keys, values
// that do not convert and empty lines leave it unchanged).
void ApplyTraceOptions(std::string_view text, TraceOptions& options);
// The defaults, overridden by "TRACE.OPT" of the current DOS directory when
// it can be read.
TraceOptions ReadTraceOptions(const pc::Dos& dos);

// The seven lines of the options file, CR LF after each.
std::string FormatTraceOptions(const TraceOptions& options);
// Writes "TRACE.OPT" in the current DOS directory; an old file is replaced
// only by a complete new one. False with `message` when it cannot be written.
bool WriteTraceOptions(const pc::Dos& dos, const TraceOptions& options, std::string& message);

// The settings screen before a trace run: shows the options, lets the user
// change them in the edit mode ("Ändern") and returns true for "Start",
// false for "Abbruch" or a right click. `changed` is set whenever the edit
// mode is entered or left.
bool TraceSettingsScreen(GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs,
                         TraceOptions& options, bool& changed);

}  // namespace pixtra::editor
