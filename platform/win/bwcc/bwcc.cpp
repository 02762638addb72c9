// The control library: dialog controls in the desktop's own style.

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>

#include "platform/win/bwcc.h"

using pixtra::win::BwccControlRequest;
using pixtra::win::BwccKind;

// Builds the one widget a request asks for. The parent owns it and deletes it, so the caller must
// not. C linkage and default visibility keep the exported name plain, so that it can be looked up
// by kBwccCreateControl. The result is null without a request or parent, and for a kind outside
// the switch.
extern "C" __attribute__((visibility("default"))) QWidget* BwccCreateControl(
    const BwccControlRequest* request) {
  if (!request || !request->parent) return nullptr;
  QString text = QString::fromUtf8(request->text ? request->text : "");
  QWidget* control = nullptr;
  switch (request->kind) {
    case BwccKind::kPushButton:
    case BwccKind::kDefaultButton: {
      auto* button = new QPushButton(text, request->parent);
      button->setDefault(request->kind == BwccKind::kDefaultButton);
      // In a dialog, an auto-default button becomes the default when it gets the focus; switching
      // this off leaves Return with the chosen default button.
      button->setAutoDefault(false);
      control = button;
      break;
    }
    case BwccKind::kBitmapButton: {
      auto* button = new QPushButton(request->parent);
      // Without a usable picture the button falls back to its text.
      if (request->bitmap && !request->bitmap->isNull()) {
        button->setIcon(QIcon(*request->bitmap));
        // The device-independent size keeps a high-density picture from appearing enlarged.
        button->setIconSize(request->bitmap->deviceIndependentSize().toSize());
        button->setFlat(true);
      } else {
        button->setText(text);
      }
      button->setAutoDefault(false);
      control = button;
      break;
    }
    case BwccKind::kCheck:
      control = new QCheckBox(text, request->parent);
      break;
    case BwccKind::kRadio:
      control = new QRadioButton(text, request->parent);
      break;
    case BwccKind::kShade: {
      auto* frame = new QFrame(request->parent);
      frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      control = frame;
      break;
    }
  }
  // The decimal id becomes the object name, so a control can be found again by its number.
  if (control) control->setObjectName(QString::number(request->id));
  return control;
}
