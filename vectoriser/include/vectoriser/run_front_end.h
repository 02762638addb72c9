#pragma once
// How the engine reaches whatever front end runs it: the message pump, message
// boxes and the progress window VECTORWAIT. The engine never draws; it keeps the
// six progress texts up to date, and the window shows them on its own timer.

#include <array>
#include <string>

namespace pixtra::vectoriser {

// Called once per row or chunk of work so the front end stays alive.
class MessagePump {
 public:
  virtual ~MessagePump() = default;
  virtual void PumpPendingMessages() = 0;
};

// Fields of VECTORWAIT, controls 101..106.
enum ProgressField {
  kProgressX,
  kProgressY,
  kProgressLines,
  kProgressBeziers,
  kProgressFifth,
  kProgressRow,
  kProgressFieldCount
};

// What the run shares with its progress window.
struct ProgressBoard {
  std::array<std::string, kProgressFieldCount> texts;  // decimal numbers, "" until set
  bool cancelRequested = false;                        // set by "Abbrechen"
};

inline constexpr const char* kVectorWaitCaption = "Vektorisierung";
inline constexpr const char* kVectorWaitStaticText = "Vektorisierung wird durchgeführt";
inline constexpr int kVectorWaitTimerMs = 500;

class RunFrontEnd : public MessagePump {
 public:
  // Creates and shows VECTORWAIT: clears board.cancelRequested and the six fields, labels
  // control 110 with `fifthLabel` ("Arcs" or "Objekte"), copies board.texts every 500 ms,
  // and sets board.cancelRequested on "Abbrechen". `board` outlives the window.
  virtual void OpenProgressWindow(ProgressBoard& board, const std::string& fifthLabel) = 0;
  // Closes and destroys the window if it is open.
  virtual void CloseProgressWindow() = 0;
  // Task-modal message box with an OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Whether anything reads the progress texts while the run goes; when not,
  // the run sets them at its start and end only.
  virtual bool ShowsProgress() const { return true; }
};

// Does nothing: for runs that need no front end.
class SilentFrontEnd : public RunFrontEnd {
 public:
  void PumpPendingMessages() override {}
  void OpenProgressWindow(ProgressBoard& board, const std::string&) override {
    board.cancelRequested = false;
  }
  void CloseProgressWindow() override {}
  void ShowMessage(const std::string&, const std::string&) override {}
};

}  // namespace pixtra::vectoriser
