#pragma once
// The program's resource script: a readable text of dialogs (controls,
// positions in dialog units, texts, styles), menus and the names of the
// pictures (bitmaps, cursors, icon). It is compiled into the program at build
// time; the dialogs in the binary template layout of dialog_template.h.
//
//   # comment
//   DIALOG "ZOOM" 20 20 180 110
//     STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
//     CLASS "BorDlg"
//     CAPTION "Zooming  Einstellung"
//   BEGIN
//     CONTROL "BorRadio" 100 "viertel ( /4 )" 10 14 70 12 WS_TABSTOP
//   END
//   MENU "MENU_1"
//   BEGIN
//     POPUP "&Datei"
//     BEGIN
//       MENUITEM 101 "Btimap &Laden"
//       SEPARATOR
//     END
//   END
//   BITMAP 1400 "open"          # picture number and the artwork that draws it
//   CURSOR "Kreuz" "cross"
//   ICON "ABICON" "pixtra"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/dialog_template.h"

namespace pixtra::win {

struct MenuItem {
  int id = 0;  // command number; 0 for popups and separators
  std::string text;
  bool separator = false;
  bool popup = false;
  std::vector<MenuItem> items;  // of a popup
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct MenuResource {
  std::string name;
  std::vector<MenuItem> items;
};

// A bitmap, cursor or icon: its resource name ("1400", "Kreuz") and the
// artwork that draws it.
struct PictureResource {
  std::string type;  // "BITMAP", "CURSOR", "ICON"
  std::string name;
  std::string artwork;
};

struct ResourceScript {
  std::vector<std::pair<std::string, DialogTemplate>> dialogs;
  std::vector<MenuResource> menus;
  std::vector<PictureResource> pictures;

  const DialogTemplate* Dialog(std::string_view name) const;
  const MenuResource* Menu(std::string_view name) const;
  const PictureResource* Picture(std::string_view type, std::string_view name) const;
};

struct ResourceScriptResult {
  std::optional<ResourceScript> script;
  std::string message;  // why it failed, with the line number
};

ResourceScriptResult ParseResourceScript(std::string_view text);

// A style written as numbers and WS_/DS_/BS_/SS_ names joined by "|".
std::optional<uint32_t> ParseStyle(std::string_view text);

}  // namespace pixtra::win
