#include "platform/interrupt.h"

#include <initializer_list>

namespace pixtra::platform {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

// The first signal asks the work to stop; a second one, for work that does
// not get round to asking, ends the program at once.
extern "C" void OnInterruptSignal(int signal) {
  if (gInterrupted) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  gInterrupted = 1;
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

bool Interrupted() { return gInterrupted != 0; }

const volatile std::sig_atomic_t* InterruptFlag() { return &gInterrupted; }

}  // namespace pixtra::platform
