/*
 * Provides two consoles with the same kind of output and key input: a screen held in memory, fed
 * with queued keys, and the real terminal, driven by escape sequences. On the terminal, ReadKey
 * collects bytes from ReadByte until DecodeTerminalKey recognises a key, and bytes left over wait
 * in pending_. The terminal's settings are saved before raw mode is entered and are put back by
 * the destructor or, when a signal ends the program, by a handler using a global copy.
 */
#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace pixtra::platform {

namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for stray bytes).
size_t Utf8Length(unsigned char b) {
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

// The length alone picks the case and continuation bytes are not checked, so s must hold at least
// one byte. E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
char32_t DecodeUtf8(std::string_view s) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  switch (s.size()) {
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
      return b(0);
  }
}

}  // namespace

ScreenBuffer::ScreenBuffer() : cells_(kColumns * kRows) {}

void ScreenBuffer::Clear() {
  for (Cell& c : cells_) c = Cell{};
  // The attribute, the transcript and the queued keys survive a clear.
  column_ = row_ = 1;
}

void ScreenBuffer::GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;  // as gotoxy: ignored
  column_ = column;
  row_ = row;
}

void ScreenBuffer::SetAttribute(uint8_t attribute) { attribute_ = attribute; }

void ScreenBuffer::NewLine() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // On the last row the screen scrolls: the top row's cells go, blank ones are appended, and the
  // cursor stays on that row.
  cells_.erase(cells_.begin(), cells_.begin() + kColumns);
  cells_.resize(kColumns * kRows);
}

void ScreenBuffer::PutGlyph(std::string glyph) {
  // The wrap waits for the next glyph: after the last column column_ is kColumns + 1, so a full
  // line followed by a line feed moves down one row, not two.
  if (column_ > kColumns) NewLine();
  cells_[(row_ - 1) * kColumns + (column_ - 1)] = Cell{std::move(glyph), attribute_};
  ++column_;
}

void ScreenBuffer::Print(std::string_view text) {
  transcript_.append(text);
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      NewLine();
      ++i;
    } else if (c == '\r') {
      column_ = 1;
      ++i;
    } else {
      // A sequence cut off by the end of the text is stored as the shorter piece that is there.
      size_t n = std::min(Utf8Length(static_cast<unsigned char>(c)), text.size() - i);
      PutGlyph(std::string(text.substr(i, n)));
      i += n;
    }
  }
}

Key ScreenBuffer::ReadKey() {
  // A blocking read does not wait out the remaining polls: the first delayed key is due at once.
  if (keys_.empty() && !delayed_.empty()) {
    keys_.push_back(delayed_.front().first);
    delayed_.pop_front();
  }
  // With both queues empty the caller gets Escape instead of hanging; this one is not counted in
  // keysTaken_.
  if (keys_.empty()) return Key{KeyCode::Escape, 0};
  Key k = keys_.front();
  keys_.pop_front();
  ++keysTaken_;
  return k;
}

bool ScreenBuffer::KeyWaiting() {
  if (!keys_.empty()) return true;
  if (delayed_.empty()) return false;
  // Only the front key counts down. With 2 polls, two calls answer false and the third hands the
  // key over.
  if (delayed_.front().second-- > 0) return false;
  keys_.push_back(delayed_.front().first);
  delayed_.pop_front();
  return true;
}

void ScreenBuffer::QueueKeys(const std::vector<Key>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void ScreenBuffer::QueueText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      keys_.push_back({KeyCode::Enter, 0});
    } else if (c == '\x1b') {
      keys_.push_back({KeyCode::Escape, 0});
    } else if (c == '\b') {
      keys_.push_back({KeyCode::Backspace, 0});
    } else {
      size_t n = std::min(Utf8Length(static_cast<unsigned char>(c)), text.size() - i);
      keys_.push_back(Key::Char(DecodeUtf8(text.substr(i, n))));
      i += n;
      continue;
    }
    ++i;
  }
}

void ScreenBuffer::QueueKeyAfterPolls(Key key, int polls) { delayed_.push_back({key, polls}); }

const ScreenBuffer::Cell& ScreenBuffer::At(int column, int row) const {
  // Static, because the caller receives a reference that must outlive the call.
  static const Cell kOutside{};
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return kOutside;
  return cells_[(row - 1) * kColumns + (column - 1)];
}

std::string ScreenBuffer::RowText(int row) const {
  std::string out;
  for (int c = 1; c <= kColumns; ++c) out += At(c, row).glyph;
  return out;
}

std::string ScreenBuffer::ScreenText() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += RowText(r) + "\n";
  return out;
}

// The caller passes the bytes read so far, and more tells whether others may still follow. An
// unfinished sequence gives an empty result while more is true; otherwise it is settled with what
// is there. The last field of a result is the number of bytes it uses up.
DecodedKey DecodeTerminalKey(const std::vector<int>& bytes, bool more) {
  if (bytes.empty()) return {};
  const int b = bytes[0];
  if (b == '\r' || b == '\n') return {true, {KeyCode::Enter, 0}, 1};
  if (b == 127 || b == 8) return {true, {KeyCode::Backspace, 0}, 1};
  if (b == 27) {
    if (bytes.size() == 1) return more ? DecodedKey{} : DecodedKey{true, {KeyCode::Escape, 0}, 1};
    // Only the escape byte is used; the byte after it is decoded as a key of its own.
    if (bytes[1] != '[' && bytes[1] != 'O') return {true, {KeyCode::Escape, 0}, 1};
    // CSI or SS3: parameters, then one final byte 0x40..0x7E.
    for (size_t i = 2; i < bytes.size(); ++i) {
      if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) {
        // Sequences with other final bytes are still swallowed whole, so their parameters do not
        // turn up as typed characters. ESC [ 3 ~ gives Other with 4 bytes used.
        KeyCode code = KeyCode::Other;
        switch (bytes[i]) {
          case 'A':
            code = KeyCode::Up;
            break;
          case 'B':
            code = KeyCode::Down;
            break;
          case 'C':
            code = KeyCode::Right;
            break;
          case 'D':
            code = KeyCode::Left;
            break;
        }
        return {true, {code, 0}, i + 1};
      }
    }
    if (more) return {};
    return {true, {KeyCode::Escape, 0}, 1};
  }
  const size_t n = Utf8Length(static_cast<unsigned char>(b));
  if (bytes.size() < n) {
    if (more) return {};
    return {true, {KeyCode::Other, 0}, bytes.size()};
  }
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(bytes[i]);
  if (n == 1 && b < 32) return {true, {KeyCode::Other, 0}, 1};
  return {true, Key::Char(DecodeUtf8(s)), n};
}

