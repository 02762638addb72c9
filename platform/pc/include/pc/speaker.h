#pragma once
// The PC speaker: every tone is recorded (so tests can see a beep) and
// handed to the host, which may sound it.

#include <cstdint>
#include <vector>

namespace pixtra::pc {

class Host;

struct Tone {
  int hz = 0;
  int ms = 0;
  int64_t atMs = 0;  // PC time when it started
  friend bool operator==(const Tone&, const Tone&) = default;
};

class Speaker {
 public:
  void SetHost(Host* host) { host_ = host; }
  // Sounds hz for ms and waits that long (Sound, Delay, NoSound).
  void Play(int hz, int ms, int64_t nowMs);
  const std::vector<Tone>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }

 private:
  Host* host_ = nullptr;
  std::vector<Tone> tones_;
};

}  // namespace pixtra::pc
