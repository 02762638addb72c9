/*
 * Carries Windows-style commands, message pumping and message boxes over to Qt. Commands travel as
 * a CommandEvent, either queued by PostCommand or delivered at once by SendCommand, and
 * CommandTable maps an id to its handler. Long work calls PumpPendingMessages to keep the program
 * painting, while a filter drops input and commands meant for anything but the current wait
 * window. MessageBox first asks the answer script, which, when on, replies without opening a
 * window and records what would have been shown.
 */
#include "platform/win/messages.h"

#include <QElapsedTimer>

#include <QApplication>
#include <QMessageBox>
#include <deque>

namespace pixtra::win {
namespace {

// A QPointer turns null when its widget is destroyed, so a wait window that is gone simply counts
// as none.
QPointer<QWidget>& WaitWindow() {
  static QPointer<QWidget> window;
  return window;
}

bool insideSentMessage = false;

bool InsideWaitWindow(QObject* receiver) {
  QWidget* wait = WaitWindow();
  if (!wait) return false;
  // The parent walk also covers receivers that are not widgets, such as objects owned by the wait
  // window.
  for (QObject* o = receiver; o; o = o->parent()) {
    if (o == wait) return true;
  }
  // Events on a widget's window handle (QWindow) reach the widget afterwards.
  if (auto* w = qobject_cast<QWidget*>(receiver)) return wait->isAncestorOf(w);
  return false;
}

// Drops what the pump must not deliver.
class PumpFilter : public QObject {
 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    QEvent::Type type = event->type();
    // Returning true drops an event for good, it is not kept for later. Paints, timers and other
    // non-input events pass.
    if (!IsInputEvent(type) && type != CommandEvent::EventType()) return false;
    if (!receiver->isWidgetType()) return false;  // QWindow: the widget gets it next
    return !InsideWaitWindow(receiver);
  }
};

struct Script {
  bool on = false;
  std::deque<Answer> answers;
  std::vector<ShownModal> shown;
};

Script& TheScript() {
  static Script script;
  return script;
}

}  // namespace

QEvent::Type CommandEvent::EventType() {
  // Registered once on first use, so the number holds for the whole run and must be fetched from
  // here rather than stored as a constant.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostCommand(QObject* target, int id, int notifyCode, intptr_t lParam) {
  // Qt's queue owns the posted event and deletes it, hence the new without a delete. SendCommand
  // below finishes before it returns, so its event can live on the stack.
  QCoreApplication::postEvent(target, new CommandEvent(id, notifyCode, lParam));
}

bool SendCommand(QObject* target, int id, int notifyCode, intptr_t lParam) {
  CommandEvent event(id, notifyCode, lParam);
  return QCoreApplication::sendEvent(target, &event);
}

bool CommandTable::Dispatch(int id) const {
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  it->second();
  return true;
}

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    // Close counts as input so that a window cannot be closed by the user in the middle of the
    // work that is pumping.
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

void SetCurrentWaitWindow(QWidget* window) { WaitWindow() = window; }
QWidget* CurrentWaitWindow() { return WaitWindow(); }
void SetInsideSentMessage(bool inside) { insideSentMessage = inside; }

void PumpPendingMessages() {
  // While a sent message is being handled, pumping would let other events run in the middle of it.
  if (insideSentMessage || !QCoreApplication::instance()) return;
  static PumpFilter filter;
  // Work calls this once per row. A whole pass of the event loop (the
  // window system's queue, timers) runs at most every few milliseconds;
  // in between only the posted events are delivered, which is cheap.
  static QElapsedTimer sinceFull;
  // The first call makes a full pass, as the timer is not yet valid. After that, a call 3 ms after
  // the last full pass delivers posted events only, and one after 8 ms or more runs a full pass
  // again.
  const bool full = !sinceFull.isValid() || sinceFull.elapsed() >= 8;
  QCoreApplication::instance()->installEventFilter(&filter);
  if (full) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Started after the pass, so a slow pass does not make the next call full straight away.
    sinceFull.start();
  } else {
    QCoreApplication::sendPostedEvents();
  }
  QCoreApplication::instance()->removeEventFilter(&filter);
}

int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned flags) {
  if (auto answer = TakeAnswer("MessageBox", text, caption)) return answer->result;
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // The flags pack two choices: the second hex digit picks the icon and the lowest picks the
  // buttons. MB_YESNO with MB_ICONQUESTION is 0x24, which splits into 0x20 here and 0x4 below.
  switch (flags & 0xF0) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  // Task-modal and ownerless boxes block the whole program, as owned ones do.
  box.setWindowModality(Qt::ApplicationModal);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

void SetAnswerScript(bool on) {
  Script& s = TheScript();
  s.on = on;
  // Switching either way empties both lists, so answers must be pushed after the script is turned
  // on.
  s.answers.clear();
  s.shown.clear();
}

bool AnswerScriptOn() { return TheScript().on; }
void PushAnswer(Answer answer) { TheScript().answers.push_back(std::move(answer)); }
const std::vector<ShownModal>& ShownModals() { return TheScript().shown; }
size_t PendingAnswers() { return TheScript().answers.size(); }

std::optional<Answer> TakeAnswer(std::string_view what, std::string_view text,
                                 std::string_view caption) {
  Script& s = TheScript();
  // No value tells the caller to show the real dialog.
  if (!s.on) return std::nullopt;
  ShownModal shown{std::string(what), std::string(text), std::string(caption), false};
  Answer answer{std::string(what), IDCANCEL, ""};
  // Answers are used strictly in order. If the front one is for another kind of dialog it stays
  // queued, and this dialog gets IDCANCEL and is recorded as unanswered.
  if (!s.answers.empty() && s.answers.front().what == what) {
    answer = std::move(s.answers.front());
    s.answers.pop_front();
    shown.answered = true;
  }
  s.shown.push_back(std::move(shown));
  return answer;
}

}  // namespace pixtra::win
