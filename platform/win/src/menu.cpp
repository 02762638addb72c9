/*
 * Turns a parsed menu resource into Qt menus. Popups recurse into submenus, and a triggered entry
 * calls the one command function with its id.
 */
#include "platform/win/menu.h"

#include <QMenu>

namespace pixtra::win {
namespace {

void AddItems(QMenu& menu, const std::vector<MenuItem>& items,
              const std::function<void(int)>& command) {
  for (const MenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
    } else if (item.popup) {
      AddItems(*menu.addMenu(QString::fromStdString(item.text)), item.items, command);
    } else {
      QAction* action = menu.addAction(QString::fromStdString(item.text));
      action->setData(item.id);
      // The lambda holds its own copies of the id and the function, because the menu can outlive
      // the resource it was built from.
      int id = item.id;
      QObject::connect(action, &QAction::triggered, [command, id] { command(id); });
    }
  }
}

}  // namespace

void BuildMenuBar(QMenuBar& bar, const MenuResource& menu,
                  const std::function<void(int)>& command) {
  for (const MenuItem& item : menu.items) {
    // Top-level entries may be popups or direct commands; separators are skipped on the bar.
    if (item.popup) {
      AddItems(*bar.addMenu(QString::fromStdString(item.text)), item.items, command);
    } else if (!item.separator) {
      QAction* action = bar.addAction(QString::fromStdString(item.text));
      int id = item.id;
      QObject::connect(action, &QAction::triggered, [command, id] { command(id); });
    }
  }
}

}  // namespace pixtra::win
