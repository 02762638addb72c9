/*
 * Fills one list with the built-in formats followed by those the plug-in scan found, and turns the
 * chosen row back into one or the other. The row number is the sole link between a line and its
 * format, so the order of filling and the arithmetic in Ok() must agree. The results go into the
 * caller's scale and choice references, and the caller reads them after the dialog has ended with
 * 1.
 */
#include "format_dialog.h"

#include <QEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <cstdlib>

#include "app/vector_save.h"
#include "platform/win/messages.h"
#include "raster/resolution.h"

namespace pixtra::pxtwin {

inline constexpr int kFormatList = 4;

FormatDialog::FormatDialog(const win::DialogTemplate& dialog, QWidget* parent,
                           const std::string& filterPath, int16_t wantedKind, int32_t& xPpm,
                           int32_t& yPpm, FormatChoice& choice, vexport::UserMessages& messages)
    : win::ResourceDialog("PLUGIN", dialog, parent), scale_(*this, xPpm, yPpm), choice_(choice) {
  scan_ = vexport::ScanPlugins(filterPath, wantedKind, messages);
  if (auto* list = qobject_cast<QListWidget*>(Item(kFormatList))) {
    // The lines line their patterns up with blanks: a fixed-width font keeps them in columns.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->clear();
    for (const shell::VectorFormat& format : shell::kVectorFormats)
      list->addItem(QString::fromStdString(std::string("     ") + format.listText));
    for (const vexport::PluginFormat& format : scan_.formats)
      list->addItem(QString::fromStdString(" p  " + format.name + "  (" + format.extension + ")"));
    // A double click takes the same way as the OK button, including the check for a selected line.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnCommand(win::IDOK, 0); });
    list->setFocus();
  }
}

std::vector<std::string> FormatDialog::Lines() const {
  std::vector<std::string> lines;
  if (auto* list = qobject_cast<QListWidget*>(Item(kFormatList))) {
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
  }
  return lines;
}

bool FormatDialog::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::FocusIn) {
    if (QWidget* list = Item(kFormatList)) list->setFocus();
  }
  return ResourceDialog::event(event);
}

void FormatDialog::OnCommand(int id, int notifyCode) {
  if (notifyCode != 0) return;
  if (id == win::IDOK)
    Ok();
  else if (id == win::IDCANCEL)
    done(2);
}

void FormatDialog::Ok() {
  scale_.Take();
  auto* list = qobject_cast<QListWidget*>(Item(kFormatList));
  int line = list ? list->currentRow() : -1;
  // The list can have a current row that is not selected, so both are checked. A missing list
  // gives -1 and ends here too, before choice_ is touched.
  if (line < 0 || (list && !list->currentItem()->isSelected())) {
    win::MessageBox(this, "Wählen Sie einen Filter aus.", "Hinweis", win::MB_OK);
    return;
  }
  size_t builtIn = shell::kVectorFormats.size();
  if (static_cast<size_t>(line) < builtIn) {
    choice_ = {line, std::nullopt};
  } else {
    // With six built-in formats, row 7 is entry 1 of the scanned ones.
    choice_ = {-1, scan_.formats[static_cast<size_t>(line) - builtIn]};
  }
  done(1);
}

}  // namespace pixtra::pxtwin
