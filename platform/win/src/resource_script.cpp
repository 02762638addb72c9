/*
 * Parses a line-based text script of dialogs, menus and pictures into a ResourceScript. Tokens
 * cuts a line into words and quoted strings, Parser::Next feeds the non-empty lines to the block
 * methods, and Run picks the method by the first word. The methods return false on error after
 * Fail has stored a message with the line number, and one error discards the whole script.
 * ResourceScript then looks entries up by exact, case-sensitive name and returns pointers into its
 * own lists, valid while those lists stay unchanged.
 */
#include "platform/win/resource_script.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>

namespace pixtra::win {
namespace {

// Button and static styles reuse the same low bits, so 0x7 is BS_GROUPBOX or SS_BLACKFRAME
// depending on the control's class. WS_CAPTION already contains the WS_BORDER bit.
const std::map<std::string_view, uint32_t>& StyleNames() {
  static const std::map<std::string_view, uint32_t> names = {
      {"WS_POPUP", 0x80000000u},
      {"WS_CHILD", 0x40000000u},
      {"WS_VISIBLE", 0x10000000u},
      {"WS_DISABLED", 0x08000000u},
      {"WS_CLIPSIBLINGS", 0x04000000u},
      {"WS_CAPTION", 0x00C00000u},
      {"WS_BORDER", 0x00800000u},
      {"WS_SYSMENU", 0x00080000u},
      {"WS_GROUP", 0x00020000u},
      {"WS_TABSTOP", 0x00010000u},
      {"DS_MODALFRAME", 0x80u},
      {"DS_SETFONT", 0x40u},
      {"BS_DEFPUSHBUTTON", 0x1u},
      {"BS_AUTOCHECKBOX", 0x3u},
      {"BS_AUTORADIOBUTTON", 0x9u},
      {"BS_GROUPBOX", 0x7u},
      {"BS_OWNERDRAW", 0xBu},
      {"SS_LEFT", 0x0u},
      {"SS_CENTER", 0x1u},
      {"SS_RIGHT", 0x2u},
      {"SS_BLACKRECT", 0x4u},
      {"SS_GRAYRECT", 0x5u},
      {"SS_WHITERECT", 0x6u},
      {"SS_BLACKFRAME", 0x7u},
      {"SS_GRAYFRAME", 0x8u},
  };
  return names;
}

struct Token {
  std::string text;
  // Tells the string "12" from the number 12, and lets an empty string still count as a token.
  bool quoted = false;
};

// Splits one line into words and quoted strings; "#" outside quotes starts a comment.
std::optional<std::vector<Token>> Tokens(std::string_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t{"", true};
      ++i;
      while (i < line.size() && line[i] != '"') {
        // A backslash takes the next character as it stands, which is how a quote or a backslash
        // gets into a string. There are no codes such as a newline: \n gives the letter n.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        t.text.push_back(line[i++]);
      }
      // A string must close on its own line.
      if (i >= line.size()) return std::nullopt;
      ++i;
      tokens.push_back(std::move(t));
    } else {
      Token t;
      // The first character is already known to be none of these, so the word gets at least one
      // and the outer loop moves on. A quote ends a word, so A"b" makes two tokens.
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
             line[i] != '"' && line[i] != '#')
        t.text.push_back(line[i++]);
      tokens.push_back(std::move(t));
    }
  }
  return tokens;
}

