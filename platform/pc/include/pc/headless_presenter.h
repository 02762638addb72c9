#pragma once
// A presenter without a window: plays a script of mouse moves, button
// presses, keys and pauses into the PC, one step per poll of the program,
// and saves the emulated screen as PNG on request. For tests, screenshots
// and runs without a display.
//
// Script lines (blank lines and lines starting with '#' are skipped):
//   move X Y          pointer to (X, Y) of the 640-pixel work area (on the
//                     720-pixel Hercules screen 40 is added to X)
//   press left|right|both, release
//   click left|right  press, then release (each held for a few polls)
//   key C | key enter|esc|backspace|space|f1|up|down|left|right|home|end|
//           pgup|pgdn
//   text WORD         one key per character
//   wait MS           no further step until MS milliseconds have passed
//   polls N           no further step for N polls
//   until TEXT        no further step until the text screen shows TEXT (the
//                     rest of the line), e.g. a started program's question
//   shot FILE.png     saves the screen (names relative to the shot directory)
//   quit              switches the PC off (the program's exit procedure runs)

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "pc/host.h"
#include "pc/keyboard.h"

namespace pixtra::pc {

class Pc;

struct ScriptStep {
  enum class Kind { Move, Buttons, Key, WaitMs, Polls, Shot, Quit, Call, Until } kind = Kind::Polls;
  int x = 0, y = 0;            // Move; WaitMs / Polls use x
  uint16_t buttons = 0;        // Buttons
  KeyStroke key;               // Key
  std::string file;            // Shot
  std::function<void()> call;  // Call
  std::function<bool()> ready;  // Until
};

class HeadlessPresenter : public Host {
 public:
  explicit HeadlessPresenter(Pc& pc);
  ~HeadlessPresenter() override;

  // Appends the steps of a script; false with a message naming the line.
  bool AddScript(std::string_view script, std::string& message);
  void Add(const ScriptStep& step) { steps_.push_back(step); }
  // Convenience for tests.
  void Move(int x, int y);
  void Click(uint16_t button);  // 1 left, 2 right, 3 both
  void Key(KeyStroke key);
  void Keys(std::string_view text);
  // Runs f when the script reaches this point (a test's look at the screen).
  void Call(std::function<void()> f);
  // Holds the steps after this point until ready() is true.
  void Until(std::function<bool()> ready);

  void SetShotDirectory(const std::filesystem::path& dir) { shotDirectory_ = dir; }
  // Called at every poll once the script is used up; by default the PC is
  // switched off. Tests set their own.
  void SetOnExhausted(std::function<void()> f) { onExhausted_ = std::move(f); }
  bool Exhausted() const { return steps_.empty(); }
  // Shots that could not be written.
  int FailedShots() const { return failedShots_; }

  void Pump() override;
  void Wait(int ms) override;

 private:
  void Step();
  bool TextScreenShows(std::string_view cp437) const;

  Pc& pc_;
  std::deque<ScriptStep> steps_;
  int64_t waitUntil_ = 0;
  int pollsToSkip_ = 0;
  std::filesystem::path shotDirectory_;
  std::function<void()> onExhausted_;
  int failedShots_ = 0;
};

// Saves what the PC's screen shows now as PNG.
bool SaveScreenshot(const Pc& pc, const std::filesystem::path& path, std::string& message);

}  // namespace pixtra::pc
