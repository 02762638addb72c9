/*
 * Queues keystrokes from the host until the program reads them; each check pumps the host first,
 * so new input can arrive.
 */
#include "pc/keyboard.h"

#include "pc/host.h"

namespace pixtra::pc {

bool Keyboard::KeyAvailable() {
  if (host_ != nullptr) host_->Pump();
  return !buffer_.empty();
}

KeyStroke Keyboard::ReadKey() {
  while (!KeyAvailable()) {
    // Without a host no key could ever come, so an empty stroke ends the wait.
    if (host_ == nullptr) return {};
  }
  const KeyStroke k = buffer_.front();
  buffer_.pop_front();
  return k;
}

void Keyboard::HostKey(KeyStroke key) {
  // Keys beyond kBufferSize are dropped.
  if (buffer_.size() < kBufferSize) buffer_.push_back(key);
}

KeyStroke CharacterKey(char c) {
  switch (c) {
    case '\r':
    case '\n':
      return {13, scan::kEnter};
    case 27:
      return {27, scan::kEscape};
    case '\b':
      return {8, scan::kBackspace};
    default:
      return {static_cast<uint8_t>(c), 0};
  }
}

}  // namespace pixtra::pc