std::optional<int64_t> Number(const Token& t) {
  if (t.quoted) return std::nullopt;
  // 64 bits wide so that unsigned 32-bit styles such as 0x80000000 fit as positive numbers.
  int64_t v = 0;
  std::string_view s = t.text;
  int base = 10;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    s.remove_prefix(2);
    base = 16;
  }
  // from_chars would accept a minus after the prefix, so "0x-5" is refused here.
  if (!s.empty() && s.front() == '-' && base == 16) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole word must be used up: "12abc" is an error, unlike in ProfileInt.
  if (ec != std::errc() || end != s.data() + s.size() || v < -(int64_t{1} << 32) || v > 0xFFFFFFFF)
    return std::nullopt;
  return v;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ResourceScriptResult Run() {
    std::vector<Token> t;
    while (Next(t)) {
      const std::string& word = t[0].text;
      bool ok = word == "DIALOG"                                         ? DialogBlock(t)
                : word == "MENU"                                         ? MenuBlock(t)
                : word == "BITMAP" || word == "CURSOR" || word == "ICON" ? Picture(t)
                                                                         : Fail("unknown entry");
      if (!ok) return {std::nullopt, message_};
    }
    // Next returns false both at the end and on an unclosed quote; the message tells them apart.
    if (!message_.empty()) return {std::nullopt, message_};
    return {std::move(script_), ""};
  }

 private:
  // The next line with tokens; false at the end or after an error.
  bool Next(std::vector<Token>& tokens) {
    while (!text_.empty()) {
      size_t end = text_.find('\n');
      std::string_view line = text_.substr(0, end);
      text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
      // Counts blank and comment lines too, so messages match the line numbers of the script.
      ++line_;
      auto t = Tokens(line);
      if (!t) return Fail("unclosed quote");
      // Callers rely on this: after a true result, t[0] exists.
      if (!t->empty()) {
        tokens = std::move(*t);
        return true;
      }
    }
    return false;
  }

  bool Fail(const std::string& why) {
    // The first message wins. When Next fails on an open quote, the caller's "BEGIN missing" does
    // not cover up the real cause.
    if (message_.empty()) message_ = "line " + std::to_string(line_) + ": " + why;
    return false;
  }

  bool Int16s(const std::vector<Token>& t, size_t from, std::initializer_list<int16_t*> out) {
    for (int16_t* v : out) {
      // Values are read in the order of the pointers, one token each. A missing token or one
      // outside -32768..32767, such as 40000, fails.
      if (from >= t.size()) return Fail("number missing");
      auto n = Number(t[from++]);
      if (!n || *n < -32768 || *n > 32767) return Fail("bad number '" + t[from - 1].text + "'");
      *v = static_cast<int16_t>(*n);
    }
    return true;
  }

  std::optional<uint32_t> Style(const std::vector<Token>& t, size_t from) {
    std::string joined;
    // "WS_POPUP | WS_CAPTION" arrives as three tokens and is joined to "WS_POPUP|WS_CAPTION".
    // Without the bar, the two names would run together into one unknown name.
    for (size_t i = from; i < t.size(); ++i) joined += t[i].text;
    if (joined.empty()) return 0u;
    auto style = ParseStyle(joined);
    if (!style) Fail("bad style '" + joined + "'");
    return style;
  }

  bool DialogBlock(const std::vector<Token>& head) {
    if (head.size() != 6 || !head[1].quoted) return Fail("DIALOG \"NAME\" x y cx cy");
    DialogTemplate d;
    if (!Int16s(head, 2, {&d.x, &d.y, &d.cx, &d.cy})) return false;
    // A separate list, because head refers to Run's tokens and its name is still needed at the end
    // of the block.
    std::vector<Token> t;
    for (;;) {
      if (!Next(t)) return Fail("BEGIN missing");
      const std::string& w = t[0].text;
      if (w == "BEGIN") break;
      if (w == "STYLE") {
        auto s = Style(t, 1);
        if (!s) return false;
        // STYLE sets the whole value while FONT below adds its bit to it, so FONT has to come
        // after STYLE for both to hold.
        d.style = *s;
      } else if ((w == "CAPTION" || w == "CLASS" || w == "MENU") && t.size() == 2 && t[1].quoted) {
        (w == "CAPTION" ? d.caption : w == "CLASS" ? d.className : d.menu) = t[1].text;
      } else if (w == "FONT" && t.size() == 3 && t[2].quoted) {
        auto size = Number(t[1]);
        if (!size) return Fail("bad font size");
        d.pointSize = static_cast<uint16_t>(*size);
        d.face = t[2].text;
        d.style |= kDsSetFont;
      } else {
        return Fail("unknown dialog line '" + w + "'");
      }
    }
    for (;;) {
      if (!Next(t)) return Fail("END missing");
      if (t[0].text == "END") break;
      // CONTROL "class" id "text" x y cx cy [style]
      if (t[0].text != "CONTROL" || t.size() < 8 || !t[1].quoted || !t[3].quoted)
        return Fail("CONTROL \"class\" id \"text\" x y cx cy [style]");
      DialogItem item;
      item.className = t[1].text;
      auto id = Number(t[2]);
      if (!id || *id < -1 || *id > 65535) return Fail("bad control id");
      // An id of -1 is stored as 65535, the 16-bit form Windows uses for controls that need no id
      // of their own.
      item.id = static_cast<uint16_t>(*id);
      item.text = t[3].text;
      if (!Int16s(t, 4, {&item.x, &item.y, &item.cx, &item.cy})) return false;
      auto s = Style(t, 8);
      if (!s) return false;
      item.style = *s;
      d.items.push_back(std::move(item));
    }
    if (d.items.size() > 255) return Fail("more than 255 controls");
    script_.dialogs.emplace_back(head[1].text, std::move(d));
    return true;
  }

  // Reads one BEGIN to END level. A POPUP calls this again for its own items, so nesting follows
  // the script, and an error at any depth ends all levels. Each level has its own token list.
  bool MenuItems(std::vector<MenuItem>& items) {
    std::vector<Token> t;
    if (!Next(t) || t[0].text != "BEGIN") return Fail("BEGIN missing");
    for (;;) {
      if (!Next(t)) return Fail("END missing");
      const std::string& w = t[0].text;
      if (w == "END") return true;
      MenuItem item;
      if (w == "SEPARATOR" && t.size() == 1) {
        item.separator = true;
      } else if (w == "POPUP" && t.size() == 2 && t[1].quoted) {
        item.popup = true;
        item.text = t[1].text;
        if (!MenuItems(item.items)) return false;
      } else if (w == "MENUITEM" && t.size() == 3 && t[2].quoted) {
        auto id = Number(t[1]);
        if (!id) return Fail("bad command number");
        item.id = static_cast<int>(*id);
        item.text = t[2].text;
      } else {
        return Fail("unknown menu line '" + w + "'");
      }
      items.push_back(std::move(item));
    }
  }

  bool MenuBlock(const std::vector<Token>& head) {
    if (head.size() != 2 || !head[1].quoted) return Fail("MENU \"NAME\"");
    MenuResource menu{head[1].text, {}};
    if (!MenuItems(menu.items)) return false;
    script_.menus.push_back(std::move(menu));
    return true;
  }

  bool Picture(const std::vector<Token>& t) {
    // The middle name may be quoted or not. The entry word itself becomes the type that
    // ResourceScript::Picture compares.
    if (t.size() != 3 || !t[2].quoted) return Fail(t[0].text + " name \"artwork\"");
    script_.pictures.push_back(PictureResource{t[0].text, t[1].text, t[2].text});
    return true;
  }

  std::string_view text_;
  int line_ = 0;
  std::string message_;
  ResourceScript script_;
};

}  // namespace

