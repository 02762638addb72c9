#include "platform/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace pixtra::platform {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// A signal other than a forwarded one came.
std::atomic<bool> gSignalled{false};

// What ForwardInterrupt queues with its SIGTERM, to tell it from a user's.
constexpr int kForwardedMark = 0x50495854;

bool Forwarded(const siginfo_t* info) {
  return info && info->si_code == SI_QUEUE && info->si_value.sival_int == kForwardedMark;
}

// The first signal asks the work to stop; a second one, for work that does
// not get round to asking, ends the program at once. Forwarded ones only ask,
// whether they come before or after the user's own.
extern "C" void OnInterruptSignal(int signal, siginfo_t* info, void*) {
  if (!Forwarded(info)) {
    if (gSignalled.load()) {
      std::signal(signal, SIG_DFL);
      std::raise(signal);
      return;
    }
    gSignalled.store(true);
  }
  gInterrupted.store(true);
}

void SetAction(struct sigaction action) {
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_sigaction = OnInterruptSignal;
  action.sa_flags = SA_SIGINFO;
  SetAction(action);
}

void ReleaseInterrupts() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  SetAction(action);
}

bool Interrupted() { return gInterrupted.load(); }

const std::atomic<bool>* InterruptFlag() { return &gInterrupted; }

bool ForwardInterrupt(pid_t child) {
  union sigval mark {};
  mark.sival_int = kForwardedMark;
  return ::sigqueue(child, SIGTERM, mark) == 0;
}

}  // namespace pixtra::platform
