#pragma once
// USER's message side on Qt: WM_COMMAND with command numbers and
// notification codes, posted and sent on Qt's one event queue, response
// tables keyed by command number, the current wait window with the shared
// pump of long operations, and message boxes.
//
// Every modal call (message boxes, modal dialogs, file dialogs) can be
// answered from a script instead of a person, so tests and the screenshot
// command drive every command without blocking.

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pixtra::win {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// WM_COMMAND: a command number (or control identifier), the notification
// code (0 for a click or a menu item) and lParam.
class CommandEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  CommandEvent(int id, int notifyCode, intptr_t lParam)
      : QEvent(EventType()), id(id), notifyCode(notifyCode), lParam(lParam) {}
  int id;
  int notifyCode;
  intptr_t lParam;
};

// PostMessage(WM_COMMAND): queued, handled after the events before it.
void PostCommand(QObject* target, int id, int notifyCode = 0, intptr_t lParam = 0);
// SendMessage(WM_COMMAND): handled before the call returns; true when handled.
bool SendCommand(QObject* target, int id, int notifyCode = 0, intptr_t lParam = 0);

// A response table: command number -> handler. Unknown numbers do nothing.
class CommandTable {
 public:
  void On(int id, std::function<void()> handler) { handlers_[id] = std::move(handler); }
  // True when the table knows the number.
  bool Dispatch(int id) const;
  bool Knows(int id) const { return handlers_.count(id) != 0; }

 private:
  std::unordered_map<int, std::function<void()>> handlers_;
};

// The current wait window: a wait dialog makes itself current when it
// opens and stops being current when it is destroyed.
void SetCurrentWaitWindow(QWidget* window);
QWidget* CurrentWaitWindow();

// The shared pump of long operations: handles what is pending and returns.
// Paint and timer events and everything addressed to the current wait window
// or one of its children are delivered; every other input (mouse, keys,
// wheel, close requests, posted commands) is taken and dropped. Returns at
// once while the program is inside a message sent from another task.
void PumpPendingMessages();
// Set around the handling of a message another task sent (the host link).
void SetInsideSentMessage(bool inside);

// Mouse, keys, wheel, touch, context menus and close requests: what a user
// sends, which the pump and the modal tracking loops keep from other windows.
bool IsInputEvent(QEvent::Type type);

// MessageBox flags.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_TASKMODAL = 0x2000;

// A message box with the caption as window title; owner may be null (no
// owner). Returns IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(QWidget* owner, std::string_view text, std::string_view caption,
               unsigned flags = MB_OK);

// What a scripted modal call returns. `what` names the call: "MessageBox",
// "Dialog NAME" (a modal resource dialog), "OpenFile", "SaveFile".
struct Answer {
  std::string what;
  int result = IDOK;
  std::string path;  // the chosen file of a file dialog
  // For a resource dialog: what the user does before the dialog ends, in
  // order. A step with text types it into the control; one without clicks
  // it. The dialog is made and set up as when shown; when a step ends it,
  // its own result is returned, else `result`.
  struct Step {
    int id = 0;
    std::optional<std::string> text;
  };
  std::vector<Step> steps = {};
};

// One modal call made while the script was on, in order.
struct ShownModal {
  std::string what;
  std::string text;     // message text, or the dialog's or file dialog's title
  std::string caption;  // message box caption
  bool answered = false;
};

// Switches scripted answers on (every modal call takes the next answer and
// shows nothing) or off. Switching on clears answers and log.
void SetAnswerScript(bool on);
bool AnswerScriptOn();
void PushAnswer(Answer answer);
// For the layer's modal calls: with the script on, records the call and
// returns the next answer if it is for `what`; an unexpected call gets
// IDCANCEL (and an empty path) and stays unanswered in the log.
std::optional<Answer> TakeAnswer(std::string_view what, std::string_view text,
                                 std::string_view caption = {});
const std::vector<ShownModal>& ShownModals();
size_t PendingAnswers();

}  // namespace pixtra::win
