/*
 * Takes a bitmap through a whole tracing run and reports the result as a RunOutcome. RunVectoriser
 * works on files: it opens log, options, progress window, image and vector file in that order, and
 * a failure on the way leaves through FatalRunError. The TraceBitmap overloads differ in how they
 * open the source; TraceOpened does the rest and sends the geometry to the caller's sink, with no
 * log or options file. Both ways scan inside a FloatingPointGuard and check the output limit
 * afterwards.
 */
#include "vectoriser/vectoriser_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "vectoriser/floating_point_guard.h"
#include "vectoriser/options_file.h"
#include "vectoriser/raster_row_source.h"
#include "vectoriser/run_log.h"
#include "vectoriser/trace_run.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {

namespace {

// The open pieces of one run, closed in the order the run closes them.
struct RunFiles {
  EngineState& engine;
  RunFrontEnd& frontEnd;
  RunLog log;
  RasterRowSource image;
  // Set once the window is open, so that a failure before that does not close a window that was
  // never opened.
  bool windowOpen = false;
  std::vector<std::string> warnings;

  void CloseImage() { image.Close(engine.options.writecache); }
  void DiscardVaf() { engine.vaf.Discard(); }
  void CloseWindow() {
    if (windowOpen) frontEnd.CloseProgressWindow();
    windowOpen = false;
  }

  // What every outcome carries: the options file's warnings, and why the log
  // could not be written.
  RunOutcome Outcome() const {
    RunOutcome outcome;
    outcome.optionWarnings = warnings;
    if (!log.message().empty()) outcome.problem = "Protokoll " + log.message();
    return outcome;
  }

  // Common way out for a failed run, used at several stages: DiscardVaf and CloseImage run even
  // when neither file has been opened yet. The message is shown before the progress window closes,
  // and the log entry has to come before log.Finish, since Entry drops its text once the file is
  // closed.
  RunOutcome FatalRunError(const std::string& message, const std::string& problem = {}) {
    frontEnd.ShowMessage(message, kRunErrorCaption);
    log.Entry(message);
    DiscardVaf();
    CloseImage();
    log.Finish();
    CloseWindow();
    RunOutcome outcome = Outcome();
    outcome.fatal = true;
    outcome.message = message;
    // A given problem replaces the one Outcome may have filled in from the log.
    if (!problem.empty()) outcome.problem = problem;
    return outcome;
  }
};

}  // namespace

VectoriserPaths MakeVectoriserPaths(const std::filesystem::path& directory) {
  return {directory / "trace.bmp", directory / "trace.vaf", directory / "trace.opt",
          directory / "trace.err"};
}

RunOutcome RunVectoriser(EngineState& engine, const VectoriserPaths& paths, RunFrontEnd& frontEnd,
                         const ShellValues& shell) {
  RunFiles run{engine, frontEnd, {}, {}, false, {}};
  // The result is not checked: without a log file Entry does nothing, and Outcome passes the
  // reason on.
  run.log.Open(paths.log);
  engine.rowCacheBudget = kRowCacheBudget;

  OptionsReadResult options = ReadOptionsFile(paths.options, engine.options);
  // Taken before the status checks, so that a run stopped by a bad line still carries its
  // warnings.
  run.warnings = options.warnings;
  if (options.status == OptionsReadResult::kMissing) run.log.Entry(kOptionsDefaultsMessage);
  if (options.status == OptionsReadResult::kBadLine) return run.FatalRunError(options.message);

  frontEnd.OpenProgressWindow(engine.progress,
                              engine.options.opt_dtp_vek ? kOutlineLabel : kCentreLineLabel);
  run.windowOpen = true;

  const RowCacheSettings cache{engine.rowCacheBudget,
                               engine.wholeImageLimit.value_or(DefaultWholeImageLimit()), false};
  if (run.image.Open(paths.image, cache, &frontEnd) != RasterRowSource::kOpenOk) {
    return run.FatalRunError(kBitmapErrorMessage, run.image.openProblem());
  }
  if (!engine.vaf.Open(paths.vectorFile)) {
    return run.FatalRunError(kVafErrorMessage, engine.vaf.openMessage());
  }
  // Cleared just before the scan, so the value read afterwards tells of this scan only.
  engine.progress.cancelRequested = false;

  // 0 stands for a limit that was not exceeded. The inner block ends the trace and the guard
  // before the files are closed.
  uint64_t limit = 0;
  {
    FloatingPointGuard floatingPoint(frontEnd);
    TraceRun trace(engine, run.image, frontEnd, shell);
    ScanImage(trace);
    FloatingPointGuard::ReportCaughtSignals();
    if (trace.OverOutputLimit()) limit = trace.outputLimit();
  }
  // A picture that is no line drawing: what was traced is no result.
  if (limit != 0 && !engine.vaf.vafWriteFailed()) {
    // Reached only without a write error: if the vector file broke as well, that failure is
    // reported further down instead.
    char message[200];
    std::snprintf(message, sizeof message, kOutputLimitMessage,
                  static_cast<unsigned long long>(limit));
    RunOutcome outcome = run.FatalRunError(message);
    outcome.limitReached = true;
    return outcome;
  }

  RunOutcome outcome = run.Outcome();
  outcome.cancelled = engine.progress.cancelRequested;
  outcome.vafWriteFailed = engine.vaf.vafWriteFailed();
  run.CloseImage();
  // A cancelled run keeps what it traced; only a broken file is dropped.
  if (outcome.vafWriteFailed) {
    // A failure during the scan takes its reason from writeProblem, and the file is dropped; one
    // that shows up only in Close takes it from openMessage.
    outcome.problem = engine.vaf.writeProblem();
    engine.vaf.Discard();
  } else if (!engine.vaf.Close()) {
    outcome.vafWriteFailed = true;
    outcome.problem = engine.vaf.openMessage();
  }
  if (outcome.vafWriteFailed) {
    // A write failure is logged and returned, but unlike FatalRunError it shows no message here
    // and does not set fatal.
    outcome.message =
        engine.options.opt_dtp_vek ? kOutlineWriteFailedText : kCentreLineWriteFailedText;
    run.log.Entry(outcome.message);
  }
  run.log.Finish();
  run.CloseWindow();
  return outcome;
}

