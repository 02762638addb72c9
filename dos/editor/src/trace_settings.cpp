/*
 * Keeps the tracing options in a text file of key and value lines and lets the user edit them on a
 * text screen. Reading starts from default options and overlays each line that parses; writing
 * formats the options and puts the file in place through a replacement file. The screen works
 * directly on the caller's options and reports separately whether to start tracing and whether
 * editing was switched on. File and screen share the number parsers and apply the same upper
 * limits, which are written out in both places.
 */
#include "editor/trace_settings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/safe_file.h"

namespace pixtra::editor {
namespace {

// Lines longer than this are cut, as the reader's line buffer holds no more.
constexpr size_t kMostLineLength = 80;

// Strips blanks only; a tab stays part of the text.
std::string_view DropLeadingBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Position (1-based) of `value` in `table`, 0 when absent or empty.
size_t PositionIn(std::string_view value, std::string_view table) {
  // An empty value needs its own test, since find would report it at position 0 and it would pass
  // for the first entry.
  if (value.empty()) return 0;
  const size_t at = table.find(value);
  return at == std::string_view::npos ? 0 : at + 1;
}

// The whole text as a 16-bit integer, else false.
bool ToInteger(std::string_view text, int& out) {
  // On failure out keeps its value, so callers can leave an option as it is or preset a fallback.
  if (text.empty()) return false;
  const std::string s(text);
  char* end = nullptr;
  // strtol signals overflow through errno and does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The end check refuses trailing characters, as in 12X. A leading plus or blank, which strtol
  // would accept, is refused too.
  if (errno != 0 || end != s.c_str() + s.size() || v < std::numeric_limits<int16_t>::min() ||
      v > std::numeric_limits<int16_t>::max() || s.front() == '+' || s.front() == ' ')
    return false;
  out = static_cast<int>(v);
  return true;
}

// The whole text as a finite real, else false.
bool ToReal(std::string_view text, double& out) {
  if (text.empty()) return false;
  const std::string s(text);
  // Limits the text to plain decimal notation, because strtod would also take hexadecimal, INF and
  // NAN. Only a capital E passes, which suits ApplyLine since it capitalises the line first.
  if (s.find_first_not_of("0123456789.-+E") != std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Splits the line into key and value at blanks and ignores whatever follows the value. Unknown
// keys and unusable values change nothing, so the option keeps what it had.
void ApplyLine(std::string_view line, TraceOptions& o) {
  std::string upper(DropLeadingBlanks(line));
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  // The views for key and value point into upper, which must stay alive and unchanged for the rest
  // of the function.
  std::string_view rest = upper;
  const size_t blank = rest.find(' ');
  const std::string_view key = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank);
  rest = DropLeadingBlanks(rest);
  const std::string_view value = rest.substr(0, rest.find(' '));

  auto flag = [&](bool& f) {
    // NO is found at position 1 and YES at 5. A leading part such as Y also lands on 5, while a
    // match inside a word, such as ES at 6, is ignored.
    const size_t at = PositionIn(value, "NO  YES ");
    if (at == 1) f = false;
    if (at == 5) f = true;
  };
  auto integer = [&](int& v, int most) {
    int got = 0;
    // Numbers outside the range are pulled to its edge instead of refused: CONICANGLE 70 gives 50
    // and -5 gives 0.
    if (ToInteger(value, got)) v = std::clamp(got, 0, most);
  };
  if (key == "CONICON") {
    flag(o.conicOn);
  } else if (key == "CONICBUILD") {
    flag(o.conicBuild);
  } else if (key == "SMOOTHANGLE") {
    // The table puts 0 at position 1 and 1 at position 3; other positions leave the option alone.
    const size_t at = PositionIn(value, "0 1 ");
    if (at == 1) o.smoothAngle = 0;
    if (at == 3) o.smoothAngle = 1;
  } else if (key == "CONICANGLE") {
    integer(o.conicAngle, 50);
  } else if (key == "LENFACTOR") {
    integer(o.lenFactor, 50);
  } else if (key == "LAMBDACORRECT") {
    integer(o.lambdaCorrect, 360);
  } else if (key == "LAMBDAANGLE") {
    double got = 0;
    if (ToReal(value, got)) o.lambdaAngle = std::clamp(got, 0.0, 10.0);
  }
}

std::string Format(const char* pattern, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

std::string FormatInt(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d", v);
  return buf;
}

}  // namespace

// Applies the lines in order, so a repeated key takes its last usable value. Options the text does
// not name keep what the caller passed in.
void ApplyTraceOptions(std::string_view text, TraceOptions& options) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The carriage return goes before the length cut, so it does not count towards the 80
    // characters.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMostLineLength) line = line.substr(0, kMostLineLength);
    if (!line.empty()) ApplyLine(line, options);
  }
}

// An unresolved path, a missing file or a failed open all end in the default options, with no
// error reported to the caller.
TraceOptions ReadTraceOptions(const pc::Dos& dos) {
  TraceOptions options;
  const pc::Dos::Resolved where = dos.Resolve(kTraceOptionsFile);
  if (where.error != pc::dos_error::kNone) return options;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(where.host, ec)) return options;
  std::ifstream in(where.host, std::ios::binary);
  if (!in) return options;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ApplyTraceOptions(text, options);
  return options;
}

