#pragma once
// Floating point during a run: every exception masked, floating-point signals
// caught and reported, and the caller's environment restored afterwards.

#include "vectoriser/run_front_end.h"

namespace pixtra::vectoriser {

inline constexpr const char* kSignalCaughtText = "Signal caught";
inline constexpr const char* kSignalCaughtCaption = "signal handler";
inline constexpr const char* kMathErrorCaption = "FP-Error";
inline constexpr int kMathDomainError = 1;

class FloatingPointGuard {
 public:
  // Saves the floating-point environment and the SIGFPE action, masks all exceptions
  // (x87 control word 0x133f on x86) and installs the run's SIGFPE handler. One at a time.
  explicit FloatingPointGuard(RunFrontEnd& frontEnd);
  ~FloatingPointGuard();  // restores both exactly
  FloatingPointGuard(const FloatingPointGuard&) = delete;
  FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

  // Shows "Signal caught" once for each floating-point signal caught since the last call;
  // the handler has already masked the exception and cleared the flags, so work goes on.
  // Does nothing when no guard is active.
  static void ReportCaughtSignals();
};

// sqrt for the engine: a negative argument is a domain error, reported (while a guard is
// active) as "FP-Error" with "1 sqrt <arg> 0.000000", and answered with sqrt(|arg|).
double GuardedSqrt(double x);

}  // namespace pixtra::vectoriser
