#pragma once
// Menus built from a menu resource: each item sends its command number.

#include <QMenuBar>
#include <functional>

#include "platform/win/resource_script.h"

namespace pixtra::win {

// Fills the bar with the menu's popups and items; choosing an item calls
// `command` with its number. "&" marks the mnemonic as in the resource.
void BuildMenuBar(QMenuBar& bar, const MenuResource& menu, const std::function<void(int)>& command);

}  // namespace pixtra::win
