#include "platform/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace pixtra::platform {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first signal asks the work to stop; a second one, for work that does
// not get round to asking, ends the program at once.
extern "C" void OnInterruptSignal(int signal) {
  if (gInterrupted.load()) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  gInterrupted.store(true);
}

void SetAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchInterrupts() { SetAction(OnInterruptSignal); }

void ReleaseInterrupts() { SetAction(SIG_DFL); }

bool Interrupted() { return gInterrupted.load(); }

const std::atomic<bool>* InterruptFlag() { return &gInterrupted; }

}  // namespace pixtra::platform
