/*
 * Lists a directory for selection, builds file names from typed text, and lets the user pick a
 * file format by mouse. A directory is completed to a full path with drive and trailing backslash
 * before DOS is searched. The two format menus draw their frames from the same static tables that
 * supply the entry texts and extensions, and they share one click loop that maps the pointer back
 * to a table number. That number, or 0 after a right click, is what the menus return and what the
 * lookup functions accept.
 */
#include "editor/file_selector.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "pc/font.h"

namespace pixtra::editor {
namespace {

// Folds ASCII letters alone, so bytes of umlauts and other characters pass through unchanged.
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
  // A path without a root is relative to the current directory of its own drive: with PIX current
  // on D, "D:SUB" becomes "D:\PIX\SUB\" here. In the root, here is empty and no second backslash
  // is inserted.
  if (dir.empty() || dir.front() != '\\') {
    const std::string here = dos.CurrentDirectory(drive);
    dir = "\\" + here + (here.empty() ? "" : "\\") + dir;
  }
  if (dir.back() != '\\') dir += '\\';
  return std::string{drive, ':'} + dir;
}

}  // namespace

// The exact name "..\" asks for the drive list and is tested before any path is completed.
// Otherwise matching files come first and subdirectories after them, the two groups sorted
// separately. A DOS error other than the two that mean "nothing more" clears valid, but entries
// found up to then stay in the list.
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
  // Directories get their own search with *.*, so a mask such as *.PCX does not hide them. DOS
  // also reports plain files here, hence the attribute test.
  search(list.directory + "*.*", pc::dos_attribute::kDirectory, [&](const pc::FindEntry& e) {
    if ((e.attributes & pc::dos_attribute::kDirectory) && e.name != "." && e.name != "..")
      dirs.push_back(e.name + "\\");
  });
  // The search above drops the ".." entry, so it is added by hand; this way the root offers it
  // too, as the step to the drive list.
  dirs.push_back("..\\");
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  list.entries = std::move(files);
  list.entries.insert(list.entries.end(), dirs.begin(), dirs.end());
  return list;
}

namespace {

// index is the menu number. It is stored because the numbering may have gaps, so the position in
// the table cannot replace it.
struct FormatRow {
  int index;
  std::string_view entry, extension;
};

constexpr FormatRow kLoad[] = {
    {1, "GEM PAINT      (*.IMG)", "IMG"}, {2, "PAINTBRUSH     (*.PCX)", "PCX"},
    {3, "ALDUS TIFF     (*.TIF)", "TIF"}, {4, "Gepackt        (*.PAC)", "PAC"},
    {5, "BIT-IMAGE      (*.DAT)", "DAT"}, {6, "Skelettierung  (*.SKL)", "SKL"},
    {7, "WINDOWS 3.0    (*.BMP)", "BMP"}, {8, "OS/2 2.0       (*.BMP)", "BMP"},
};
// Numbers 16 to 18 have no row, and 19 and 20 have an empty extension. The backslashes before the
// question marks keep them from forming a trigraph with the closing bracket.
constexpr FormatRow kSave[] = {
    {1, "GEM PAINT      (*.IMG)", "IMG"},  {2, "PAINTBRUSH     (*.PCX)", "PCX"},
    {3, "TIFF ungepackt (*.TIF)", "TIF"},  {4, "TIFF gepackt   (*.TIF)", "TIF"},
    {5, "Gepackt        (*.PAC)", "PAC"},  {6, "BIT-Image      (*.DAT)", "DAT"},
    {7, "WINDOWS 3.0    (*.BMP)", "BMP"},  {8, "OS/2 1.x       (*.BMP)", "BMP"},
    {9, "OS/2 2.x       (*.BMP)", "BMP"},  {10, "VAZO-ZEVUZOD   (*.PCX)", "PCX"},
    {11, "GEM Metafile   (*.GEM)", "GEM"}, {12, "WIN Metafile   (*.WMF)", "WMF"},
    {13, "HPGL           (*.PLT)", "PLT"}, {14, "CAD            (*.DXF)", "DXF"},
    {15, "Enc.PostScript (*.EPS)", "EPS"}, {19, "Vektor-Bitmap  (*.?\?\?)", ""},
    {20, "Vektor-Vektor  (*.?\?\?)", ""},
};

const FormatRow* Find(int table, int index) {
  const auto rows =
      table == 0 ? std::span<const FormatRow>(kLoad) : std::span<const FormatRow>(kSave);
  for (const FormatRow& r : rows)
    if (r.index == index) return &r;
  return nullptr;
}

constexpr int kFrameInner = 22;

// Entry k stands in row top + 1 + 2k with a rule below it, so entries and rules alternate. Padding
// counts bytes, which equals columns because the entries are plain ASCII; an empty entry gives a
// blank cell.
void Frame(GraphicsDriver& d, int column, int top, int entries, auto entryText) {
  auto bar = [](const char* left, const char* right) {
    std::string s = left;
    for (int i = 0; i < kFrameInner; ++i) s += "─";
    return s + right;
  };
  d.Text(column, top, bar("┌", "┐"));
  for (int k = 0; k < entries; ++k) {
    std::string text(entryText(k));
    text.resize(kFrameInner, ' ');
    d.Text(column, top + 1 + 2 * k, "│" + text + "│");
    d.Text(column, top + 2 + 2 * k, k + 1 < entries ? bar("├", "┤") : bar("└", "┘"));
  }
}

// Waits for a left click that `pick` turns into an index, or a right click (0).
template <typename Pick>
int PollChoice(GraphicsDriver& d, MouseLayer& mouse, Dialogs& dialogs, int table, Pick pick,
               auto where) {
  mouse.Show();
  for (;;) {
    const Click c = dialogs.WaitClick();
    if (c.button == 2) return 0;
    if (c.button != 1) continue;
    const int index = pick(c.x / 8, c.y / 8);
    // Below 19 a number needs a table row, so a click on a blank cell just keeps waiting.
    if (index == 0 || (Find(table, index) == nullptr && index < 19)) continue;
    const auto [column, row] = where(index);
    if (const FormatRow* f = Find(table, index); f != nullptr && column > 0) {
      mouse.Hide();
      d.SetTextMode(0);
      d.Text(column, row, f->entry);
      d.SetTextMode(3);
      mouse.Show();
    }
    return index;
  }
}

}  // namespace

