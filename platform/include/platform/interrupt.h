#pragma once
// Ctrl-C (SIGINT) and SIGTERM alike, for the command-line programs: either
// sets one process-wide flag that long work tests between rows, so the
// program stops, removes what it created and exits with kExitInterrupted.

#include <sys/types.h>

#include <atomic>
#include <csignal>

namespace pixtra::platform {

inline constexpr int kExitInterrupted = 130;

// Installs the handler for SIGINT and SIGTERM (no restart of interrupted
// calls). A second signal ends the program at once, as without the handler.
// A child made by fork keeps the handler and the flag's value.
void CatchInterrupts();
// Back to the default actions; the flag keeps its value.
void ReleaseInterrupts();
// True once either signal arrived after CatchInterrupts.
bool Interrupted();
// The flag itself, for code that polls it (the converter's cancel, the
// vectoriser's terminal front end).
const std::atomic<bool>* InterruptFlag();
// Passes our interrupt on to `child`, a process of ours that catches
// interrupts too: it stops as after one signal. A forwarded interrupt never
// counts towards the second signal, since a child on our terminal has mostly
// had the user's Ctrl-C already. False when the child could not be reached.
bool ForwardInterrupt(pid_t child);

}  // namespace pixtra::platform
