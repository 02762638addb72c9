#pragma once
// The few values a run takes from the shell rather than from the options file.
// The shell fills them from its own records; trace and the tests use the defaults,
// which are the shell's start values.

namespace pixtra::vectoriser {

struct ShellValues {
  double cornerAngle = 40.0;  // the score an outline corner must exceed
  bool packSegments = false;  // merge nearly straight Bezier neighbours after fitting
  bool hostMode = false;      // outline mode marks the image corners for the host program
};

}  // namespace pixtra::vectoriser
