#include "platform/interrupt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace pixtra::platform {
namespace {

constexpr int kForward = 0;  // in a row's signals: ForwardInterrupt to ourselves

struct InterruptCase {
  const char* name;
  std::vector<int> signals;
  int killedBy;  // 0: the process goes on with the flag set
};

const InterruptCase kCases[] = {
    {"OneSignalAsks", {SIGINT}, 0},
    {"ASecondSignalEndsAtOnce", {SIGINT, SIGTERM}, SIGTERM},
    {"ForwardedOnesOnlyAsk", {kForward, kForward}, 0},
    {"AForwardedOneAfterCtrlCOnlyAsks", {SIGINT, kForward}, 0},
    {"CtrlCAfterAForwardedOneIsTheFirst", {kForward, SIGINT}, 0},
    {"TheUsersSecondEndsAtOnceAfterAForwardedOne", {kForward, SIGINT, SIGINT}, SIGINT},
};

class Interrupts : public testing::TestWithParam<InterruptCase> {};

// In a child of the death test, so that the flag and the handler stay ours.
[[noreturn]] void Receive(const std::vector<int>& signals) {
  CatchInterrupts();
  for (int signal : signals) {
    if (signal == kForward) {
      if (!ForwardInterrupt(::getpid())) ::_exit(2);
    } else {
      std::raise(signal);
    }
  }
  ::_exit(Interrupted() ? 0 : 1);
}

TEST_P(Interrupts, EndTheProcessOnlyOnTheUsersSecondSignal) {
  const InterruptCase& c = GetParam();
  if (c.killedBy) {
    EXPECT_EXIT(Receive(c.signals), testing::KilledBySignal(c.killedBy), "");
  } else {
    EXPECT_EXIT(Receive(c.signals), testing::ExitedWithCode(0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupts, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::platform
