#pragma once
// COMMDLG's open and save dialogs on QFileDialog.

#include <QWidget>
#include <optional>
#include <string>

namespace pixtra::win {

inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

struct OpenFileName {
  QWidget* owner = nullptr;
  // Pairs of description and patterns, each ended by a zero byte
  // ("Windows  *.BMP\0*.bmp\0"); patterns joined by ";".
  std::string filter;
  int filterIndex = 1;  // 1-based
  std::string initialDir;
  std::string fileName;  // the name the dialog starts with ("*.DXF" shows the pattern)
  std::string title;
  unsigned flags = 0;
};

// The chosen full path; nothing on cancel. With the answer script on, the
// next "OpenFile" answer gives the path (IDCANCEL for cancel).
std::optional<std::string> GetOpenFileName(const OpenFileName& ofn);
// As above with the save dialog and the "SaveFile" answer.
std::optional<std::string> GetSaveFileName(const OpenFileName& ofn);

// The filter in Qt's form: "Windows  *.BMP (*.bmp *.BMP)" per pair, each
// pattern in lower and upper case, since host file names keep their case.
QStringList QtNameFilters(const std::string& filter);

// A filter text whose every last character (the bar) becomes a zero byte.
std::string FilterWithZeros(std::string text);

}  // namespace pixtra::win
