/*
 * Builds Qt dialogs from dialog templates and drives them by control id, as Win32 dialogs are. The
 * constructor turns template items into child widgets, files them in items_ and sends button
 * clicks to OnCommand, which closes the dialog on OK or Cancel. Execute shows the dialog, or
 * replays a prepared answer on the same widgets when TakeAnswer has one. The control library makes
 * the push buttons, checks, radios and shades, so it must be set before a dialog is constructed.
 */
#include "platform/win/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "platform/win/messages.h"

namespace pixtra::win {
namespace {

// Shared by all dialogs. While it is null, MakeControl returns null for the controls it would have
// made, and the constructor leaves them out.
BwccCreateControlFn controlLibrary = nullptr;

constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsDisabled = 0x08000000u;
// The low four bits are one number, not separate flags, so they are masked and compared as a
// whole: 0x50000001 gives 1, a default push button.
constexpr uint32_t kButtonTypeMask = 0xF;
constexpr uint32_t kBsDefPushButton = 0x1;
constexpr uint32_t kBsGroupBox = 0x7;

QString Qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Static control kinds by their SS_ style.
QWidget* MakeStatic(const DialogItem& item, QWidget* parent) {
  // As with buttons, the low bits are a number that selects the kind.
  switch (item.style & 0xF) {
    case 0x4:    // SS_BLACKRECT: a filled bar
    case 0x5:    // SS_GRAYRECT
    case 0x6: {  // SS_WHITERECT
      auto* bar = new QFrame(parent);
      bar->setAutoFillBackground(true);
      QPalette p = bar->palette();
      QColor colour = (item.style & 0xF) == 0x4   ? p.color(QPalette::Highlight)
                      : (item.style & 0xF) == 0x5 ? p.color(QPalette::Mid)
                                                  : p.color(QPalette::Base);
      // Automatic background filling paints with the Window role, so the bar's colour has to be
      // put there.
      p.setColor(QPalette::Window, colour);
      bar->setPalette(p);
      return bar;
    }
    case 0x7:  // SS_BLACKFRAME
    case 0x8:  // SS_GRAYFRAME
    case 0x9: {
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      return frame;
    }
    default: {
      auto* label = new QLabel(Qs(item.text), parent);
      // 1 centres and 2 aligns right. Everything else that reaches this case, 0 included, becomes
      // a left-aligned label.
      label->setAlignment((item.style & 0xF) == 1   ? Qt::AlignHCenter | Qt::AlignTop
                          : (item.style & 0xF) == 2 ? Qt::AlignRight | Qt::AlignTop
                                                    : Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      return label;
    }
  }
}

}  // namespace

void SetControlLibrary(BwccCreateControlFn create) { controlLibrary = create; }
BwccCreateControlFn ControlLibrary() { return controlLibrary; }

BaseUnits DialogBaseUnits() {
  QFontMetrics fm(QApplication::font());
  static const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  BaseUnits units;
  // Averages the width over 26 letter pairs, then halves it with rounding: a total of 364 pixels
  // gives 14 per pair, and (14 + 1) / 2 = 7. The floor of 1 keeps controls from shrinking to
  // nothing with a tiny font.
  units.horizontal = std::max(1, (fm.horizontalAdvance(letters) / 26 + 1) / 2);
  units.vertical = std::max(1, fm.height());
  return units;
}

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
// height. With units 7 and 16, x = 10 gives 70 / 4 = 17 and cy = 14 gives 28. Multiplying first
// keeps the precision; the division then cuts the fraction.
QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy) {
  return QRect(x * units.horizontal / 4, y * units.vertical / 8, cx * units.horizontal / 4,
               cy * units.vertical / 8);
}

ResourceDialog::ResourceDialog(std::string name, const DialogTemplate& dialog, QWidget* parent,
                               const BitmapLoader& bitmaps)
    : QDialog(parent), name_(std::move(name)) {
  setWindowTitle(Qs(dialog.caption));
  setObjectName(Qs(name_));
  BaseUnits units = DialogBaseUnits();
  QRect frame = DialogUnitsToPixels(units, dialog.x, dialog.y, dialog.cx, dialog.cy);
  // Only the size of the template's rectangle is used; its position is not applied.
  setFixedSize(frame.size());
  for (const DialogItem& item : dialog.items) {
    QWidget* control = MakeControl(item, units, bitmaps);
    // An item without a widget is dropped, and Item later returns null for its id.
    if (!control) continue;
    control->setGeometry(DialogUnitsToPixels(units, item.x, item.y, item.cx, item.cy));
    control->setEnabled(!(item.style & kWsDisabled));
    control->setVisible(item.style & kWsVisible);
    // When two items share an id, the later one takes the entry; the earlier still shows but can't
    // be found by id.
    items_[item.id] = control;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      // Copied because the lambda outlives the loop and must not refer to the template's item.
      int id = item.id;
      connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id, 0); });
    }
  }
}

