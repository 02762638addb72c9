/*
 * Parses resource scripts held in strings and checks the dialogs, menus and pictures they give,
 * then the messages for broken scripts. A result carries either a script or a message that starts
 * with the line number.
 */
#include "platform/win/resource_script.h"

#include <gtest/gtest.h>

namespace pixtra::win {
namespace {

TEST(ResourceScript, DialogsMenusAndPictures) {
  // The rc delimiter is needed: the text contains )" after "/4 ", which would end a plain raw
  // string there.
  auto r = ParseResourceScript(R"rc(# the zoom choice
DIALOG "ZOOM" 20 20 180 110
  STYLE WS_POPUP | WS_CAPTION | 0x80
  CLASS "BorDlg"
  CAPTION "Zooming  Einstellung"
BEGIN
  CONTROL "BorRadio" 100 "viertel ( /4 )" 10 14 70 12 WS_CHILD|WS_VISIBLE  # a comment
  CONTROL "STATIC" -1 "say \"hi\"" 1 2 3 4
END
MENU "MENU_1"
BEGIN
  POPUP "&Datei"
  BEGIN
    MENUITEM 101 "Btimap &Laden"
    SEPARATOR
  END
END
BITMAP 1400 "open"
CURSOR "Kreuz" "cross"
)rc");
  ASSERT_TRUE(r.script) << r.message;
  const DialogTemplate* zoom = r.script->Dialog("ZOOM");
  ASSERT_TRUE(zoom);
  // WS_POPUP is 0x80000000 and WS_CAPTION 0x00C00000; with the plain number 0x80 they combine to
  // 0x80C00080.
  EXPECT_EQ(zoom->style, 0x80C00080u);
  EXPECT_EQ(zoom->caption, "Zooming  Einstellung");
  EXPECT_EQ(zoom->className, "BorDlg");
  ASSERT_EQ(zoom->items.size(), 2u);
  EXPECT_EQ(zoom->items[0],
            (DialogItem{10, 14, 70, 12, 100, 0x50000000u, "BorRadio", "viertel ( /4 )", {}}));
  // Identifiers are held in 16 bits, so -1 in the script reads back as 0xFFFF.
  EXPECT_EQ(zoom->items[1].id, 0xFFFF);
  EXPECT_EQ(zoom->items[1].text, "say \"hi\"");
  const MenuResource* menu = r.script->Menu("MENU_1");
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 1u);
  EXPECT_TRUE(menu->items[0].popup);
  // The separator takes a place of its own among the popup's items.
  ASSERT_EQ(menu->items[0].items.size(), 2u);
  EXPECT_EQ(menu->items[0].items[0].id, 101);
  EXPECT_EQ(menu->items[0].items[0].text, "Btimap &Laden");
  EXPECT_TRUE(menu->items[0].items[1].separator);
  // Pictures are looked up by kind and name, and a numeric name such as 1400 is given as text.
  ASSERT_TRUE(r.script->Picture("BITMAP", "1400"));
  EXPECT_EQ(r.script->Picture("BITMAP", "1400")->artwork, "open");
  EXPECT_EQ(r.script->Picture("CURSOR", "Kreuz")->artwork, "cross");
  EXPECT_FALSE(r.script->Picture("ICON", "ABICON"));
}

TEST(ResourceScript, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"DIALOG \"A\" 1 2 3\n", "line 1: DIALOG \"NAME\" x y cx cy"},
      {"\nDIALOG \"A\" 1 2 3 4\nBEGIN\nCONTROL \"X\" 1 \"t\" 1 2 3 99999\nEND\n",
       "line 4: bad number '99999'"},
      {"DIALOG \"A\" 1 2 3 4\nSTYLE WS_NOTHING\n", "line 2: bad style 'WS_NOTHING'"},
      {"MENU \"M\"\nBEGIN\nMENUITEM 1 \"open\n", "line 3: unclosed quote"},
      {"MENU \"M\"\nBEGIN\n", "line 2: END missing"},
      {"FROB\n", "line 1: unknown entry"},
  };
  for (const Case& c : cases) {
    auto r = ParseResourceScript(c.text);
    EXPECT_FALSE(r.script) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace pixtra::win
