/*
 * Turns VectorizeSettings into the sixteen-line options text and reads such text back. The writer
 * formats every line through one printf-style helper and puts the whole text into the file at
 * once. The reader first splits the stream into lines, then looks up each key in them, so the
 * order of different keys in the file does not matter. Both directions spell the keys out
 * separately, so a renamed key must change in FormatOptionsFile and in ReadOptionsStream. Settings
 * whose key is absent keep the value they had before the lookup.
 */
#include "app/options_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/safe_file.h"

namespace pixtra::shell {

namespace {

constexpr size_t kLineLimit = 99;  // longer lines are read in pieces
// Longer than every key looked up here, so the comparison reaches the terminating zero and only
// whole words match: "CONIC" does not match "CONICON".
constexpr size_t kKeyCompare = 40;
// Lookup uses just the first two words, the key and its value; whatever follows them on the line
// has no effect.
constexpr size_t kMaxWords = 4;

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
  // Sized to the text: "%3lf" of a huge value runs to hundreds of digits.
  va_list ap;
  va_start(ap, format);
  va_list again;
  // The first vsnprintf uses up ap, so the second pass needs its own copy, taken before that call.
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  // The count includes the terminating zero, which lands on the string's own terminator. A
  // negative n from the measuring pass gives an empty string.
  std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  return out;
}

const char* YesNo(int16_t flag) { return flag ? "YES" : "NO"; }

// Lines of at most 99 characters; the rest of a longer line is a line of its own.
std::vector<std::string> ReadLines(std::FILE* f) {
  std::vector<std::string> lines;
  // fgets keeps one byte for the terminator, so a line of 120 characters arrives as pieces of 99
  // and 21, and the second piece is searched for a key like any other line.
  char buf[kLineLimit + 1];
  while (std::fgets(buf, sizeof buf, f)) lines.emplace_back(buf);
  return lines;
}

// Up to four words separated by blanks or tabs; CR or LF ends the line.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < kMaxWords) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Stopping here, after the blanks, means that a word is never empty and that trailing blanks
    // add none: "CONICON   YES" followed by a line feed gives exactly "CONICON" and "YES".
    if (i >= line.size() || line[i] == '\r' || line[i] == '\n') break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
           line[i] != '\n') {
      ++i;
    }
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The value of the first line whose first word is the key.
std::optional<std::string> Lookup(const std::vector<std::string>& lines, const char* key) {
  for (const std::string& line : lines) {
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    if (std::strncmp(words[0].c_str(), key, kKeyCompare) == 0) {
      // A key without a value yields an empty string, not nullopt: the flag then reads as off and
      // a number as 0, whereas a missing key leaves the field alone.
      return words.size() > 1 ? words[1] : std::string();
    }
  }
  return std::nullopt;
}

int16_t IntegerValue(const std::string& text) {
  // As atoi, but without undefined behaviour on overflow; kept to 16 bits.
  long v = std::strtol(text.c_str(), nullptr, 10);
  // Only the low 16 bits remain, so 70000 becomes 4464. Text without leading digits gives 0.
  return static_cast<int16_t>(v);
}

}  // namespace

std::string FormatOptionsFile(const VectorizeSettings& s) {
  std::string out;
  out += Line("CONICON   %s\n", YesNo(s.curveRecognition));
  out += Line("CONICBUILD   %s\n", YesNo(s.curveBuilding));
  out += Line("SMOOTHANGLE  %d\n", s.lineSmoothing ? 1 : 0);
  out += Line("OPT_LONGSSSLONG %s\n", YesNo(s.longShortLong));
  out += Line("OPT_BIGSMALLBIG %s\n", YesNo(s.bigSmallBig));
  out += Line("OPT_RULE7SMOOTH %s\n", YesNo(s.rule7Smoothing));
  out += Line("OPT_PULLONLINE %s\n", YesNo(s.pullOntoLine));
  out += Line("OPT_ONLYBEZIERS %s\n", YesNo(s.onlyBeziers));
  out += Line("OPT_DTP_VEK %s\n", YesNo(s.dtpVectorisation));
  out += Line("OPT_CRITICAL %s\n", YesNo(s.critical));
  out += Line("CONICANGLE %d\n", s.maxLineAngle);
  out += Line("LAMBDACORRECT %d\n", s.angleShortening);
  out += Line("LENFACTOR %d\n", s.lengthShortening);
  // The 3 is a minimum width, not a precision; six decimals are printed, so 4.3 is written as
  // "4.300000".
  out += Line("LAMBDAANGLE %3lf\n", s.vParameter);
  out += Line("OPT_BEZIERGENAUIGKEIT %3lf\n", s.bezierAccuracy);
  out += Line("OPT_LINIENBEDINGUNG %3lf\n", s.lineCondition);
  return out;
}

