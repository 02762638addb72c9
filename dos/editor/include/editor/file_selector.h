#pragma once
// The file selector's list: the files of a directory that fit a mask, then
// its subdirectories with "..\", or the list of drives.

#include <string>
#include <vector>

#include "pc/pc.h"

namespace pixtra::editor {

struct FileList {
  bool valid = true;      // false: the directory could not be read
  std::string directory;  // the full path listed, ending with "\" (empty for drives)
  std::vector<std::string> entries;
};

// Lists `directory` (any case; relative to the current directory of its
// drive) with `mask`: the matching files sorted by name, then the
// subdirectories with "\" appended and "..\", sorted. The directory "..\"
// stands for the drive list: "A:\" and so on for each letter that
// `driveLetters` holds (blanks where a drive is missing).
FileList BuildFileList(const pc::Dos& dos, const std::string& directory, const std::string& mask,
                       const std::string& driveLetters);

}  // namespace pixtra::editor
