/*
 * Plays a queue of input steps into the emulated PC in place of a person at mouse and keyboard.
 * Scripts and direct calls append to the back of steps_, and nothing reaches the devices until
 * Pump or Wait takes steps from the front. Pump runs at most one step per call, and only after a
 * pending poll count and wait time have run out. Wait lets time pass and runs only shots and
 * calls. Once the queue is empty, Pump calls the exhaustion handler or powers the machine off.
 */
#include "pc/headless_presenter.h"

#include <cstdio>
#include <sstream>

#include "pc/font.h"
#include "pc/pc.h"
#include "pc/screen_image.h"

namespace pixtra::pc {

namespace {

// The result is a bit mask, so both is 1 | 2 = 3. An unknown word leaves buttons unchanged.
bool ParseButton(const std::string& word, uint16_t& buttons) {
  if (word == "left")
    buttons = 1;
  else if (word == "right")
    buttons = 2;
  else if (word == "both")
    buttons = 3;
  else
    return false;
  return true;
}

bool ParseKey(const std::string& word, KeyStroke& key) {
  struct Named {
    const char* name;
    KeyStroke key;
  };
  static const Named kNamed[] = {
      {"enter", {13, scan::kEnter}},
      {"esc", {27, scan::kEscape}},
      {"backspace", {8, scan::kBackspace}},
      {"f1", {0, scan::kF1}},
      {"up", {0, scan::kUp}},
      {"down", {0, scan::kDown}},
      {"left", {0, scan::kLeft}},
      {"right", {0, scan::kRight}},
      {"home", {0, scan::kHome}},
      {"end", {0, scan::kEnd}},
      {"pgup", {0, scan::kPageUp}},
      {"pgdn", {0, scan::kPageDown}},
      {"space", {' ', 0x39}},
  };
  for (const Named& n : kNamed) {
    if (word == n.name) {
      key = n.key;
      return true;
    }
  }
  // Names are tried first, so only a one-byte word gets here as a typed character. The space needs
  // its name because the script is split at white space.
  if (word.size() == 1) {
    key = CharacterKey(word[0]);
    return true;
  }
  return false;
}

}  // namespace

HeadlessPresenter::HeadlessPresenter(Pc& pc) : pc_(pc) { pc_.SetHost(this); }

HeadlessPresenter::~HeadlessPresenter() {
  // Detach only while still registered; a host set later must stay connected.
  if (pc_.CurrentHost() == this) pc_.SetHost(nullptr);
}

// Steps are queued as each line parses, so a bad line stops the script but leaves the earlier
// steps in place. Blank lines and # lines still count towards the reported line number.
bool HeadlessPresenter::AddScript(std::string_view script, std::string& message) {
  std::istringstream in{std::string(script)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    ScriptStep s;
    std::string arg;
    bool ok = true;
    if (verb == "move") {
      s.kind = ScriptStep::Kind::Move;
      ok = static_cast<bool>(words >> s.x >> s.y);
    } else if (verb == "press") {
      s.kind = ScriptStep::Kind::Buttons;
      ok = (words >> arg) && ParseButton(arg, s.buttons);
    } else if (verb == "release") {
      s.kind = ScriptStep::Kind::Buttons;
    } else if (verb == "click") {
      uint16_t b = 0;
      ok = (words >> arg) && ParseButton(arg, b);
      if (ok) {
        // Click queues its own steps, so the shared push at the loop's end must be skipped.
        Click(b);
        continue;
      }
    } else if (verb == "key") {
      s.kind = ScriptStep::Kind::Key;
      ok = (words >> arg) && ParseKey(arg, s.key);
    } else if (verb == "text") {
      // Reads a single word: "text ab cd" types only ab.
      ok = static_cast<bool>(words >> arg);
      if (ok) {
        Keys(arg);
        continue;
      }
    } else if (verb == "wait" || verb == "polls") {
      s.kind = verb == "wait" ? ScriptStep::Kind::WaitMs : ScriptStep::Kind::Polls;
      ok = (words >> s.x) && s.x >= 0;
    } else if (verb == "shot") {
      s.kind = ScriptStep::Kind::Shot;
      ok = static_cast<bool>(words >> s.file);
    } else if (verb == "until") {
      std::string text;
      // Takes the rest of the line, so inner spaces belong to the wanted text.
      std::getline(words >> std::ws, text);
      ok = !text.empty();
      if (ok) {
        // Converted once here, because the screen memory searched later holds code page 437 bytes.
        Until([this, wanted = ToCodePage437(text)] { return TextScreenShows(wanted); });
        continue;
      }
    } else if (verb == "quit") {
      s.kind = ScriptStep::Kind::Quit;
    } else {
      ok = false;
    }
    if (!ok) {
      message = "Skript, Zeile " + std::to_string(number) + ": " + line;
      return false;
    }
    steps_.push_back(s);
  }
  return true;
}

void HeadlessPresenter::Move(int x, int y) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Move;
  s.x = x;
  s.y = y;
  steps_.push_back(s);
}

