/*
 * Checks that a guard puts floating-point handling into a known state for its lifetime and gives
 * the caller's state back when it ends. Messages about caught signals and square-root domain
 * errors go to the front end passed to the guard.
 */
#include "vectoriser/floating_point_guard.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csignal>

#include "run_test_doubles.h"

namespace pixtra::vectoriser {
namespace {

using testing::RecordingFrontEnd;

// A null new action makes sigaction only report the current one.
struct sigaction CurrentFpeAction() {
  struct sigaction now {};
  sigaction(SIGFPE, nullptr, &now);
  return now;
}

TEST(FloatingPointGuard, RestoresTheEnvironmentAndTheSignalAction) {
  std::fenv_t before;
  std::fegetenv(&before);
  struct sigaction actionBefore = CurrentFpeAction();
  // A rounding mode other than the default, so that both the guard's change and its restoration
  // can be seen.
  std::fesetround(FE_DOWNWARD);
  {
    RecordingFrontEnd ui;
    FloatingPointGuard guard(ui);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_NE(CurrentFpeAction().sa_sigaction, actionBefore.sa_sigaction);
    volatile double zero = 0.0;
    // The volatile operands keep the division at run time.
    volatile double r = 1.0 / zero;  // masked: no trap, just infinity
    EXPECT_TRUE(std::isinf(r));
  }
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  EXPECT_EQ(CurrentFpeAction().sa_sigaction, actionBefore.sa_sigaction);
  // Undoes the test's own FE_DOWNWARD, which would otherwise leak into later tests.
  std::fesetenv(&before);
}

#if defined(__linux__) && defined(__x86_64__)
TEST(FloatingPointGuard, UnmaskedExceptionIsCaughtReportedAndTheRunGoesOn) {
  RecordingFrontEnd ui;
  {
    FloatingPointGuard guard(ui);
    feenableexcept(FE_DIVBYZERO);  // code that unmasks behind the engine's back
    volatile double zero = 0.0;
    volatile double r = 1.0 / zero;
    EXPECT_TRUE(std::isinf(r));
    FloatingPointGuard::ReportCaughtSignals();
    // The second call must add nothing: reporting clears what was caught, hence one message below.
    FloatingPointGuard::ReportCaughtSignals();
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].first, "Signal caught");
  EXPECT_EQ(ui.messages[0].second, "signal handler");
  EXPECT_EQ(fegetexcept(), 0) << "the caller's masks are back";
}
#endif

TEST(GuardedSqrt, DomainErrorIsReportedAndAnsweredWithTheAbsoluteValue) {
  EXPECT_DOUBLE_EQ(GuardedSqrt(9.0), 3.0);
  EXPECT_DOUBLE_EQ(GuardedSqrt(-4.0), 2.0) << "without a guard: no message";
  RecordingFrontEnd ui;
  {
    FloatingPointGuard guard(ui);
    EXPECT_DOUBLE_EQ(GuardedSqrt(-2.25), 1.5);
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].first, "1 sqrt -2.250000 0.000000");
  EXPECT_EQ(ui.messages[0].second, "FP-Error");
}

}  // namespace
}  // namespace pixtra::vectoriser