// The widgets made here have the dialog as parent, and Qt deletes them with it. Classes not
// handled, such as SCROLLBAR, give null.
QWidget* ResourceDialog::MakeControl(const DialogItem& item, const BaseUnits& units,
                                     const BitmapLoader& bitmaps) {
  const std::string& cls = item.className;
  if (cls == "STATIC") return MakeStatic(item, this);
  if (cls == "EDIT") {
    auto* edit = new QLineEdit(Qs(item.text), this);
    return edit;
  }
  if (cls == "LISTBOX") return new QListWidget(this);
  // Points into the item and at the local picture below, so the request is valid only during the
  // library call.
  BwccControlRequest request{BwccKind::kPushButton, item.id, item.text.c_str(), this, nullptr};
  QPixmap picture;
  if (cls == "BorBtn" || cls == "BUTTON") {
    QRect box = DialogUnitsToPixels(units, item.x, item.y, item.cx, item.cy);
    // The bitmap number is the control id plus 1000: button 1 asks for 1001. A picture found takes
    // precedence over the default-button style.
    if (bitmaps) picture = bitmaps(item.id + 1000, box.size());
    if (!picture.isNull()) {
      request.kind = BwccKind::kBitmapButton;
      request.bitmap = &picture;
    } else if ((item.style & kButtonTypeMask) == kBsDefPushButton) {
      request.kind = BwccKind::kDefaultButton;
    }
    // Overrides the kind chosen above. The group box type 7 is also the number of a frame in
    // MakeStatic, so a plain box results.
    if (cls == "BUTTON" && (item.style & kButtonTypeMask) == kBsGroupBox)
      return MakeStatic(item, this);
  } else if (cls == "BorCheck") {
    request.kind = BwccKind::kCheck;
  } else if (cls == "BorRadio") {
    request.kind = BwccKind::kRadio;
  } else if (cls == "BorShade") {
    request.kind = BwccKind::kShade;
  } else {
    return nullptr;
  }
  return controlLibrary ? controlLibrary(&request) : nullptr;
}

QWidget* ResourceDialog::Item(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

// An unknown id is ignored, since qobject_cast of null gives null.
void ResourceDialog::SetItemText(int id, const std::string& text) {
  QWidget* w = Item(id);
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(Qs(text));
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(Qs(text));
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setText(Qs(text));
  else if (auto* list = qobject_cast<QListWidget*>(w)) {
    // In a list the text selects the entry that equals it; without a match the selection stays as
    // it was.
    auto found = list->findItems(Qs(text), Qt::MatchExactly);
    if (!found.empty()) list->setCurrentItem(found.front());
  }
}

// Gives an empty string for an unknown id and for a list with no current entry.
std::string ResourceDialog::ItemText(int id) const {
  QWidget* w = Item(id);
  QString text;
  if (auto* label = qobject_cast<QLabel*>(w))
    text = label->text();
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    text = button->text();
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    text = edit->text();
  else if (auto* list = qobject_cast<QListWidget*>(w); list && list->currentItem())
    text = list->currentItem()->text();
  return text.toStdString();
}

void ResourceDialog::SetChecked(int id, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(Item(id))) button->setChecked(checked);
}

bool ResourceDialog::IsChecked(int id) const {
  auto* button = qobject_cast<QAbstractButton*>(Item(id));
  return button && button->isChecked();
}

int ResourceDialog::Execute() {
  if (auto answer = TakeAnswer("Dialog " + name_, windowTitle().toStdString())) {
    // Cleared on each run, because the same dialog may be executed again after it was closed.
    ended_ = false;
    for (const Answer::Step& step : answer->steps) {
      if (step.text) {
        SetItemText(step.id, *step.text);
      } else if (auto* button = qobject_cast<QAbstractButton*>(Item(step.id))) {
        // Goes the way of a user's click, so a disabled button does nothing and a checkable one
        // changes its state.
        button->click();
      } else {
        OnCommand(step.id, 0);
      }
      // A step may have closed the dialog through done; the remaining steps are then skipped and
      // the result is the one done received.
      if (ended_) return result();
    }
    // No step closed the dialog, so the answer's own result stands.
    return answer->result;
  }
  ended_ = false;
  return exec();
}

// The id itself becomes the dialog's result, so callers compare what Execute returns with IDOK and
// IDCANCEL.
void ResourceDialog::OnCommand(int id, int notifyCode) {
  if (notifyCode == 0 && (id == IDOK || id == IDCANCEL)) done(id);
}

// Qt calls this when the window is closed. Going through OnCommand makes that give IDCANCEL
// instead of QDialog::Rejected.
void ResourceDialog::reject() { OnCommand(IDCANCEL, 0); }

// Records the end for Execute, whose replay has no event loop that would stop.
void ResourceDialog::done(int result) {
  ended_ = true;
  QDialog::done(result);
}

void ResourceDialog::CheckRadioButton(int first, int last, int id) {
  for (int i = first; i <= last; ++i) {
    if (auto* radio = qobject_cast<QAbstractButton*>(Item(i))) {
      // With auto-exclusion on, Qt won't uncheck the checked button of a group, and it would treat
      // all radio siblings in the dialog as one group. Only the given range is changed here; an id
      // outside it clears the whole range.
      radio->setAutoExclusive(false);
      radio->setChecked(i == id);
    }
  }
}

// Both ends are included, and ids without a control are skipped, so the range may have gaps.
void ResourceDialog::EnableItems(int first, int last, bool enable) {
  for (int i = first; i <= last; ++i) {
    if (QWidget* w = Item(i)) w->setEnabled(enable);
  }
}

void ResourceDialog::ShowItems(int first, int last, bool show) {
  for (int i = first; i <= last; ++i) {
    if (QWidget* w = Item(i)) w->setVisible(show);
  }
}

void ResourceDialog::keyPressEvent(QKeyEvent* event) {
  // Enter presses no button of its own: only a default button reacts.
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace pixtra::win