// Produces lines that ApplyTraceOptions can read back. LAMBDAANGLE is rounded to two decimals on
// the way.
std::string FormatTraceOptions(const TraceOptions& o) {
  auto line = [](std::string_view key, const std::string& value) {
    std::string s(key);
    // The longest key has 13 characters, so padding to 15 leaves at least the one blank that
    // ApplyLine needs between key and value.
    s.resize(15, ' ');
    return s + value + "\r\n";
  };
  return line("CONICON", o.conicOn ? "YES" : "NO") +
         line("CONICBUILD", o.conicBuild ? "YES" : "NO") +
         line("SMOOTHANGLE", std::to_string(o.smoothAngle)) +
         line("CONICANGLE", std::to_string(o.conicAngle)) +
         line("LAMBDACORRECT", std::to_string(o.lambdaCorrect)) +
         line("LENFACTOR", std::to_string(o.lenFactor)) +
         line("LAMBDAANGLE", Format("%5.2f", o.lambdaAngle));
}

// Returns false with a message for the user if the path, the open, the write or the commit fails.
bool WriteTraceOptions(const pc::Dos& dos, const TraceOptions& options, std::string& message) {
  const pc::Dos::Resolved where = dos.Resolve(kTraceOptionsFile);
  if (where.error != pc::dos_error::kNone) {
    message = "Pfad nicht gefunden";
    return false;
  }
  platform::ReplacementFile out;
  if (!out.Open(where.host) || out.File() == nullptr) {
    message = out.message();
    return false;
  }
  const std::string text = FormatTraceOptions(options);
  // Commit runs only after every byte was accepted, so a short write never replaces the existing
  // file.
  if (std::fwrite(text.data(), 1, text.size(), out.File()) != text.size() || !out.Commit()) {
    message = out.message();
    out.Discard();
    return false;
  }
  return true;
}

