#pragma once
// PXT, the graphics editor: command line, start-up (card and mouse, title
// picture), the main loop with the command bar, help texts, the exit
// confirmation and the exit procedure that deletes the work files.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/image_edit.h"
#include "editor/image_store.h"
#include "editor/mouse.h"
#include "editor/own_vectoriser.h"
#include "editor/trace_settings.h"
#include "editor/vector_commands.h"
#include "pc/pc.h"

namespace pixtra::editor {

// Longest file name the editor keeps (buffer path plus base name).
inline constexpr size_t kMaxPath = 80;

// The command line: at most one mode ("1".."4") and one buffer path, in
// any order. errorWord bit 0: wrong mode, bit 2: path not found, +8 per
// extra path. pathTooLong: the path would make work file names longer
// than 80 characters.
struct CommandLine {
  int mode = 0;
  std::string bufferPath;
  int errorWord = 0;
  bool pathTooLong = false;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};
CommandLine ParseCommandLine(const std::vector<std::string>& args, const pc::Dos& dos);

// The base names of the work files 1..6.
const std::array<std::string, 6>& WorkFileBaseNames();
// The lock that keeps a second editor off the same work files.
inline constexpr std::string_view kLockBaseName = "PXT$$$$0.PXT";

std::string_view HelpText(int k);  // k = 1..16

struct EditorState {
  int graphicsMode = 0;
  std::string bufferPath;
  std::array<std::string, 6> workFiles;
  std::string imageFileName;
  std::string currentDirectory;
  std::string driveLetters = std::string(26, ' ');
  bool specialVectorisation = false;
  TraceOptions traceOptions;
  bool traceOptionsChanged = false;  // "TRACE.OPT" to be written before the next trace run
  bool exitFlag = false;
  bool graphicsActive = false;
  int lastCommand = 0;
  int rotationAngle = 1;  // degrees, shared by the image and the vector rotation
  VectorState vectors;
};

class Editor {
 public:
  explicit Editor(pc::Pc& pc);
  ~Editor();

  // The whole program: start-up, main loop, end. Returns the exit code (0).
  int Run(const std::vector<std::string>& args);

  // Steps of the run, for tests. StartUp returns false when the program
  // stops at once (message already written).
  bool StartUp(const std::vector<std::string>& args);
  void MainLoop();
  void End();
  void ExitProcedure();

  // An image to show after the title (the host's way of starting on a file).
  void SetStartImage(std::function<bool(Editor&)> load) { startImage_ = std::move(load); }
  // Where the title picture is looked for when the current directory has none.
  void SetTitleFallback(std::filesystem::path p) { titleFallback_ = std::move(p); }

  // One loop pass's pieces.
  void DrawCommandBar();
  void DrawStatusLine();
  void ShowHelp(int k);
  void ConfirmExit();
  void Dispatch(int code);

  EditorState& State() { return state_; }
  GraphicsDriver& Driver() { return driver_; }
  MouseLayer& Mouse() { return mouse_; }
  Dialogs& Dialog() { return dialogs_; }
  ImageStore& Store() { return store_; }
  ImageEditing& Editing() { return editing_; }
  OwnVectoriser& Vectoriser() { return vectoriser_; }
  VectorCommands& Vectors() { return vectorCommands_; }

  // "PXT-Vekt." of the vectorisation menu: frame a region, follow its
  // chains into the polyline file and show the result at once.
  void OwnVectorisation();
  pc::Pc& Pc() { return pc_; }

 private:
  void Print(std::string_view utf8);
  void ErrorBanner();
  bool AcquireLock();
  void ReleaseLock();
  void ReadTitle();
  void Redraw();

  pc::Pc& pc_;
  GraphicsDriver driver_;
  MouseLayer mouse_;
  Dialogs dialogs_;
  ImageStore store_;
  EditorState state_;
  ImageEditing editing_;
  OwnVectoriser vectoriser_;
  VectorCommands vectorCommands_;
  std::function<bool(Editor&)> startImage_;
  std::filesystem::path titleFallback_;
  int lockHandle_ = -1;
  std::string lockName_;
  bool exitDone_ = false;
};

// A command code that needs an image (width and height not 0).
bool NeedsImage(int code);

}  // namespace pixtra::editor
