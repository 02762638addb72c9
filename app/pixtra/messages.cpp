/*
 * Translates German source texts through gettext and builds messages with values in them.
 * InitMessages decides once, from the environment, whether to translate, and has to run before the
 * first lookup that should be translated. Tr takes texts as they stand in the source; TrMessage
 * takes finished messages that already contain their values, and recovers the pattern by matching
 * it against a table or piece by piece.
 */
#include "messages.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/program_directory.h"

namespace pixtra::cli {
namespace {

constexpr const char* kDomain = "pixtra";

// Set as the last step of InitMessages, so each early return there leaves the German texts in use.
bool gTranslate = false;

// Texts of the libraries and companions that carry a value; %s stands for any
// text. Matched whole, in this order.
const char* const kLibraryPatterns[] = {
    N_("OPTERR:  Unkown switch '%s'"),
    N_("VAF-Datei kann nicht geöffnet werden: %s"),
    N_("VAF-Datei kann nicht gelesen werden: %s"),
    N_("VAF-Datei fehlerhaft: Satz vom Typ %s"),
    N_("Optionendatei nicht lesbar: %s"),
    N_("Ausgabedatei kann nicht geschrieben werden: %s"),
    N_("Optionendatei kann nicht uebernommen werden: %s"),
    N_("Datei kann nicht angelegt werden: %s"),
    N_("Fehler beim Schreiben der Datei: %s"),
    N_("Fehler beim Erzeugen der Ausgabe: %s"),
    N_("Quelldatei %s nicht gefunden"),
    N_("Quelldatei %s kann nicht gelesen werden"),
    N_("Quelldatei %s ist zu groß"),
    N_("Zielverzeichnis %s existiert nicht"),
    N_("Zieldatei %s kann nicht angelegt werden"),
};

// An unset variable and an empty one count as the same.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The language list gettext would use, or nothing for the originals.
std::optional<std::string> ChosenLanguages() {
  std::string locale = Env("LC_ALL");
  if (locale.empty()) locale = Env("LC_MESSAGES");
  if (locale.empty()) locale = Env("LANG");
  // As gettext: LANGUAGE counts unless the locale is the plain C one.
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string languages = Env("LANGUAGE");
  if (languages.empty()) languages = locale;
  // Only the start of the list is tested: "de_DE:en" keeps the originals, "en:de" is translated.
  // The C test also covers "C.UTF-8".
  if (languages.rfind("de", 0) == 0 || languages.rfind("C", 0) == 0) return std::nullopt;
  return languages;
}

std::filesystem::path CatalogueDirectory() {
  const std::filesystem::path dir = platform::ProgramDirectory();
  std::error_code ec;
  // The build tree (bin/ beside share/), then the installed one (lib/pixtra).
  for (const std::filesystem::path& candidate :
       {dir / ".." / "share" / "locale", dir / ".." / ".." / "share" / "locale"}) {
    // With an error code passed in, a candidate that cannot be examined counts as absent instead
    // of throwing.
    if (std::filesystem::is_directory(candidate, ec)) return candidate.lexically_normal();
  }
  return {};
}

// Matches by backtracking: each %s first takes the empty text and grows until the rest fits. "%s:
// %s" on "a: b: c" gives "a" and "b: c". A failed try removes its value again.
bool Matches(const char* pattern, const char* text, std::vector<std::string>& values) {
  if (*pattern == '\0') return *text == '\0';
  if (pattern[0] == '%' && pattern[1] == 's') {
    for (const char* end = text;; ++end) {
      values.emplace_back(text, end);
      if (Matches(pattern + 2, end, values)) return true;
      values.pop_back();
      // Tested only after the match was tried here, so a final %s can take the whole rest and the
      // loop never steps past the terminator.
      if (*end == '\0') return false;
    }
  }
  return *pattern == *text && Matches(pattern + 1, text + 1, values);
}

}  // namespace

bool MatchPattern(const char* pattern, const std::string& text, std::vector<std::string>& values) {
  values.clear();
  return Matches(pattern, text.c_str(), values);
}

std::string FillPattern(const char* pattern, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (const char* p = pattern; *p; ++p) {
    // A %s without a value left is copied as it stands. Values are inserted as plain text, so a
    // percent sign in a file name does no harm, unlike in a printf format.
    if (p[0] == '%' && p[1] == 's' && next < values.size()) {
      out += values[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

namespace {

std::optional<std::string> Looked(const std::string& text) {
  const char* t = Tr(text.c_str());
  // gettext returns the very pointer it was given when it has no translation, so comparing
  // pointers tells a hit from a miss.
  if (t != text.c_str()) return std::string(t);
  for (const char* pattern : kLibraryPatterns) {
    std::vector<std::string> values;
    if (MatchPattern(pattern, text, values)) return FillPattern(Tr(pattern), values);
  }
  return std::nullopt;
}

}  // namespace

void InitMessages() {
  const std::optional<std::string> languages = ChosenLanguages();
  if (!languages) return;
  const std::filesystem::path dir = CatalogueDirectory();
  if (dir.empty()) return;
  // gettext reads LC_MESSAGES; a locale the system lacks would leave it at
  // "C", where the catalogue is never asked. Numbers keep the C locale, so
  // the files we write keep their decimal points.
  const char* messages = std::setlocale(LC_MESSAGES, "");
  if (!messages || std::string(messages) == "C" || std::string(messages) == "POSIX") {
    // With no usable locale the texts stay German.
    if (!std::setlocale(LC_MESSAGES, "C.UTF-8")) return;
  }
  ::setenv("LANGUAGE", languages->c_str(), 1);
  ::bindtextdomain(kDomain, dir.c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  gTranslate = true;
}

const char* Tr(const char* german) {
  // gettext answers an empty text with the header of the catalogue, so it must not be asked.
  if (!gTranslate || *german == '\0') return german;
  return ::dgettext(kDomain, german);
}

std::string Tr(const std::string& german) { return Tr(german.c_str()); }

std::string TrMessage(const std::string& german) {
  if (!gTranslate || german.empty()) return german;
  // The whole text goes first because some patterns contain ": " themselves and would be torn
  // apart by the split below.
  if (std::optional<std::string> whole = Looked(german)) return *whole;
  std::string out;
  size_t start = 0;
  while (start <= german.size()) {
    size_t end = german.find(": ", start);
    if (end == std::string::npos) end = german.size();
    const std::string part = german.substr(start, end - start);
    const std::optional<std::string> t = Looked(part);
    // A part without a translation stays as it is, such as a file name before the first colon.
    out += t ? *t : part;
    if (end == german.size()) break;
    out += ": ";
    start = end + 2;
  }
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call uses up args, so the writing call needs its own copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  // The extra byte is the terminator, which lands on the string's own. A negative size, meaning a
  // formatting error, gives an empty string.
  if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  return out;
}

}  // namespace pixtra::cli
