#pragma once
// Profile files: the INI files of the Windows programs, read and written as
// GetPrivateProfileString and WritePrivateProfileString do. Sections and keys
// are found without regard to letter case; comments, blank lines and every
// section and key the program does not know are kept as they stand.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixtra::win {

class ProfileFile {
 public:
  // Any text parses: a line that is neither "[section]" nor "key=value" is
  // kept as it stands and otherwise ignored.
  static ProfileFile Parse(std::string_view text);
  // The file's contents; a missing or unreadable file gives an empty profile.
  static ProfileFile Load(const std::filesystem::path& path);

  // The value behind "key=", blanks around it removed; nothing when absent.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Replaces the key's value in place, or appends the key (and the section).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  std::string Text() const;
  // Writes the whole text beside the target and renames it over the old file,
  // so a failed write never leaves half a profile. False on any failure.
  bool Save(const std::filesystem::path& path) const;

 private:
  struct Line {
    std::string text;
    std::string key;  // empty for lines that are no key
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  Section* Find(std::string_view section);
  const Section* Find(std::string_view section) const;

  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

// The key's value, or `fallback` when the file, the section or the key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view fallback, const std::filesystem::path& file);
// The leading decimal number of the value (a sign allowed), or `fallback`
// when the value is missing or does not start with a number.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int fallback,
                         const std::filesystem::path& file);
// Reads the file, sets one key and writes the file back. False when it could not be written.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

// The leading number of an INI value as GetPrivateProfileInt reads it.
std::optional<int> ProfileInt(std::string_view value);

}  // namespace pixtra::win