// Returns true only when Start was clicked. Edits go straight into o, so leaving by Abbruch or the
// right button does not undo them.
bool TraceSettingsScreen(GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs,
                         TraceOptions& o, bool& changed) {
  static constexpr const char* kFlagLabels[] = {
      "Kurvenerkennung   :   ", "Kurvenerzeugung   :   ", "Linien glätten    :   "};
  static constexpr const char* kIntegerLabels[] = {
      "Max. Linienwinkel :   ", "Winkelverkürzung  :   ", "Längenverkürzung  :   "};
  // The same order as kIntegerLabels and integers; the limits must match those in ApplyLine, or a
  // value set here would change when read back.
  static constexpr int kIntegerMost[] = {50, 360, 50};
  bool* const flagBools[] = {&o.conicOn, &o.conicBuild};
  int* const integers[] = {&o.conicAngle, &o.lambdaCorrect, &o.lenFactor};
  // The third switch is an int rather than a bool, so it has no entry in flagBools and is handled
  // apart here and in the click code.
  auto flagOn = [&](int k) { return k < 2 ? *flagBools[k] : o.smoothAngle == 1; };
  auto onOff = [](bool on) { return std::string(on ? "EIN" : "AUS"); };
  auto realText = [&] { return Format("%4.1f", o.lambdaAngle); };

  // The caller's text mode is kept for the way out, since the screen switches modes while drawing.
  const int savedMode = driver.TextMode();
  driver.SetTextMode(3);
  mouse.Hide();
  mouse.SetCoordinateDisplay(false);
  mouse.SetPosition(314, 258);
  dialogs.Box(17, 11, 46, 26);
  driver.Text(27, 14, "Einstellungen :");
  for (int k = 0; k < 3; ++k) {
    driver.Text(27, 16 + 2 * k, std::string(kFlagLabels[k]) + onOff(flagOn(k)));
    driver.Text(27, 22 + 2 * k, std::string(kIntegerLabels[k]) + FormatInt(*integers[k]));
  }
  driver.Text(27, 28, "V-Parameter       :  " + realText());
  driver.Text(21, 31, "┌─────────┐  ┌─────────┐  ┌─────────┐");
  driver.Text(21, 32, "│ Ändern  │  │  Start  │  │ Abbruch │");
  driver.Text(21, 33, "└─────────┘  └─────────┘  └─────────┘");
  mouse.Show();

  // Draws in one of the text modes with the pointer hidden.
  auto draw = [&](int mode, int column, int row, const std::string& text) {
    mouse.Hide();
    driver.SetTextMode(mode);
    driver.Text(column, row, text);
    driver.SetTextMode(3);
    mouse.Show();
  };

  bool editing = false;
  bool start = false;
  for (;;) {
    const Click c = dialogs.WaitClick();
    if (c.button == 2) break;
    if (c.button != 1) continue;
    if (c.y >= 251 && c.y <= 265) {
      // Ändern toggles editing. Any click on it sets changed, even if no value is altered
      // afterwards.
      if (c.x >= 171 && c.x <= 249) {
        editing = !editing;
        draw(editing ? 0 : 3, 22, 32, " Ändern  ");
        mouse.SetCursor(editing ? kMoveCursor : kArrowCursor);
        changed = true;
        continue;
      }
      // Start and Abbruch respond only while editing is off, so the user must leave the edit state
      // first; the right button always ends the screen.
      if (!editing && c.x >= 275 && c.x <= 353) {
        draw(0, 35, 32, "  Start  ");
        start = true;
        break;
      }
      if (!editing && c.x >= 379 && c.x <= 457) break;
      continue;
    }
    if (!editing || c.y < 128 || c.y > 231 || c.x < 152 || c.x > 471) continue;
    const int r = c.y - 128;
    if (r % 16 > 7) continue;
    const int line = r / 16;
    if (line < 3) {
      if (line < 2)
        *flagBools[line] = !*flagBools[line];
      else
        o.smoothAngle = o.smoothAngle == 1 ? 0 : 1;
      draw(3, 49, 16 + 2 * line, onOff(flagOn(line)));
    } else if (line < 6) {
      const int k = line - 3;
      std::string text = std::to_string(*integers[k]);
      mouse.Hide();
      driver.Text(49, 22 + 2 * k, "   ");
      mouse.Show();
      dialogs.InputField(FieldKind::Integer, 49, 22 + 2 * k, text);
      int v = 0;
      // Input that is no integer counts as 0, unlike in the file, where it leaves the option
      // alone.
      if (!ToInteger(text, v)) v = 0;
      *integers[k] = std::clamp(v, 0, kIntegerMost[k]);
      draw(3, 49, 22 + 2 * k, FormatInt(*integers[k]) + "  ");
    } else if (line == 6) {
      std::string text = realText();
      // The width in the format can leave a leading blank, which ToReal would refuse, turning an
      // untouched value into 0.
      text.erase(0, text.find_first_not_of(' '));
      mouse.Hide();
      driver.Text(48, 28, "    ");
      mouse.Show();
      dialogs.InputField(FieldKind::Real, 48, 28, text);
      double v = 0;
      if (!ToReal(text, v)) v = 0;
      o.lambdaAngle = std::clamp(v, 0.0, 10.0);
      draw(3, 48, 28, realText() + "   ");
    }
  }
  // The right button can end the loop during editing, when the move cursor is still set.
  mouse.SetCursor(kArrowCursor);
  driver.SetTextMode(savedMode);
  return start;
}

}  // namespace pixtra::editor