ShellResult WriteOptionsFile(const VectorizeSettings& settings, const std::filesystem::path& path) {
  const ShellResult failed{false, "Optionendatei fuer Vektorisierung nicht beschreibar",
                           "Write - Error"};
  // A fixed name ("trace.opt"): never written through a link.
  std::string reason;
  std::FILE* f = platform::OpenWorkFile(path, "w", reason);
  if (!f) return failed;
  const std::string text = FormatOptionsFile(settings);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands before "&& ok" so that the file is closed even after a short write. Its result
  // counts because buffered text may reach the disk only at this point.
  ok = std::fclose(f) == 0 && ok;
  return ok ? ShellResult{} : failed;
}

void ReadOptionsFile(VectorizeSettings& s, const std::filesystem::path& path) {
  // These values must be set before the file is read, since a key found there overrides them. The
  // seven settings not listed, such as longShortLong and bezierAccuracy, keep the caller's values
  // when the file lacks them.
  s.curveRecognition = 1;
  s.curveBuilding = 0;
  s.lineSmoothing = 1;
  s.maxLineAngle = 40;
  s.angleShortening = 46;
  s.lengthShortening = 25;
  s.vParameter = 4.3;
  s.dtpVectorisation = 0;
  s.critical = 1;

  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return;
  ReadOptionsStream(s, f);
  std::fclose(f);
}

// Reads from the stream's current position to its end and leaves closing to the caller.
void ReadOptionsStream(VectorizeSettings& s, std::FILE* file) {
  const std::vector<std::string> lines = ReadLines(file);

  struct FlagKey {
    const char* key;
    int16_t VectorizeSettings::*field;
  };
  static constexpr FlagKey kFlags[] = {
      {"CONICON", &VectorizeSettings::curveRecognition},
      {"CONICBUILD", &VectorizeSettings::curveBuilding},
      {"OPT_LONGSSSLONG", &VectorizeSettings::longShortLong},
      {"OPT_BIGSMALLBIG", &VectorizeSettings::bigSmallBig},
      {"OPT_RULE7SMOOTH", &VectorizeSettings::rule7Smoothing},
      {"OPT_PULLONLINE", &VectorizeSettings::pullOntoLine},
      {"OPT_ONLYBEZIERS", &VectorizeSettings::onlyBeziers},
      {"OPT_DTP_VEK", &VectorizeSettings::dtpVectorisation},
      {"OPT_CRITICAL", &VectorizeSettings::critical},
  };
  for (const FlagKey& k : kFlags) {
    // Any value other than "YES", including "yes" or an empty one, switches the flag off.
    if (auto v = Lookup(lines, k.key)) s.*k.field = *v == "YES" ? 1 : 0;
  }
  if (auto v = Lookup(lines, "SMOOTHANGLE")) s.lineSmoothing = IntegerValue(*v) > 0 ? 1 : 0;

  // Reuses FlagKey because these fields are int16_t too; only the conversion of the value differs.
  static constexpr FlagKey kIntegers[] = {
      {"CONICANGLE", &VectorizeSettings::maxLineAngle},
      {"LAMBDACORRECT", &VectorizeSettings::angleShortening},
      {"LENFACTOR", &VectorizeSettings::lengthShortening},
  };
  for (const FlagKey& k : kIntegers) {
    if (auto v = Lookup(lines, k.key)) s.*k.field = IntegerValue(*v);
  }

  struct RealKey {
    const char* key;
    double VectorizeSettings::*field;
  };
  static constexpr RealKey kReals[] = {
      {"LAMBDAANGLE", &VectorizeSettings::vParameter},
      {"OPT_BEZIERGENAUIGKEIT", &VectorizeSettings::bezierAccuracy},
      {"OPT_LINIENBEDINGUNG", &VectorizeSettings::lineCondition},
  };
  for (const RealKey& k : kReals) {
    if (auto v = Lookup(lines, k.key)) s.*k.field = std::strtod(v->c_str(), nullptr);
  }
}

}  // namespace pixtra::shell
