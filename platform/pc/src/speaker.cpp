#include "pc/speaker.h"

#include "pc/host.h"

namespace pixtra::pc {

void Speaker::Play(int hz, int ms, int64_t nowMs) {
  // Keep a bounded record: a program that beeps for hours must not grow it.
  if (tones_.size() >= 4096) tones_.erase(tones_.begin(), tones_.begin() + 2048);
  tones_.push_back({hz, ms, nowMs});
  if (host_ != nullptr) {
    host_->Tone(hz, ms);
    host_->Wait(ms);
  }
}

}  // namespace pixtra::pc
