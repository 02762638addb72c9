/*
 * Runs Qt's open and save dialogs from Win32-style requests and returns the chosen path, or
 * nullopt when nothing was chosen. Both public calls go through Run, which uses a prepared answer
 * from TakeAnswer, if there is one, without showing a dialog. Filters are label and pattern pairs
 * separated by zero bytes: FilterWithZeros makes that form from text with a visible separator, and
 * QtNameFilters turns it into Qt's.
 */
#include "platform/win/file_dialog.h"

#include <QFileDialog>

#include "platform/win/messages.h"

namespace pixtra::win {
namespace {

std::optional<std::string> Run(const OpenFileName& ofn, bool save) {
  if (auto answer = TakeAnswer(save ? "SaveFile" : "OpenFile", ofn.title)) {
    // An empty path counts as cancelled, whatever the result says.
    if (answer->result == IDCANCEL || answer->path.empty()) return std::nullopt;
    return answer->path;
  }
  QFileDialog dialog(ofn.owner, QString::fromStdString(ofn.title),
                     QString::fromStdString(ofn.initialDir));
  QStringList filters = QtNameFilters(ofn.filter);
  dialog.setNameFilters(filters);
  // The index counts from 1, so 0 or a number past the list leaves Qt's own choice of filter.
  if (ofn.filterIndex >= 1 && ofn.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[ofn.filterIndex - 1]);
  // A pattern is no name: the filter shows it already, and a name typed
  // without extension gets the pattern's.
  if (ofn.fileName.starts_with("*.") && ofn.fileName.find_first_of("*?", 2) == std::string::npos)
    dialog.setDefaultSuffix(QString::fromStdString(ofn.fileName.substr(2)));
  else if (!ofn.fileName.empty() && ofn.fileName.find('*') == std::string::npos)
    dialog.selectFile(QString::fromStdString(ofn.fileName));
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!(ofn.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((ofn.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// The last character names the separator, so the text must end with it: in "Bitmaps|*.bmp|" both
// bars become zeros.
std::string FilterWithZeros(std::string text) {
  if (text.empty()) return text;
  char bar = text.back();
  for (char& c : text) {
    if (c == bar) c = '\0';
  }
  return text;
}

QStringList QtNameFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t end = filter.find('\0', start);
    // The last part may lack its closing zero.
    if (end == std::string::npos) end = filter.size();
    parts.push_back(filter.substr(start, end - start));
    start = end + 1;
  }
  QStringList out;
  // Walks label and pattern pairs. A part left without a partner, such as the empty one a doubled
  // final zero gives, is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : QString::fromStdString(parts[i + 1]).split(';', Qt::SkipEmptyParts)) {
      // Adds both cases, for file systems that tell them apart: "*.bmp;*.dib" becomes "*.bmp *.BMP
      // *.dib *.DIB". A form already listed, as for "*.*", isn't repeated.
      for (const QString& form : {p.toLower(), p.toUpper()}) {
        if (!patterns.contains(form)) patterns << form;
      }
    }
    out << QString::fromStdString(parts[i]).simplified() + " (" + patterns.join(' ') + ")";
  }
  return out;
}

std::optional<std::string> GetOpenFileName(const OpenFileName& ofn) { return Run(ofn, false); }
std::optional<std::string> GetSaveFileName(const OpenFileName& ofn) { return Run(ofn, true); }

}  // namespace pixtra::win
