/*
 * Holds the dialogs for vectorisation and display settings, and the progress windows shown during
 * a run. The vectorisation dialogs edit a settings object and pass it on through the options file:
 * the main dialog writes it when it opens and after many of its choices, and the detailed options
 * dialog reads it when it opens. The progress window and the running operation share only a board,
 * from which the window copies texts and on which it sets the cancel flag. The front end at the
 * end owns that window and pumps messages, so that both can proceed in turn.
 */
#include "vectorise_dialogs.h"

#include <cstdio>
#include <cstdlib>

#include "app/options_writer.h"
#include "app/vectorize_presets.h"
#include "platform/win/messages.h"

namespace pixtra::pxtwin {
namespace {

// Control identifiers of CT_VEKTOR.
constexpr int kPreNone = 100, kPreSkeleton = 102;
constexpr int kLinesOnly = 105, kLinesAndBeziers = 106;
// Buttons 110 to 114 stand for presets 1 to 5, and 115 for individual settings.
constexpr int kFirstPresetButton = 110, kIndividual = 115, kOptions = 116;
constexpr int kCad = 120, kDtp = 121;
constexpr int kBezierField = 130, kLineField = 132, kCornerField = 134;

std::string Fixed1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3.1lf", v);
  return buf;
}

// An edit field as the dialogs read it: its first ten characters; text that
// is no number reads as 0.
std::string Field(const win::ResourceDialog& d, int id) { return d.ItemText(id).substr(0, 10); }
// Conversion stops at the first character that does not fit, so "2.5x" reads as 2.5.
double FieldDouble(const win::ResourceDialog& d, int id) {
  return std::strtod(Field(d, id).c_str(), nullptr);
}
// Base 10 is fixed, so "070" reads as 70 and not as octal. The result has to fit in 16 bits.
int16_t FieldShort(const win::ResourceDialog& d, int id) {
  return static_cast<int16_t>(std::strtol(Field(d, id).c_str(), nullptr, 10));
}

}  // namespace

// A failed write is shown to the user but not returned, so callers carry on with the settings in
// memory.
void WriteOptionsWithMessage(const VectorizeSettings& settings, const std::string& path,
                             QWidget* owner) {
  shell::ShellResult r = shell::WriteOptionsFile(settings, path);
  if (!r.ok) win::MessageBox(owner, r.message, r.caption, win::MB_OK);
}

VectorizeDialog::VectorizeDialog(const win::DialogTemplate& dialog, QWidget* parent,
                                 VectorizeSettings& settings, std::string optionsPath,
                                 const win::ModuleResources& resources,
                                 const win::BitmapLoader& bitmaps)
    : win::ResourceDialog("CT_VEKTOR", dialog, parent, bitmaps),
      s_(settings),
      optionsPath_(std::move(optionsPath)),
      resources_(resources) {
  CheckRadioButton(kCad, kDtp, s_.dtpVectorisation ? kDtp : kCad);
  if (s_.dtpVectorisation) {
    DtpLayout();
    PutDtpValues();
  } else {
    CadLayout();
  }
  // Presets count from 1 while the buttons start at kFirstPresetButton, hence the - 1.
  CheckRadioButton(kFirstPresetButton, kIndividual, kFirstPresetButton + shell::kDefaultPreset - 1);
  EnableItems(kOptions, kOptions, false);
  CheckRadioButton(kPreNone, kPreSkeleton, kPreSkeleton);
  CheckRadioButton(kLinesOnly, kLinesAndBeziers, kLinesAndBeziers);
  // Only the CAD or DTP choice is taken from the incoming settings for the buttons; the others
  // start at fixed positions. The DTP fields were filled before this call and so show the values
  // as passed in.
  shell::ApplyDialogStartSet(s_);
  Write();
}

void VectorizeDialog::Write() { WriteOptionsWithMessage(s_, optionsPath_, this); }

void VectorizeDialog::PutDtpValues() {
  SetItemText(kBezierField, Fixed1(s_.bezierAccuracy));
  SetItemText(kLineField, Fixed1(s_.lineCondition));
  SetItemText(kCornerField, Fixed1(s_.cornerAngle));
}

void VectorizeDialog::CadLayout() {
  // The range 110 to 116 includes the options button, which is enabled here for a moment and set
  // correctly by the last statement.
  for (auto [first, last] : {std::pair{100, 102}, {105, 106}, {110, 116}, {200, 204}, {610, 612}}) {
    EnableItems(first, last, true);
    ShowItems(first, last, true);
  }
  ShowItems(130, 135, false);
  // "Optionen" belongs to "individuell" only.
  EnableItems(kOptions, kOptions, IsChecked(kIndividual));
}

void VectorizeDialog::DtpLayout() {
  for (auto [first, last] : {std::pair{100, 102}, {105, 106}, {110, 116}, {200, 204}, {610, 612}}) {
    EnableItems(first, last, false);
    ShowItems(first, last, false);
  }
  ShowItems(130, 135, true);
}

