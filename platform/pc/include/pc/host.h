#pragma once
// What the emulated PC asks of the world around it: a presenter delivers
// input and shows frames whenever the program polls for input or waits. The
// emulated program never sees the presenter; it sees only the PC.

namespace pixtra::pc {

class Host {
 public:
  virtual ~Host() = default;
  // The program polled the mouse or keyboard: take pending input (and, for a
  // window, show a frame when one is due). Called very often.
  virtual void Pump() = 0;
  // The program waits: let `ms` milliseconds pass, pumping meanwhile.
  virtual void Wait(int ms) = 0;
  // A tone of `hz` for `ms` milliseconds started (the speaker records it too).
  virtual void Tone(int /*hz*/, int /*ms*/) {}
};

}  // namespace pixtra::pc
