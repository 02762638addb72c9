#pragma once
// The file selector's list: the files of a directory that fit a mask, then
// its subdirectories with "..\", or the list of drives.

#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/mouse.h"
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

// A typed file name split into directory (ending with "\" or ":", may be
// empty), name and extension (without the dot).
struct SplitName {
  std::string directory, name, extension;
};
SplitName SplitFileName(const std::string& typed);
// The name entry's rule: the typed name gets the format's extension (a
// typed one is replaced); a typed directory becomes `currentDirectory`. The
// result is the current directory followed by the name, or empty when only a
// directory was typed (the file selector then asks).
std::string ComposeFileName(const std::string& typed, std::string_view extension,
                            std::string& currentDirectory);

// The format tables: 0 the load formats (1..8), 1 the save formats (1..15,
// 19, 20). Empty where an index has no entry.
std::string_view FormatEntry(int table, int index);
std::string_view FormatExtension(int table, int index);

// The two-column format box: the chosen index, 0 for a right click.
int ChooseFormat(GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs, int table,
                 std::string_view title);
// The one-column box of the vector formats: 11..20, 0 for a right click.
int ChooseVectorFormat(GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs,
                       std::string_view title);

}  // namespace pixtra::editor