// Choices go into s_ as they are made, so IDCANCEL closes the dialog without restoring anything.
// The DTP fields are the exception: they are read only on IDOK.
void VectorizeDialog::OnCommand(int id, int notifyCode) {
  if (notifyCode != 0) return;
  if (id >= kFirstPresetButton && id < kIndividual) {
    CheckRadioButton(kFirstPresetButton, kIndividual, id);
    // Button 112, for example, gives 112 - 110 + 1 = preset 3.
    shell::ApplyPreset(s_, id - kFirstPresetButton + 1);
    Write();
    EnableItems(kOptions, kOptions, false);
  } else if (id == kIndividual) {
    CheckRadioButton(kFirstPresetButton, kIndividual, id);
    // Only the preset number changes. The values of the last preset stay as the starting point for
    // individual changes.
    s_.preset = shell::kIndividualPreset;
    EnableItems(kOptions, kOptions, true);
  } else if (id == kOptions) {
    if (auto dialog = resources_.LoadDialog("CT_OPTVEKTOR")) {
      // Gets the same settings and file as this dialog and stores its own changes on OK, so the
      // result of Execute is not needed.
      VectorOptionsDialog options(*dialog, this, s_, optionsPath_);
      options.Execute();
    }
  } else if (id >= kPreNone && id <= kPreSkeleton) {
    CheckRadioButton(kPreNone, kPreSkeleton, id);
    // Buttons 100 to 102 become the values 1 to 3.
    s_.preTreatment = static_cast<int16_t>(id - kPreNone + 1);
  } else if (id == kLinesOnly || id == kLinesAndBeziers) {
    CheckRadioButton(kLinesOnly, kLinesAndBeziers, id);
    s_.primitives = id == kLinesOnly ? 1 : 2;
    s_.curveBuilding = id == kLinesOnly ? 0 : 1;
    Write();
  } else if (id == kCad) {
    CheckRadioButton(kCad, kDtp, id);
    CadLayout();
    s_.dtpVectorisation = 0;
    Write();
  } else if (id == kDtp) {
    CheckRadioButton(kCad, kDtp, id);
    // Has to precede PutDtpValues, so that the line field shows "2.0". Any earlier line condition
    // is replaced at each press of this button.
    s_.lineCondition = 2.0;
    PutDtpValues();
    s_.dtpVectorisation = 1;
    Write();
    DtpLayout();
  } else if (id == win::IDOK) {
    // In the CAD layout the fields are hidden and may never have been filled; reading them would
    // turn the three values into 0.
    if (s_.dtpVectorisation) {
      s_.bezierAccuracy = FieldDouble(*this, kBezierField);
      s_.lineCondition = FieldDouble(*this, kLineField);
      s_.cornerAngle = FieldDouble(*this, kCornerField);
      s_.packSegments = 1;
    }
    Write();
    done(1);
  } else if (id == win::IDCANCEL) {
    done(2);
  }
}

VectorOptionsDialog::VectorOptionsDialog(const win::DialogTemplate& dialog, QWidget* parent,
                                         VectorizeSettings& settings, std::string optionsPath)
    : win::ResourceDialog("CT_OPTVEKTOR", dialog, parent),
      s_(settings),
      optionsPath_(std::move(optionsPath)) {
  // Comes before the controls are filled, so they show what the file holds.
  shell::ReadOptionsFile(s_, optionsPath_);
  SetChecked(101, s_.curveRecognition);
  SetChecked(102, s_.curveBuilding);
  SetChecked(103, s_.lineSmoothing);
  SetItemText(104, std::to_string(s_.maxLineAngle));
  SetItemText(105, std::to_string(s_.angleShortening));
  SetItemText(106, std::to_string(s_.lengthShortening));
  char buf[64];
  // Without a precision this prints six decimals: 0.5 appears as "0.500000", which still fits in
  // the ten characters read back.
  std::snprintf(buf, sizeof buf, "%3lf", s_.vParameter);
  SetItemText(107, buf);
}

void VectorOptionsDialog::OnCommand(int id, int notifyCode) {
  if (notifyCode != 0) return;
  if (id == win::IDOK) {
    s_.curveRecognition = IsChecked(101);
    s_.curveBuilding = IsChecked(102);
    s_.lineSmoothing = IsChecked(103);
    // Line smoothing brings its own fixed values for these two settings. With it off they keep
    // what they had.
    if (s_.lineSmoothing) {
      s_.critical = 0;
      s_.lineCondition = 2.0;
    }
    s_.maxLineAngle = FieldShort(*this, 104);
    s_.angleShortening = FieldShort(*this, 105);
    s_.lengthShortening = FieldShort(*this, 106);
    s_.vParameter = FieldDouble(*this, 107);
    WriteOptionsWithMessage(s_, optionsPath_, this);
    done(win::IDOK);
  } else if (id == win::IDCANCEL) {
    done(win::IDCANCEL);
  }
}

