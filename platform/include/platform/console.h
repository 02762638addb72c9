#pragma once
// The text console of the DOS tools: an 80 x 25 screen of character cells
// with colour attributes, a cursor and a keyboard. TerminalConsole drives a
// real terminal with ANSI escape sequences; ScreenBuffer keeps the screen in
// memory and plays keys from a script, for tests.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pixtra::platform {

enum class KeyCode { Character, Enter, Escape, Backspace, Up, Down, Left, Right, Other };

struct Key {
  KeyCode code = KeyCode::Other;
  char32_t ch = 0;  // the character of a KeyCode::Character key

  static Key Char(char32_t c) { return {KeyCode::Character, c}; }
  bool operator==(const Key&) const = default;
};

// Attributes as on the PC text screen: low nibble foreground, high nibble
// background colour, in the CGA order black, blue, green, cyan, red,
// magenta, brown, light grey (+8 bright). 7 is the normal grey on black,
// 112 black on light grey.
constexpr uint8_t kNormalAttribute = 7;
constexpr uint8_t kHighlightAttribute = 112;

class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  virtual ~Console() = default;

  // Blanks the screen with the normal attribute; the cursor goes to (1, 1).
  virtual void Clear() = 0;
  // Columns 1..80 and rows 1..25, as gotoxy counts them.
  virtual void GotoXY(int column, int row) = 0;
  // Attribute of the text printed from now on.
  virtual void SetAttribute(uint8_t attribute) = 0;
  // Prints UTF-8 text at the cursor. '\n' goes to the start of the next
  // row, '\r' to the start of this one; the screen scrolls at its foot.
  virtual void Print(std::string_view text) = 0;
  // Waits for a key.
  virtual Key ReadKey() = 0;
  // True when a key is waiting, without taking it.
  virtual bool KeyWaiting() = 0;
  // Around a started program that writes to the same screen.
  virtual void Suspend() {}
  virtual void Resume() {}
};

// An in-memory screen with scripted keys. When the script is used up,
// ReadKey returns Escape, so a program under test always comes to an end.
class ScreenBuffer : public Console {
 public:
  struct Cell {
    std::string glyph = " ";  // one character, UTF-8
    uint8_t attribute = kNormalAttribute;
  };

  ScreenBuffer();

  void Clear() override;
  void GotoXY(int column, int row) override;
  void SetAttribute(uint8_t attribute) override;
  void Print(std::string_view text) override;
  Key ReadKey() override;
  bool KeyWaiting() override;

  // Keys to play, in order. Text is split into one key per character, with
  // "\r" or "\n" as Enter, "\x1b" as Escape and "\b" as Backspace.
  void QueueKeys(const std::vector<Key>& keys);
  void QueueText(std::string_view text);
  // Keys that KeyWaiting reports only after this many further calls of it,
  // so a test can place a key press between the steps of a run.
  void QueueKeyAfterPolls(Key key, int polls);
  bool ScriptUsedUp() const { return keys_.empty() && delayed_.empty(); }
  int KeysTaken() const { return keysTaken_; }

  const Cell& At(int column, int row) const;  // 1-based
  // Row text (80 characters, UTF-8) and all rows joined with '\n'.
  std::string RowText(int row) const;
  std::string ScreenText() const;
  // Everything ever printed, in order, so scrolled-off text can be checked.
  const std::string& Transcript() const { return transcript_; }
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

 private:
  void PutGlyph(std::string glyph);
  void NewLine();

  std::vector<Cell> cells_;
  int column_ = 1;
  int row_ = 1;
  uint8_t attribute_ = kNormalAttribute;
  std::deque<Key> keys_;
  std::deque<std::pair<Key, int>> delayed_;
  int keysTaken_ = 0;
  std::string transcript_;
};

// The terminal on standard input and output. On a terminal the input is
// switched to raw mode for the life of the object (restored also when a
// signal ends the program); from a pipe the keys are
// read as they come (the end of input reads as Escape). Arrow keys are
// recognised as the ANSI sequences ESC [ A / ESC O A ... .
class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Clear() override;
  void GotoXY(int column, int row) override;
  void SetAttribute(uint8_t attribute) override;
  void Print(std::string_view text) override;
  Key ReadKey() override;
  bool KeyWaiting() override;
  void Suspend() override;
  void Resume() override;

 private:
  int ReadByte(int timeoutMs);  // -1 on timeout or end of input
  void EnterRawMode();
  void LeaveRawMode();

  struct Saved;
  std::unique_ptr<Saved> saved_;
  bool isTerminal_ = false;
  std::deque<int> pending_;
  bool endOfInput_ = false;
};

// Decodes a key from the bytes a terminal sends. Takes what it uses from the
// front of `bytes`; `more` tells whether further bytes could still follow
// (a lone ESC is Escape only when none do).
struct DecodedKey {
  bool complete = false;  // false: wait for more bytes
  Key key;
  size_t used = 0;
};
DecodedKey DecodeTerminalKey(const std::vector<int>& bytes, bool more);

// The ANSI sequence that selects a PC attribute (colours mapped to the
// eight ANSI colours, bright foreground as bold).
std::string AnsiAttribute(uint8_t attribute);

}  // namespace pixtra::platform