namespace {

// TraceBitmap on a source `open` opens (kOpenOk or not).
template <class OpenSource>
RunOutcome TraceOpened(EngineState& engine, RunFrontEnd& frontEnd, const ShellValues& shell,
                       GeometrySink& sink, OpenSource&& open) {
  RunOutcome outcome;
  frontEnd.OpenProgressWindow(engine.progress,
                              engine.options.opt_dtp_vek ? kOutlineLabel : kCentreLineLabel);
  RasterRowSource source;
  if (open(source) != RasterRowSource::kOpenOk) {
    frontEnd.ShowMessage(kBitmapErrorMessage, kRunErrorCaption);
    frontEnd.CloseProgressWindow();
    outcome.fatal = true;
    outcome.message = kBitmapErrorMessage;
    return outcome;
  }
  engine.progress.cancelRequested = false;
  uint64_t limit = 0;
  {
    FloatingPointGuard floatingPoint(frontEnd);
    TraceRun trace(engine, source, frontEnd, shell, sink);
    ScanImage(trace);
    FloatingPointGuard::ReportCaughtSignals();
    if (trace.OverOutputLimit()) limit = trace.outputLimit();
  }
  // Closed ahead of the limit check, so both ways out leave the source closed.
  source.Close(false);
  if (limit != 0) {
    char message[200];
    std::snprintf(message, sizeof message, kOutputLimitMessage,
                  static_cast<unsigned long long>(limit));
    frontEnd.ShowMessage(message, kRunErrorCaption);
    frontEnd.CloseProgressWindow();
    outcome.fatal = outcome.limitReached = true;
    outcome.message = message;
    return outcome;
  }
  outcome.cancelled = engine.progress.cancelRequested;
  outcome.vafWriteFailed = sink.failed();
  frontEnd.CloseProgressWindow();
  return outcome;
}

}  // namespace

RunOutcome TraceBitmap(EngineState& engine, const std::filesystem::path& image,
                       RunFrontEnd& frontEnd, const ShellValues& shell, GeometrySink& sink) {
  return TraceOpened(engine, frontEnd, shell, sink, [&](RasterRowSource& source) {
    // The whole bitmap in one window: the tracers walk up and down the image,
    // and a window that fits it never moves.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(image, ec);
    // At least the engine's budget, at most what 32 bits hold: a 5 GiB file gets 4294967295. If
    // the size cannot be read, the engine's budget stands and Open decides what happens.
    const uint32_t budget =
        ec ? engine.rowCacheBudget
           : uint32_t(std::clamp<uintmax_t>(size, engine.rowCacheBudget, UINT32_MAX));
    return source.Open(image, RowCacheSettings{budget, 0, false}, &frontEnd);
  });
}

RunOutcome TraceBitmap(EngineState& engine, std::span<uint8_t> bitmap, RunFrontEnd& frontEnd,
                       const ShellValues& shell, GeometrySink& sink) {
  return TraceOpened(engine, frontEnd, shell, sink, [&](RasterRowSource& source) {
    return source.OpenInMemory(bitmap, &frontEnd);
  });
}

}  // namespace pixtra::vectoriser