DisplayOptionsDialog::DisplayOptionsDialog(const win::DialogTemplate& dialog, QWidget* parent,
                                           DisplaySettings& settings)
    : win::ResourceDialog("ANZEIGEN", dialog, parent), d_(settings) {
  // The check boxes for lines, curves and arcs are enabled only while colouring by type is on. Of
  // the display modes, 2 selects button 104 and the others 105.
  CheckRadioButton(120, 121, d_.colourMode == 1 ? 121 : 120);
  EnableItems(101, 103, d_.colourMode == 1);
  SetChecked(101, d_.linesShown);
  SetChecked(102, d_.beziersShown);
  SetChecked(103, d_.arcsShown);
  SetChecked(107, d_.rasterShown);
  CheckRadioButton(104, 105, d_.displayMode == 2 ? 104 : 105);
}

void DisplayOptionsDialog::OnCommand(int id, int notifyCode) {
  if (notifyCode != 0) return;
  switch (id) {
    case 120:
    case 121:
      CheckRadioButton(120, 121, id);
      // Stored at once, whereas the check boxes and the display mode wait for OK or "Zeigen".
      d_.colourMode = id == 121 ? 1 : 0;
      EnableItems(101, 103, id == 121);
      break;
    case 104:
    case 105:
      CheckRadioButton(104, 105, id);
      break;
    case 106:  // "Zeigen": once, then as OK
      // From mode 0 this gives 1, which the code below keeps unless button 104 is checked.
      if (d_.displayMode == 0) d_.displayMode = 1;
      [[fallthrough]];
    case win::IDOK:
      d_.linesShown = IsChecked(101);
      d_.beziersShown = IsChecked(102);
      d_.arcsShown = IsChecked(103);
      d_.rasterShown = IsChecked(107);
      // A 1 passes through here; a 2 falls back to 0 and becomes 2 again only if button 104 is
      // still checked.
      if (d_.displayMode != 1) d_.displayMode = 0;
      if (IsChecked(104)) d_.displayMode = 2;
      done(1);
      break;
    case win::IDCANCEL:
      done(2);
      break;
    default:
      break;
  }
}

PrepareWaitDialog::PrepareWaitDialog(const win::DialogTemplate& dialog, QWidget* parent,
                                     const win::BitmapLoader& bitmaps)
    : TimedWaitDialog("VORBEREITEN", dialog, parent, 500, bitmaps) {}

// The picture's own visibility serves as the blink state, so no extra member is needed.
void PrepareWaitDialog::Tick() {
  if (QWidget* picture = Item(300)) picture->setVisible(!picture->isVisible());
}

VectorWaitDialog::VectorWaitDialog(const win::DialogTemplate& dialog, QWidget* parent,
                                   vectoriser::ProgressBoard& board, const std::string& fifthLabel)
    : TimedWaitDialog("VECTORWAIT", dialog, parent, vectoriser::kVectorWaitTimerMs), board_(board) {
  // A cancel left on the board by an earlier run would otherwise stop the new one.
  board_.cancelRequested = false;
  for (int id = 101; id <= 106; ++id) SetItemText(id, "");
  SetItemText(110, fifthLabel);
}

void VectorWaitDialog::Tick() {
  // Field i goes to control 101 + i. The texts are copied at each tick, so changes made between
  // two ticks appear together.
  for (int i = 0; i < vectoriser::kProgressFieldCount; ++i) SetItemText(101 + i, board_.texts[i]);
}

void VectorWaitDialog::OnCommand(int id, int notifyCode) {
  // Only raises the flag. The window stays open until the run ends and CloseProgressWindow
  // destroys it.
  if (id == win::IDCANCEL && notifyCode == 0) board_.cancelRequested = true;
}

QtRunFrontEnd::~QtRunFrontEnd() = default;

void QtRunFrontEnd::PumpPendingMessages() {
  win::PumpPendingMessages();
  // Runs after the pending messages have been handled, and only if a function has been set.
  if (afterPump) afterPump();
}

void QtRunFrontEnd::OpenProgressWindow(vectoriser::ProgressBoard& board,
                                       const std::string& fifthLabel) {
  // Cleared here as well as in the dialog, because without a dialog resource the run goes on with
  // no window.
  board.cancelRequested = false;
  auto dialog = resources_.LoadDialog("VECTORWAIT");
  if (!dialog) return;
  // Shown with show() and not as a modal loop, so control returns to the run, which must pump
  // messages to keep the window alive. A window still open is replaced.
  window_ = std::make_unique<VectorWaitDialog>(*dialog, mainWindow_, board, fifthLabel);
  window_->show();
}

// Has no effect when no window was opened.
void QtRunFrontEnd::CloseProgressWindow() { window_.reset(); }

void QtRunFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  win::MessageBox(nullptr, text, caption, win::MB_OK | win::MB_TASKMODAL);
}

}  // namespace pixtra::pxtwin
