#pragma once
// Command 1004's format choice (PLUGIN, TFormatDialog): the converter's six
// formats and every format the plug-in libraries in the filter path offer,
// with the output scale.

#include <cstdint>
#include <optional>
#include <string>

#include "export/plugin_formats.h"
#include "platform/win/dialog.h"
#include "vector_save_dialogs.h"

namespace pixtra::pxtwin {

struct FormatChoice {
  int builtIn = -1;                             // 0..5, or -1 for a plug-in format
  std::optional<vexport::PluginFormat> plugin;  // the chosen plug-in format
};

// Ends with 1 after taking the two dpi fields as pixels per metre and the
// chosen line into `choice`, or with 2.
class FormatDialog : public win::ResourceDialog {
 public:
  FormatDialog(const win::DialogTemplate& dialog, QWidget* parent, const std::string& filterPath,
               int16_t wantedKind, int32_t& xPpm, int32_t& yPpm, FormatChoice& choice,
               vexport::UserMessages& messages);
  void OnCommand(int id, int notifyCode) override;
  // The list's lines, as shown.
  std::vector<std::string> Lines() const;

 protected:
  // The list takes the focus again whenever the dialog is activated.
  bool event(QEvent* event) override;

 private:
  void Ok();
  ScaleFields scale_;
  FormatChoice& choice_;
  vexport::PluginScan scan_;
};

}  // namespace pixtra::pxtwin
