#pragma once
// The interface of the control library (BWCC), a shared library of its own
// that programs load by name at start. It makes the dialog controls: push
// buttons, bitmap buttons, check boxes, radio buttons and shaded frames,
// looking like the desktop's own controls.

#include <QPixmap>
#include <QWidget>
#include <cstdint>

namespace pixtra::win {

enum class BwccKind : int { kPushButton, kDefaultButton, kBitmapButton, kCheck, kRadio, kShade };

struct BwccControlRequest {
  BwccKind kind;
  int id;
  const char* text;  // UTF-8
  QWidget* parent;
  const QPixmap* bitmap;  // of a bitmap button: the picture numbered id + 1000
};

// The exported entry, found by this name.
using BwccCreateControlFn = QWidget* (*)(const BwccControlRequest*);
inline constexpr const char* kBwccCreateControl = "BwccCreateControl";

}  // namespace pixtra::win