std::string AnsiAttribute(uint8_t attribute) {
  // PC colour order to ANSI colour numbers.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Bit 7 is dropped and bit 3 of the foreground becomes bold. 0x1E has foreground 14 and
  // background 1, which gives "0;1;33;44".
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  std::string out = "\x1b[0;";
  if (fg & 8) out += "1;";
  out += std::to_string(30 + kAnsi[fg & 7]) + ";" + std::to_string(40 + kAnsi[bg]) + "m";
  return out;
}

struct TerminalConsole::Saved {
  termios mode{};
};

namespace {

// The mode to restore when a signal ends the program while the terminal is
// raw; written before the handlers are installed, read only by them.
termios gRestoreMode{};
volatile sig_atomic_t gRestoreArmed = 0;

// Makes only async-signal-safe calls. The signal is raised again with its default action, so the
// parent process sees a death by signal rather than a normal exit.
void RestoreAndReraise(int sig) {
  if (gRestoreArmed) ::tcsetattr(STDIN_FILENO, TCSANOW, &gRestoreMode);
  static const char kReset[] = "\x1b[0m\n";
  ssize_t ignored = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void ArmRestore(const termios& mode) {
  gRestoreMode = mode;
  gRestoreArmed = 1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = RestoreAndReraise;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace

TerminalConsole::TerminalConsole() : saved_(std::make_unique<Saved>()) {
  // If standard input is no terminal, saved_ holds nothing to restore and the raw mode calls do
  // nothing.
  isTerminal_ = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_->mode) == 0;
  if (isTerminal_) ArmRestore(saved_->mode);
  EnterRawMode();
}

TerminalConsole::~TerminalConsole() {
  std::fputs("\x1b[0m", stdout);
  std::fflush(stdout);
  LeaveRawMode();
  // Disarmed only after the mode is restored, so a signal arriving before that still restores it.
  gRestoreArmed = 0;
}

void TerminalConsole::EnterRawMode() {
  if (!isTerminal_) return;
  termios raw = saved_->mode;
  // ISIG stays on: Ctrl+C still raises SIGINT and so reaches the restoring handler.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // Without ICRNL Enter arrives as '\r'; without IXON Ctrl+S and Ctrl+Q arrive as bytes instead of
  // stopping the output.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void TerminalConsole::LeaveRawMode() {
  if (isTerminal_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
}

// The keyboard stays raw while a started program runs (it reads no keys of
// ours): keys typed meanwhile wait for KeyWaiting, as in a DOS key buffer.
void TerminalConsole::Suspend() {
  std::fputs("\x1b[0m", stdout);
  std::fflush(stdout);
}

void TerminalConsole::Resume() {}

void TerminalConsole::Clear() {
  std::fputs("\x1b[0m\x1b[2J\x1b[H", stdout);
  std::fflush(stdout);
}

void TerminalConsole::GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  std::fprintf(stdout, "\x1b[%d;%dH", row, column);
  std::fflush(stdout);
}

void TerminalConsole::SetAttribute(uint8_t attribute) {
  std::fputs(AnsiAttribute(attribute).c_str(), stdout);
}

void TerminalConsole::Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Returns -1 for a timeout as well as for the end of input; only the latter sets endOfInput_,
// which is final. A negative timeout skips the poll and blocks in read.
int TerminalConsole::ReadByte(int timeoutMs) {
  if (!pending_.empty()) {
    int b = pending_.front();
    pending_.pop_front();
    return b;
  }
  if (endOfInput_) return -1;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (timeoutMs >= 0 && ::poll(&p, 1, timeoutMs) <= 0) return -1;
  unsigned char c;
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, &c, 1);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    endOfInput_ = true;
    return -1;
  }
  return c;
}

Key TerminalConsole::ReadKey() {
  std::vector<int> bytes;
  for (;;) {
    // The first byte may take forever, later ones 50 ms. A timeout passes more as false below,
    // which is how a lone Escape key is told from the start of an arrow key.
    int b = ReadByte(bytes.empty() ? -1 : 50);
    if (b >= 0) bytes.push_back(b);
    if (bytes.empty()) return Key{KeyCode::Escape, 0};  // end of input
    DecodedKey k = DecodeTerminalKey(bytes, b >= 0);
    if (k.complete) {
      for (size_t i = k.used; i < bytes.size(); ++i) pending_.push_back(bytes[i]);
      return k.key;
    }
  }
}

bool TerminalConsole::KeyWaiting() {
  if (!pending_.empty()) return true;
  if (endOfInput_) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  // End of input also makes poll report readiness, so only a byte really read counts as a key.
  int b = ReadByte(0);
  if (b < 0) return false;
  pending_.push_back(b);
  return true;
}

}  // namespace pixtra::platform
