#include "editor/file_selector.h"

#include <algorithm>

namespace pixtra::editor {
namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// "X:\DIR\" for a directory given with or without drive and root.
std::string FullPath(const pc::Dos& dos, std::string dir) {
  char drive = dos.CurrentDrive();
  if (dir.size() >= 2 && dir[1] == ':') {
    drive = dir[0];
    dir.erase(0, 2);
  }
  if (dir.empty() || dir.front() != '\\') {
    const std::string here = dos.CurrentDirectory(drive);
    dir = "\\" + here + (here.empty() ? "" : "\\") + dir;
  }
  if (dir.back() != '\\') dir += '\\';
  return std::string{drive, ':'} + dir;
}

}  // namespace

FileList BuildFileList(const pc::Dos& dos, const std::string& directory, const std::string& mask,
                       const std::string& driveLetters) {
  FileList list;
  if (directory == "..\\") {
    list.directory.clear();
    for (char c : driveLetters)
      if (c != ' ') list.entries.push_back(std::string{c, ':', '\\'});
    return list;
  }
  list.directory = FullPath(dos, Upper(directory));
  auto search = [&](const std::string& pattern, uint8_t attributes, auto take) {
    pc::DirectorySearch s;
    pc::FindEntry e;
    uint16_t err = dos.FindFirst(pattern, attributes, s, e);
    while (err == pc::dos_error::kNone) {
      take(e);
      err = dos.FindNext(s, e);
    }
    if (err != pc::dos_error::kNoMoreFiles && err != pc::dos_error::kFileNotFound)
      list.valid = false;
  };
  std::vector<std::string> files, dirs;
  search(list.directory + Upper(mask), pc::dos_attribute::kArchive, [&](const pc::FindEntry& e) {
    if (!(e.attributes & (pc::dos_attribute::kDirectory | pc::dos_attribute::kVolume)))
      files.push_back(e.name);
  });
  search(list.directory + "*.*", pc::dos_attribute::kDirectory, [&](const pc::FindEntry& e) {
    if ((e.attributes & pc::dos_attribute::kDirectory) && e.name != "." && e.name != "..")
      dirs.push_back(e.name + "\\");
  });
  dirs.push_back("..\\");
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  list.entries = std::move(files);
  list.entries.insert(list.entries.end(), dirs.begin(), dirs.end());
  return list;
}

}  // namespace pixtra::editor
