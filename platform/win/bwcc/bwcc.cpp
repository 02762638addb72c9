// The control library: dialog controls in the desktop's own style.

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>

#include "platform/win/bwcc.h"

using pixtra::win::BwccControlSpec;
using pixtra::win::BwccKind;

extern "C" __attribute__((visibility("default"))) QWidget* BwccCreateControl(
    const BwccControlSpec* spec) {
  if (!spec || !spec->parent) return nullptr;
  QString text = QString::fromUtf8(spec->text ? spec->text : "");
  QWidget* control = nullptr;
  switch (spec->kind) {
    case BwccKind::kPushButton:
    case BwccKind::kDefaultButton: {
      auto* button = new QPushButton(text, spec->parent);
      button->setDefault(spec->kind == BwccKind::kDefaultButton);
      button->setAutoDefault(false);
      control = button;
      break;
    }
    case BwccKind::kBitmapButton: {
      auto* button = new QPushButton(spec->parent);
      if (spec->bitmap && !spec->bitmap->isNull()) {
        button->setIcon(QIcon(*spec->bitmap));
        button->setIconSize(spec->bitmap->deviceIndependentSize().toSize());
        button->setFlat(true);
      } else {
        button->setText(text);
      }
      button->setAutoDefault(false);
      control = button;
      break;
    }
    case BwccKind::kCheck:
      control = new QCheckBox(text, spec->parent);
      break;
    case BwccKind::kRadio:
      control = new QRadioButton(text, spec->parent);
      break;
    case BwccKind::kShade: {
      auto* frame = new QFrame(spec->parent);
      frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      control = frame;
      break;
    }
  }
  if (control) control->setObjectName(QString::number(spec->id));
  return control;
}
