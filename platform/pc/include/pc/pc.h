#pragma once
// The emulated PC that the DOS editor runs on: memory, graphics card and
// video BIOS, mouse driver, keyboard, speaker and DOS, wired together. No
// CPU is emulated; the program is ordinary code that calls these services.
// A presenter (Host) delivers input and shows the screen.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/dos.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pixtra::pc {

struct PcConfig {
  CardKind card = CardKind::Vga;
  bool mouse = true;
  // Drives besides the default C: (the host's current directory); a
  // mapping for C: replaces the default.
  std::vector<std::pair<char, std::filesystem::path>> drives;
};

class Pc {
 public:
  explicit Pc(const PcConfig& config = {});
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Memory memory;
  VideoCard video;
  MouseDriver mouse;
  Keyboard keyboard;
  Speaker speaker;
  Dos dos;

  // The presenter; not owned. Without one the PC runs with no input.
  void SetHost(Host* host);
  Host* CurrentHost() const { return host_; }

  // Milliseconds since power-on, as the presenter lets them pass.
  int64_t NowMs() const { return nowMs_; }
  void AdvanceClock(int ms) { nowMs_ += ms; }
  // The program waits (Delay).
  void Wait(int ms);

  void Out(uint16_t port, uint8_t value) { video.Out(port, value); }
  uint8_t In(uint16_t port) { return video.In(port); }

  // Teletype output in the text mode (service 0Eh), used for the console
  // of DOS handles 1 and 2, which also reaches the host's standard output.
  void Teletype(std::string_view cp437);
  // Copy console output to the host's standard output (default on).
  void SetEchoToHost(bool echo) { echoToHost_ = echo; }

  // What the program wants done when the machine is switched off under it
  // (window closed, script at its end): its exit procedure.
  void SetPowerOffHandler(std::function<void()> handler) { powerOff_ = std::move(handler); }
  // Runs the handler and ends the host process with `code`.
  [[noreturn]] void PowerOff(int code = 0);
  // Safe in a signal handler: the presenter switches the PC off at the
  // program's next poll, so its exit procedure runs.
  static void RequestPowerOff();
  static bool PowerOffRequested();

 private:
  Host* host_ = nullptr;
  int64_t nowMs_ = 0;
  bool echoToHost_ = true;
  std::function<void()> powerOff_;
};

}  // namespace pixtra::pc
