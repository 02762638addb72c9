/*
 * Turns typing, clicks and browsing into format numbers and DOS file names. Each format box is
 * drawn, hit-tested and highlighted with matching cell arithmetic, so a layout change has to reach
 * all three places. SelectFile loops over directories: BuildFileList supplies the entries,
 * NextSelectorEvent turns keys and pointer into events, MoveInGrid and MoveToLetter compute the
 * new position and DrawGrid paints it. A trailing backslash is what marks an entry as a directory
 * or drive. The caller's directory string follows the browsing, so a returned bare name belongs to
 * it.
 */
#include "editor/file_selector.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "editor/editor.h"
#include "editor/formats.h"
#include "pc/font.h"

namespace pixtra::editor {
namespace {

// Changes just the letters a to z, as 'a' (97) to 'A' (65); umlauts and other bytes pass through
// unaltered.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

// Lists files first, then directories, each group sorted. A failed path or search clears `valid`,
// which the caller has to test before using the entries.
FileList BuildFileList(const pc::Dos& dos, const std::string& directory, const std::string& mask,
                       const std::string& driveLetters) {
  FileList list;
  // This exact string stands for the level above the roots, the list of drives. Letters "A C" give
  // "A:\" and "C:\"; the directory stays empty, so that directory plus entry is still a full path.
  if (directory == "..\\") {
    list.directory.clear();
    for (char c : driveLetters)
      if (c != ' ') list.entries.push_back(std::string{c, ':', '\\'});
    return list;
  }
  if (dos.FullPath(Upper(directory), list.directory) != pc::dos_error::kNone) {
    list.valid = false;
    return list;
  }
  auto search = [&](const std::string& pattern, uint8_t attributes, auto take) {
    pc::DirectorySearch s;
    pc::FindEntry e;
    uint16_t err = dos.FindFirst(pattern, attributes, s, e);
    while (err == pc::dos_error::kNone) {
      take(e);
      err = dos.FindNext(s, e);
    }
    // Running out of matches is the normal end of a search, and a mask without a match is no error
    // either.
    if (err != pc::dos_error::kNoMoreFiles && err != pc::dos_error::kFileNotFound)
      list.valid = false;
  };
  std::vector<std::string> files, dirs;
  search(list.directory + Upper(mask), pc::dos_attribute::kArchive, [&](const pc::FindEntry& e) {
    if (!(e.attributes & (pc::dos_attribute::kDirectory | pc::dos_attribute::kVolume)))
      files.push_back(e.name);
  });
  // Directories are searched with "*.*", since the file mask would hide those without a matching
  // extension.
  search(list.directory + "*.*", pc::dos_attribute::kDirectory, [&](const pc::FindEntry& e) {
    if ((e.attributes & pc::dos_attribute::kDirectory) && e.name != "." && e.name != "..")
      dirs.push_back(e.name + "\\");
  });
  // The found ".." was skipped above and is added here by hand, so a root directory, too, offers a
  // way up to the drives.
  dirs.push_back("..\\");
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  list.entries = std::move(files);
  list.entries.insert(list.entries.end(), dirs.begin(), dirs.end());
  return list;
}

namespace {

constexpr int kFrameInner = 22;

// Text lines and rules alternate: entry k stands at top + 1 + 2k. With top 9 and ten entries the
// text is on rows 10, 12 to 28 and the closing line on 29.
void Frame(GraphicsDriver& d, int column, int top, int entries, auto entryText) {
  auto bar = [](const char* left, const char* right) {
    std::string s = left;
    for (int i = 0; i < kFrameInner; ++i) s += "─";
    return s + right;
  };
  d.Text(column, top, bar("┌", "┐"));
  for (int k = 0; k < entries; ++k) {
    std::string text(entryText(k));
    // Pads or cuts to the inner width, so that the right border stays in its column.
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
    // Pointer coordinates are pixels and a text cell is 8 by 8, so x = 136 is column 17.
    const int index = pick(c.x / 8, c.y / 8);
    // Clicks on lines, gaps and empty cells keep the loop waiting. Numbers from 19 up pass even
    // without a table row.
    if (index == 0 || (FindFormat(table, index) == nullptr && index < 19)) continue;
    const auto [column, row] = where(index);
    // Redraws the chosen entry in text mode 0 to mark it, with the pointer hidden while the cells
    // under it change. A column of 0 from `where` means there is no place to mark.
    if (const FormatRow* f = FindFormat(table, index); f != nullptr && column > 0) {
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

// Cuts after the last backslash or colon and at the first dot behind it: "C:\BILD\A.IMG" gives
// "C:\BILD\", "A" and "IMG". The directory keeps its separator, the extension loses its dot;
// missing parts are empty.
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

std::string ComposeFileName(const std::string& typed, std::string_view extension,
                            std::string& currentDirectory) {
  const SplitName s = SplitFileName(Upper(typed));
  // Stored even when no name follows. EnterFileName relies on that to open the selector in a
  // directory typed alone.
  if (!s.directory.empty()) currentDirectory = s.directory;
  if (s.name.empty()) return {};
  std::string dir = currentDirectory;
  // No backslash is put after a colon: "B:" and "PLAN" make "B:PLAN", a name relative to that
  // drive's current directory.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  return dir + s.name + "." + std::string(extension);
}

// A missing row gives an empty text, which Frame draws as a blank cell.
std::string_view FormatEntry(int table, int index) {
  const FormatRow* f = FindFormat(table, index);
  return f ? f->entry : std::string_view{};
}

std::string_view FormatExtension(int table, int index) {
  const FormatRow* f = FindFormat(table, index);
  return f ? f->extension : std::string_view{};
}

int ChooseFormat(GraphicsDriver& d, MouseLayer& mouse, Dialogs& dialogs, int table,
                 std::string_view title) {
  const int saved = d.TextMode();
  d.SetTextMode(3);
  mouse.Hide();
  dialogs.Box(12, 3, 56, 30);
  // The width is counted in code page 437, one byte per cell, because an umlaut takes two bytes in
  // UTF-8. "BILDDATEI LADEN" has 15 cells and starts at 12 + 41 / 2 = 32.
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
        // Entries lie on the even rows 10 to 28, the odd rows hold the lines. Row 14 gives i = 2,
        // which is format 3 in the left frame and 13 in the right one.
        if (row < 10 || row > 28 || row % 2 != 0) return 0;
        const int i = (row - 10) / 2;
        if (column >= 17 && column <= 38) return i + 1;
        if (column >= 41 && column <= 62 && !(i + 11 >= 16 && i + 11 <= 18)) return i + 11;
        return 0;
      },
      [](int index) {
        // The inverse of the hit test: 13 leads back to column 41, row 8 + 2 * 3 = 14.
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
  Frame(d, 28, 11, 8,
        [&](int k) { return k + 11 <= 15 ? FormatEntry(1, k + 11) : std::string_view{}; });
  const int chosen = PollChoice(
      d, mouse, dialogs, 1,
      [&](int column, int row) {
        if (row < 12 || row > 30 || row % 2 != 0 || column < 29 || column > 50) return 0;
        // Row 16 gives (16 - 12) / 2 + 11 = 13, and the lambda below turns 13 back into row 16.
        const int index = (row - 12) / 2 + 11;
        return index >= 16 && index <= 18 ? 0 : index;
      },
      [](int index) {
        return index <= 18 ? std::pair{29, 12 + 2 * (index - 11)} : std::pair{0, 0};
      });
  d.SetTextMode(saved);
  return chosen;
}

namespace {

// The grid scrolled by whole rows as far as it must to show the current entry.
GridPosition Revealed(GridPosition p) {
  // Scrolls by the least amount: a row above the window becomes its first line, a row below it
  // becomes its last.
  const int row = p.current / kGridColumns;
  if (row < p.top) p.top = row;
  if (row >= p.top + kGridRows) p.top = row - kGridRows + 1;
  return p;
}

}  // namespace

// Expects p.current to lie within 0 to count - 1 and keeps it there. Moves without a target entry
// leave the position alone, except that the page keys go as far as they can in the same column.
GridPosition MoveInGrid(GridPosition p, int count, GridMove move) {
  if (count <= 0) return {};
  constexpr int kPage = kGridRows * kGridColumns;
  // Rounds up, so a partly filled last row counts; lastTop is 0 when the whole list fits in the
  // window.
  const int rows = (count + kGridColumns - 1) / kGridColumns;
  const int lastTop = std::max(0, rows - kGridRows);
  const int column = p.current % kGridColumns;
  switch (move) {
    case GridMove::Home:
      return {};
    case GridMove::Up:
      if (p.current >= kGridColumns) p.current -= kGridColumns;
      break;
    case GridMove::Down:
      if (p.current + kGridColumns < count) p.current += kGridColumns;
      break;
    case GridMove::Left:
      if (p.current > 0) --p.current;
      break;
    case GridMove::Right:
      if (p.current + 1 < count) ++p.current;
      break;
    case GridMove::PageUp:
      if (p.current >= kPage) {
        p.current -= kPage;
        // The window moves by the same page as the entry, which keeps the marked line at its
        // height on the screen.
        p.top = std::max(0, p.top - kGridRows);
      } else {
        p.current = column;
      }
      break;
    case GridMove::PageDown:
      if (p.current + kPage < count) {
        p.current += kPage;
        p.top = std::min(lastTop, p.top + kGridRows);
      } else {
        int last = (rows - 1) * kGridColumns + column;
        // The last row may be too short for this column. With 4 columns and 10 entries, column 3
        // would be entry 11, so the row above is taken: entry 7.
        if (last >= count) last -= kGridColumns;
        p.current = std::max(p.current, last);
      }
      break;
    case GridMove::End:
      return {count - 1, lastTop};
  }
  return Revealed(p);
}

// Searches from the entry after the current one and wraps round, so pressing a letter repeatedly
// steps through the files that begin with it. Directories are passed over; with no match, or an
// empty list, the position stays as it is.
GridPosition MoveToLetter(GridPosition p, const std::vector<std::string>& entries, char letter) {
  const int n = static_cast<int>(entries.size());
  for (int i = 1; i <= n; ++i) {
    const int k = (p.current + i) % n;
    const std::string& e = entries[static_cast<size_t>(k)];
    if (!e.empty() && e.front() == letter && e.back() != '\\') {
      p.current = k;
      return Revealed(p);
    }
  }
  return p;
}

namespace {

// What the selector does next, from a key or the pointer.
enum class SelectorInput { None, Move, Letter, Enter, Esc };
// `move` counts just for Move and `letter` just for Letter; for other inputs they hold unused
// defaults.
struct SelectorEvent {
  SelectorInput input = SelectorInput::None;
  GridMove move = GridMove::Home;
  char letter = 0;
};

constexpr int kPadX = 320, kPadY = 170;  // where the pointer rests as a cursor pad

// Extended keys are told apart from characters by their zero ASCII code, so
// that the letters whose codes equal the cursor keys' scan codes (G, H, I,
// K, M, O, P, Q) still pick entries.
SelectorEvent FromKey(const pc::KeyStroke& k) {
  if (k.ascii == 0 || k.ascii == 0xE0) {
    constexpr std::pair<uint8_t, GridMove> kMoves[] = {
        {pc::scan::kHome, GridMove::Home},         {pc::scan::kUp, GridMove::Up},
        {pc::scan::kDown, GridMove::Down},         {pc::scan::kLeft, GridMove::Left},
        {pc::scan::kRight, GridMove::Right},       {pc::scan::kPageUp, GridMove::PageUp},
        {pc::scan::kPageDown, GridMove::PageDown}, {pc::scan::kEnd, GridMove::End},
    };
    for (const auto& [code, move] : kMoves)
      if (k.scan == code) return {SelectorInput::Move, move};
    return {};
  }
  if (k.ascii == 13) return {SelectorInput::Enter};
  if (k.ascii == 27) return {SelectorInput::Esc};
  if (k.ascii >= 'A' && k.ascii <= 'Z')
    return {SelectorInput::Letter, GridMove::Home, static_cast<char>(k.ascii)};
  return {};
}

// Waits for a key, a click (left Enter, right Esc, taken when the button
// is released) or a pointer move past the pad's edges.
SelectorEvent NextSelectorEvent(pc::Pc& pc, MouseLayer& mouse) {
  for (;;) {
    if (pc.keyboard.KeyAvailable()) {
      const SelectorEvent ev = FromKey(pc.keyboard.ReadKey());
      if (ev.input != SelectorInput::None) return ev;
      continue;
    }
    MousePoll p = mouse.Poll();
    if (p.buttons != 0) {
      // Buttons are gathered until the last one is released. Left gives 1 and right gives 2; both
      // together give 3, which is ignored.
      int pressed = p.buttons;
      while (p.buttons != 0) {
        p = mouse.Poll();
        pressed |= p.buttons;
      }
      // Put back to the centre, so that drift during the click is not taken for a move.
      mouse.SetPosition(kPadX, kPadY);
      if (pressed == 1) return {SelectorInput::Enter};
      if (pressed == 2) return {SelectorInput::Esc};
      continue;
    }
    SelectorEvent ev{SelectorInput::Move};
    // The sideways test comes first and wins on a diagonal push. From 320 the pointer must reach
    // 371 to count as Right.
    if (p.x > kPadX + 50)
      ev.move = GridMove::Right;
    else if (p.x < kPadX - 50)
      ev.move = GridMove::Left;
    else if (p.y > kPadY + 30)
      ev.move = GridMove::Down;
    else if (p.y < kPadY - 30)
      ev.move = GridMove::Up;
    else
      continue;
    // Recentring makes one push one step; without it the next poll would report the same move
    // again.
    mouse.SetPosition(kPadX, kPadY);
    return ev;
  }
}

void DrawHeader(Editor& e, const FileList& list, const std::string& mask) {
  std::string path = "Pfad = " + list.directory + mask;
  path.resize(42, ' ');
  // Stays 0 when the directory names no drive, as in the drive list, or when DOS cannot tell the
  // free space.
  uint64_t kb = 0;
  const std::string& dir = list.directory;
  if (dir.size() >= 2 && dir[1] == ':' && dir[0] >= 'A' && dir[0] <= 'Z') {
    uint64_t bytes = 0;
    if (e.Pc().dos.FreeSpace(dir[0], bytes) == pc::dos_error::kNone) kb = bytes / 1024;
  }
  // Six cells hold the figure; today's disks can have more, shown as the most
  // that fits rather than pushing the text out of the box.
  char figure[16];
  std::snprintf(figure, sizeof figure, "%6llu",
                static_cast<unsigned long long>(std::min<uint64_t>(kb, 999999)));
  e.Driver().Text(13, 11, path + figure + " KB frei");
}

void DrawGrid(Editor& e, const FileList& list, GridPosition at) {
  GraphicsDriver& d = e.Driver();
  const int count = static_cast<int>(list.entries.size());
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      const int k = (at.top + r) * kGridColumns + c;
      std::string cell = " ";
      if (k < count) cell += list.entries[static_cast<size_t>(k)];
      // Fixed width, so a redraw after scrolling wipes longer names, and cells past the end of the
      // list come out blank.
      cell.resize(14, ' ');
      d.SetTextMode(k == at.current ? 0 : 3);
      d.Text(12 + 14 * c, 14 + 2 * r, cell);
    }
  }
  d.SetTextMode(3);
}

}  // namespace

// Returns the chosen bare name, or an empty string after Esc or a failure. `directory` is updated
// on the way and keeps the last directory listed, even then.
std::string SelectFile(Editor& e, std::string& directory, const std::string& mask) {
  pc::Dos& dos = e.Pc().dos;
  MouseLayer& mouse = e.Mouse();
  // Waits for the buttons to be released, since the click that led here would otherwise count as
  // Enter.
  while (mouse.Poll().buttons != 0) {
  }
  std::string dir = directory;
  if (dir.empty()) {
    const char drive = dos.CurrentDrive();
    if (!dos.DriveExists(drive)) {
      e.Pc().speaker.Play(1000, 100, e.Pc().NowMs());
      return {};
    }
    dir = std::string{drive, ':', '\\'} + dos.CurrentDirectory(drive);
  }
  if (dir.back() != '\\') dir += '\\';
  dir = Upper(dir);
  const std::string upperMask = Upper(mask);

  const bool pointerShown = mouse.Visible();
  const int savedMode = e.Driver().TextMode();
  // Exits taken from the loop pass through here, to restore the caller's text mode and a pointer
  // that was visible before.
  auto finish = [&](std::string result) {
    e.Driver().SetTextMode(savedMode);
    if (pointerShown) mouse.Show();
    return result;
  };
  mouse.Hide();
  e.Driver().SetTextMode(3);
  for (;;) {
    e.Dialog().Box(9, 8, 62, 24);
    const FileList list = BuildFileList(dos, dir, upperMask, e.State().driveLetters);
    if (!list.valid || list.entries.empty()) {
      if (!list.valid)
        e.Dialog().MessageBox(8, 24, 64, 5,
                              "Pfad nicht korrekt , kann Inhaltsverzeichnis nicht lesen !");
      else
        e.Dialog().MessageBox(25, 20, 30, 5, "Keine Dateien gefunden !");
      e.Dialog().WaitClick();
      return finish({});
    }
    // The drive list has an empty directory, which must not overwrite the caller's path.
    if (!list.directory.empty()) directory = list.directory;
    DrawHeader(e, list, upperMask);
    const int count = static_cast<int>(list.entries.size());
    GridPosition at;
    mouse.SetPosition(kPadX, kPadY);
    for (;;) {
      DrawGrid(e, list, at);
      const SelectorEvent ev = NextSelectorEvent(e.Pc(), mouse);
      if (ev.input == SelectorInput::Esc) return finish({});
      if (ev.input == SelectorInput::Move) {
        at = MoveInGrid(at, count, ev.move);
      } else if (ev.input == SelectorInput::Letter) {
        at = MoveToLetter(at, list.entries, ev.letter);
      } else if (ev.input == SelectorInput::Enter) {
        break;
      }
    }
    const std::string& entry = list.entries[static_cast<size_t>(at.current)];
    if (entry.back() != '\\') return finish(entry);
    // Three characters, as in "C:\", mean a root, and the way up leads to the drive list.
    // Elsewhere the entry is appended, and FullPath resolves "C:\BILD\..\" in the next round.
    if (entry == "..\\" && list.directory.size() == 3)
      dir = "..\\";
    else
      dir = list.directory + entry;
  }
}

}  // namespace pixtra::editor