// Combines names and plain numbers: "WS_CAPTION|0x80" gives 0x00C00080. Empty text gives 0, but an
// empty part between two bars is neither a name nor a number and fails the whole style.
std::optional<uint32_t> ParseStyle(std::string_view text) {
  uint32_t style = 0;
  while (!text.empty()) {
    size_t bar = text.find('|');
    std::string_view part = text.substr(0, bar);
    text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    auto named = StyleNames().find(part);
    if (named != StyleNames().end()) {
      style |= named->second;
      continue;
    }
    auto n = Number(Token{std::string(part), false});
    if (!n) return std::nullopt;
    style |= static_cast<uint32_t>(*n);
  }
  return style;
}

ResourceScriptResult ParseResourceScript(std::string_view text) { return Parser(text).Run(); }

const DialogTemplate* ResourceScript::Dialog(std::string_view name) const {
  // With a repeated name, the first entry in the script is the one found.
  for (const auto& [n, d] : dialogs) {
    if (n == name) return &d;
  }
  return nullptr;
}

const MenuResource* ResourceScript::Menu(std::string_view name) const {
  for (const MenuResource& m : menus) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

const PictureResource* ResourceScript::Picture(std::string_view type, std::string_view name) const {
  for (const PictureResource& p : pictures) {
    if (p.type == type && p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace pixtra::win
