#pragma once
// The desktop program: start-up, the main window and its commands, the
// raster view, end. Tests start it with their own directories and drive it
// by command numbers.

#include <memory>
#include <span>
#include <string>

#include "app/display_settings.h"
#include "app/pxtwin_config.h"
#include "app/vectorize_settings.h"
#include "export/path_blocks.h"
#include "platform/win/global_memory.h"
#include "raster/raster_image.h"
#include "raster/raster_state.h"

class QWidget;

namespace pixtra::win {
class ModuleResources;
class Library;
struct ResourceEntry;
}  // namespace pixtra::win

namespace pixtra::pxtwin {

class MainWindow;
class QtFrontEnd;

// Where the program looks for what it needs; empty fields take the defaults.
struct PxtwinStart {
  std::string programPath;  // the running program's file
  std::string libraryDir;   // where "bwcc.dll" (libbwcc.so) is loaded from: the program's directory
  std::string configDir;    // home of PXTWIN.INI: $XDG_CONFIG_HOME/pixtra or ~/.config/pixtra
  std::string runtimeDir;   // parent of the work directory: $XDG_RUNTIME_DIR or the temp directory
  bool hostMode = false;
  bool skipAbout = false;
  std::string hostBitmap;  // a raster file handed over as the pending host bitmap
};

// The program's process-wide records.
struct PxtwinState {
  shell::PxtwinConfig config;
  raster::RasterImage image;
  raster::RasterState raster;
  DisplaySettings display;
  VectorizeSettings vectorize;
  win::GlobalHeap heap;  // blocks handed to plug-ins and the host
  vexport::PathBlockState pathBlocks;
};

class Pxtwin {
 public:
  // Runs the start-up up to the main window, shown, with the About command
  // posted. Nothing when the control library is missing (after its message
  // box; exit code 0) or no work directory can be made (exit code 1);
  // `failure` says why.
  static std::unique_ptr<Pxtwin> Start(const PxtwinStart& start, std::string* failure = nullptr,
                                       int* exitCode = nullptr);
  ~Pxtwin();

  // The message loop until the main window closes, then Finish(); the exit status.
  int Run();
  // Closes the main window if it is open, writes the INI file and removes
  // the work directory. Runs once; later calls do nothing.
  void Finish();

  MainWindow& Window() { return *window_; }
  PxtwinState& State() { return *state_; }
  const win::ModuleResources& Resources() const { return *resources_; }
  QtFrontEnd& FrontEnd() { return *frontEnd_; }

 private:
  Pxtwin();
  std::unique_ptr<PxtwinState> state_;
  std::unique_ptr<win::ModuleResources> resources_;
  std::unique_ptr<win::Library> bwcc_;
  std::unique_ptr<QtFrontEnd> frontEnd_;
  std::unique_ptr<MainWindow> window_;
  bool finished_ = false;
};

// The resources compiled into the program (dialogs, menu, pictures).
std::span<const win::ResourceEntry> ProgramResources();

// The program's main: options, start, loop, exit status.
int PxtwinMain(int argc, char** argv);

}  // namespace pixtra::pxtwin
