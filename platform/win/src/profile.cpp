/*
 * Reads and writes INI-style settings files while keeping comments, blank lines and order. Parse
 * splits the text into a preamble and sections of lines, storing beside each line its key, which
 * is empty for lines that set nothing. Get and Set search those keys without regard to case, and
 * Text joins the lines again. The GetPrivateProfile functions and WritePrivateProfileString load
 * the file anew on each call, so nothing is cached between them.
 */
#include "platform/win/profile.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace pixtra::win {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// "[name]" gives the name; anything else nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // "[ Main ] ; note" gives "Main". Text behind the bracket is not kept, so Text writes the header
  // back as "[Main]".
  return Trim(t.substr(1, close - 1));
}

std::string KeyOf(std::string_view line) {
  std::string_view t = Trim(line);
  // An empty result marks blank lines, comments and lines without a key; Get and Set pass over
  // them.
  if (t.empty() || t.front() == ';' || t.front() == '#') return {};
  size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq == 0) return {};
  return std::string(Trim(t.substr(0, eq)));
}

std::string_view ValueOf(std::string_view line) {
  // Called for lines with a key, so there is an equals sign. Only the first one splits: "a = b=c"
  // has the value "b=c".
  size_t eq = line.find('=');
  return Trim(line.substr(eq + 1));
}

}  // namespace

ProfileFile ProfileFile::Parse(std::string_view text) {
  ProfileFile profile;
  std::vector<Line>* lines = &profile.preamble_;
  // A final newline adds no empty line, so "a=1" and "a=1" with a newline parse alike, and Text
  // ends both with one.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Every trailing CR goes: a line keeps the text it is written back with.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto name = SectionName(line)) {
      profile.sections_.push_back(Section{std::string(*name), {}});
      // Adding a section may move the others in memory, so the pointer is taken afresh from the
      // new last one.
      lines = &profile.sections_.back().lines;
      continue;
    }
    lines->push_back(Line{std::string(line), KeyOf(line)});
  }
  return profile;
}

ProfileFile ProfileFile::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty profile, which makes the lookups return their
  // fallbacks.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

ProfileFile::Section* ProfileFile::Find(std::string_view section) {
  for (Section& s : sections_) {
    // The first match wins, so keys under a repeated header further down are not found.
    if (SameName(s.name, section)) return &s;
  }
  return nullptr;
}

const ProfileFile::Section* ProfileFile::Find(std::string_view section) const {
  // The cast only shares the search; the other Find changes nothing.
  return const_cast<ProfileFile*>(this)->Find(section);
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (!s) return std::nullopt;
  for (const Line& line : s->lines) {
    if (!line.key.empty() && SameName(line.key, key)) return std::string(ValueOf(line.text));
  }
  return std::nullopt;
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  Section* s = Find(section);
  if (!s) {
    sections_.push_back(Section{std::string(section), {}});
    s = &sections_.back();
  }
  for (Line& line : s->lines) {
    if (!line.key.empty() && SameName(line.key, key)) {
      // The whole line is replaced, including any spaces around the equals sign and the old
      // spelling of the key.
      line.text = text;
      return;
    }
  }
  // New keys go behind the last key, before the blank lines that part sections.
  size_t at = s->lines.size();
  while (at > 0 && Trim(s->lines[at - 1].text).empty()) --at;
  // With the lines "a=1", "", "" the walk goes from 3 down to 1, and the new key lands at index 1
  // with both blank lines after it. A comment line also stops the walk.
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), Line{text, std::string(key)});
}

std::string ProfileFile::Text() const {
  std::string out;
  for (const Line& line : preamble_) out += line.text + "\n";
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\n";
    for (const Line& line : s.lines) out += line.text + "\n";
  }
  return out;
}

bool ProfileFile::Save(const std::filesystem::path& path) const {
  std::filesystem::path temp = path;
  // The temporary file sits beside the target, so the rename stays within one file system and
  // replaces the old file in one step. Readers see the old text or the new, not half of either.
  // The process id keeps two programs from sharing a temporary file.
  temp += ".new" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << Text();
    // Flushing brings out write errors such as a full disk now, while the old file is still
    // untouched.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<int> ProfileInt(std::string_view value) {
  value = Trim(value);
  // from_chars accepts a minus but no plus, so the plus is removed first.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  int result = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), result);
  // Leading digits are enough: "12abc" gives 12 and "0x10" gives 0. Text without a number, or one
  // too large for int, gives nothing.
  if (ec != std::errc() || end == value.data()) return std::nullopt;
  return result;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view fallback, const std::filesystem::path& file) {
  auto value = ProfileFile::Load(file).Get(section, key);
  // The fallback stands in for a missing key only; "key=" returns an empty string.
  return value ? *value : std::string(fallback);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int fallback,
                         const std::filesystem::path& file) {
  auto value = ProfileFile::Load(file).Get(section, key);
  if (!value) return fallback;
  return ProfileInt(*value).value_or(fallback);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
  ProfileFile profile = ProfileFile::Load(file);
  profile.Set(section, key, value);
  return profile.Save(file);
}

}  // namespace pixtra::win
