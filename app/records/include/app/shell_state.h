#pragma once
// The shell's process-wide record. Only the fields the toolkit-free code
// needs live here; the Windows front end adds its window state beside it.

#include <cstdint>

namespace pixtra {

struct ShellState {
  // The program works for the host sign-cutting program; cleared at start-up.
  int16_t hostMode = 0;
  // Suppresses the About box that every start shows; cleared at start-up.
  int16_t skipAbout = 0;
};

}  // namespace pixtra
