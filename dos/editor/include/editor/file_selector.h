#pragma once
// The file selector: the list of a directory's files that fit a mask, then
// its subdirectories with "..\", or the list of drives; the grid of 8 rows
// and 4 columns that shows it, moved by keys and by the pointer used as a
// cursor pad; the format boxes and the name entry's rule.

#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/mouse.h"
#include "pc/pc.h"

namespace pixtra::editor {

struct FileList {
  bool valid = true;      // false: the directory could not be read
  std::string directory;  // the full path listed, ending with "\" (empty for drives,
                          // and when the path names no drive that is there)
  std::vector<std::string> entries;
};

// Lists `directory` (any case; relative to the current directory of its
// drive) with `mask`: the matching files sorted by name, then the
// subdirectories with "\" appended and "..\", sorted. The directory "..\"
// stands for the drive list: "A:\" and so on for each letter that
// `driveLetters` holds (blanks where a drive is missing).
FileList BuildFileList(const pc::Dos& dos, const std::string& directory, const std::string& mask,
                       const std::string& driveLetters);

// The selector's grid: `current` is the index of the current entry, `top`
// the first list row shown (entries 4 * top .. 4 * top + 31).
inline constexpr int kGridRows = 8, kGridColumns = 4;
struct GridPosition {
  int current = 0;
  int top = 0;
  friend bool operator==(const GridPosition&, const GridPosition&) = default;
};
enum class GridMove { Home, Up, Down, Left, Right, PageUp, PageDown, End };
// Where `move` takes the grid over a list of `count` entries (count > 0).
GridPosition MoveInGrid(GridPosition position, int count, GridMove move);
// The grid at the next entry after the current one (wrapping round) that
// starts with `letter` and is no directory or drive; unchanged when there
// is none.
GridPosition MoveToLetter(GridPosition position, const std::vector<std::string>& entries,
                          char letter);

class Editor;
// The selector over `directory` (empty: the current directory of the
// current drive) with `mask`: the chosen file name without directory, or
// empty for Esc, a right click or a directory that cannot be listed.
// `directory` follows the user: it is the last directory listed, with its
// full path ending in "\".
std::string SelectFile(Editor& editor, std::string& directory, const std::string& mask);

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

// The entries of the format tables (editor/formats.h): 0 the load formats
// (1..8), 1 the save formats (1..15, 19, 20). Empty where an index has no
// entry.
std::string_view FormatEntry(int table, int index);
std::string_view FormatExtension(int table, int index);

// The two-column format box: the chosen index, 0 for a right click.
int ChooseFormat(GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs, int table,
                 std::string_view title);
// The one-column box of the vector formats: 11..20, 0 for a right click.
int ChooseVectorFormat(GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs,
                       std::string_view title);

}  // namespace pixtra::editor