// The separator stays with the directory, and the name ends at the first dot: "C:\PIX\A.B.C" gives
// "C:\PIX\", "A" and "B.C".
SplitName SplitFileName(const std::string& typed) {
  SplitName out;
  const size_t cut = typed.find_last_of("\\:");
  out.directory = cut == std::string::npos ? std::string() : typed.substr(0, cut + 1);
  std::string rest = cut == std::string::npos ? typed : typed.substr(cut + 1);
  const size_t dot = rest.find('.');
  out.name = rest.substr(0, dot);
  if (dot != std::string::npos) out.extension = rest.substr(dot + 1);
  return out;
}

// A typed extension is replaced by the given one: "b.txt" with PCX in C:\PIX gives C:\PIX\B.PCX. A
// typed directory replaces currentDirectory even when no name follows, in which case the result is
// empty.
std::string ComposeFileName(const std::string& typed, std::string_view extension,
                            std::string& currentDirectory) {
  const SplitName s = SplitFileName(Upper(typed));
  if (!s.directory.empty()) currentDirectory = s.directory;
  if (s.name.empty()) return {};
  std::string dir = currentDirectory;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  return dir + s.name + "." + std::string(extension);
}

std::string_view FormatEntry(int table, int index) {
  const FormatRow* f = Find(table, index);
  return f ? f->entry : std::string_view{};
}

std::string_view FormatExtension(int table, int index) {
  const FormatRow* f = Find(table, index);
  return f ? f->extension : std::string_view{};
}

int ChooseFormat(GraphicsDriver& d, MouseLayer& mouse, Dialogs& dialogs, int table,
                 std::string_view title) {
  const int saved = d.TextMode();
  d.SetTextMode(3);
  mouse.Hide();
  dialogs.Box(12, 3, 56, 30);
  // Counted in code page 437, where a character is one byte; the UTF-8 length would push titles
  // with umlauts off centre.
  const int titleLength = static_cast<int>(pc::ToCodePage437(title).size());
  d.Text(12 + (56 - titleLength) / 2, 6, title);
  d.Text(21, 8, "Pixelformate");
  d.Text(46, 8, "Vektorformate");
  Frame(d, 16, 9, 10, [&](int k) { return FormatEntry(table, k + 1); });
  Frame(d, 40, 9, 10, [&](int k) {
    const int index = k + 11;
    return index >= 16 && index <= 18 ? std::string_view{} : FormatEntry(table, index);
  });
  const int chosen = PollChoice(
      d, mouse, dialogs, table,
      [&](int column, int row) {
        // Entries lie on even rows and rules on odd ones. A click at pixel (200, 112) is column
        // 25, row 14, so i is 2 and the result is 3; the second lambda maps 3 back to row 14 for
        // the repaint.
        if (row < 10 || row > 28 || row % 2 != 0) return 0;
        const int i = (row - 10) / 2;
        if (column >= 17 && column <= 38) return i + 1;
        if (column >= 41 && column <= 62 && !(i + 11 >= 16 && i + 11 <= 18)) return i + 11;
        return 0;
      },
      [](int index) {
        return index <= 10 ? std::pair{17, 8 + 2 * index} : std::pair{41, 8 + 2 * (index - 10)};
      });
  d.SetTextMode(saved);
  return chosen;
}

int ChooseVectorFormat(GraphicsDriver& d, MouseLayer& mouse, Dialogs& dialogs,
                       std::string_view title) {
  const int saved = d.TextMode();
  d.SetTextMode(3);
  mouse.Hide();
  dialogs.Box(24, 5, 32, 26);
  const int titleLength = static_cast<int>(pc::ToCodePage437(title).size());
  d.Text(24 + (32 - titleLength) / 2, 8, title);
  d.Text(34, 10, "Vektorformate");
  // The eight cells stand for numbers 11 to 18, of which those above 15 stay blank.
  Frame(d, 28, 11, 8,
        [&](int k) { return k + 11 <= 15 ? FormatEntry(1, k + 11) : std::string_view{}; });
  const int chosen = PollChoice(
      d, mouse, dialogs, 1,
      [&](int column, int row) {
        if (row < 12 || row > 30 || row % 2 != 0 || column < 29 || column > 50) return 0;
        const int index = (row - 12) / 2 + 11;
        return index >= 16 && index <= 18 ? 0 : index;
      },
      [](int index) {
        return index <= 18 ? std::pair{29, 12 + 2 * (index - 11)} : std::pair{0, 0};
      });
  d.SetTextMode(saved);
  return chosen;
}

}  // namespace pixtra::editor