void HeadlessPresenter::Click(uint16_t button) {
  // The button stays down, and then up, for a few polls: a program that
  // checks the keyboard between two mouse polls still sees the press.
  // A program that first waits for all buttons up sees them up, too.
  ScriptStep hold;
  hold.kind = ScriptStep::Kind::Polls;
  hold.x = 4;
  // With no wait pending, Pump call 1 takes this step, calls 2 to 5 count down, call 6 presses and
  // call 12 releases.
  steps_.push_back(hold);
  ScriptStep s;
  s.kind = ScriptStep::Kind::Buttons;
  s.buttons = button;
  steps_.push_back(s);
  steps_.push_back(hold);
  s.buttons = 0;
  steps_.push_back(s);
  steps_.push_back(hold);
}

void HeadlessPresenter::Key(KeyStroke key) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Key;
  s.key = key;
  steps_.push_back(s);
}

void HeadlessPresenter::Keys(std::string_view text) {
  for (char c : text) Key(CharacterKey(c));
}

void HeadlessPresenter::Call(std::function<void()> f) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Call;
  s.call = std::move(f);
  steps_.push_back(std::move(s));
}

// The condition is first tested when the step reaches the front, and it holds back everything
// queued behind it.
void HeadlessPresenter::Until(std::function<bool()> ready) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Until;
  s.ready = std::move(ready);
  steps_.push_back(std::move(s));
}

// Gathers the character bytes, which sit at even offsets, and searches each 80-column row
// separately. Text that wraps from one row to the next is therefore not found.
bool HeadlessPresenter::TextScreenShows(std::string_view cp437) const {
  const DisplayFrame f = pc_.video.Frame();
  if (f.kind != DisplayFrame::Kind::Text) return false;
  std::string screen;
  for (int cell = 0; cell < 80 * 25; ++cell)
    screen += static_cast<char>(pc_.memory.Byte(f.segment, static_cast<uint16_t>(cell * 2)));
  for (int row = 0; row < 25; ++row)
    if (std::string_view(screen).substr(static_cast<size_t>(row) * 80, 80).find(cp437) !=
        std::string_view::npos)
      return true;
  return false;
}

void HeadlessPresenter::Pump() {
  if (Pc::PowerOffRequested()) pc_.PowerOff(0);
  if (pollsToSkip_ > 0) {
    --pollsToSkip_;
    return;
  }
  // Each call adds 1 ms: a wait of 50 begun at 100 ends at 150, after 50 such calls if nothing
  // else moves the clock.
  if (pc_.NowMs() < waitUntil_) {
    // A program that polls in a loop lets time pass too.
    pc_.AdvanceClock(1);
    return;
  }
  if (steps_.empty()) {
    // Runs again on every Pump while the queue stays empty, so the handler must cope with repeated
    // calls or add steps.
    if (onExhausted_) {
      onExhausted_();
    } else {
      pc_.PowerOff(0);
    }
    return;
  }
  Step();
}

void HeadlessPresenter::Wait(int ms) {
  // Time passes; input waits for the program's next poll, but a shot taken
  // now shows what the program shows while it waits.
  pc_.AdvanceClock(ms);
  // Stops at the first step of another kind: a shot behind a mouse move waits for that move, which
  // keeps the script's order.
  while (!steps_.empty() &&
         (steps_.front().kind == ScriptStep::Kind::Shot ||
          steps_.front().kind == ScriptStep::Kind::Call) &&
         pollsToSkip_ == 0 && pc_.NowMs() >= waitUntil_)
    Step();
}

void HeadlessPresenter::Step() {
  // Copied and removed before it runs, because a call step may itself change the queue.
  const ScriptStep s = steps_.front();
  steps_.pop_front();
  switch (s.kind) {
    case ScriptStep::Kind::Move: {
      // The mode is checked when the step runs, not when it is queued. In Hercules graphics a
      // scripted x of 100 becomes 140.
      const bool hercules = pc_.video.Frame().kind == DisplayFrame::Kind::HerculesGraphics;
      pc_.mouse.HostMove(s.x + (hercules ? 40 : 0), s.y);
      break;
    }
    case ScriptStep::Kind::Buttons:
      pc_.mouse.HostButtons(s.buttons);
      break;
    case ScriptStep::Kind::Key:
      pc_.keyboard.HostKey(s.key);
      break;
    case ScriptStep::Kind::WaitMs:
      // Counts from the moment the step runs, not from when it was queued.
      waitUntil_ = pc_.NowMs() + s.x;
      break;
    case ScriptStep::Kind::Polls:
      pollsToSkip_ = s.x;
      break;
    case ScriptStep::Kind::Shot: {
      std::string message;
      const std::filesystem::path p =
          shotDirectory_.empty() ? std::filesystem::path(s.file) : shotDirectory_ / s.file;
      if (!SaveScreenshot(pc_, p, message)) {
        // A failed shot is counted and reported, but the script goes on.
        ++failedShots_;
        std::fprintf(stderr, "%s\n", message.c_str());
      }
      break;
    }
    case ScriptStep::Kind::Call:
      s.call();
      break;
    case ScriptStep::Kind::Until:
      // Not ready yet: back to the front, to be tested again on the next Pump. There is no time
      // limit.
      if (!s.ready()) steps_.push_front(s);
      break;
    case ScriptStep::Kind::Quit:
      pc_.PowerOff(0);
  }
}

bool SaveScreenshot(const Pc& pc, const std::filesystem::path& path, std::string& message) {
  return WritePng(CaptureScreen(pc.memory, pc.video.Frame()), path, message);
}

}  // namespace pixtra::pc
