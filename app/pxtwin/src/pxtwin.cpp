/*
 * Carries the program from its arguments to its exit status. PxtwinMain parses the options,
 * creates the QApplication, then either renders screenshots or calls Start and Run. Start fills
 * the configuration held in the shared state, binds the control library, makes a work directory
 * and builds resources, front end and window in that order. Finish undoes this and writes the INI
 * file; the flag finished_ lets it act once at most, and a failed start sets it so that nothing is
 * written. Termination signals reach the window through a pipe that the event loop reads.
 */
#include "app/pxtwin.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/pxtwin_commands.h"
#include "main_window.h"
#include "platform/win/library.h"
#include "platform/win/module.h"
#include "platform/win/profile.h"
#include "screenshot.h"
#include "wait_dialogs.h"

// Declared at global scope because inside the namespace these would name different symbols. The
// extern matters too: a const object at namespace scope otherwise has internal linkage.
extern const pixtra::win::ResourceEntry kPxtwinResources[];
extern const std::size_t kPxtwinResourcesCount;

namespace pixtra::pxtwin {
namespace {

// Accepts absolute paths alone: a variable that is unset, empty or relative comes back as an empty
// string, so the callers fall through to their next choice. XDG_CONFIG_HOME=conf therefore counts
// as not set.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : std::string();
}

// Tries XDG_CONFIG_HOME, then HOME with /.config, then the temporary directory. With just
// HOME=/home/u set the result is /home/u/.config/pixtra.
std::string DefaultConfigDir() {
  std::string base = Env("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = Env("HOME");
    base = home.empty() ? std::filesystem::temp_directory_path().string() : home + "/.config";
  }
  return base + "/pixtra";
}

std::string DefaultRuntimeDir() {
  std::string runtime = Env("XDG_RUNTIME_DIR");
  return runtime.empty() ? std::filesystem::temp_directory_path().string() : runtime;
}

// A fresh directory only this user can enter, one per running program, so
// two copies never share their work files.
std::optional<std::string> MakeWorkDirectory(const std::string& parent, std::string* why) {
  std::error_code ec;
  // The error code is dropped on purpose: if the parent is still missing, mkdtemp fails next and
  // that failure is reported.
  std::filesystem::create_directories(parent, ec);
  std::string pattern = parent + "/pixtra-pxtwin-XXXXXX";
  // mkdtemp replaces the six X in place, so it needs a writable buffer with a terminating zero
  // rather than the string itself.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) {
    if (why) *why = "Arbeitsverzeichnis nicht anzulegen: " + pattern + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return std::string(name.data());
}

}  // namespace

std::span<const win::ResourceEntry> ProgramResources() {
  return {kPxtwinResources, kPxtwinResourcesCount};
}

Pxtwin::Pxtwin() : state_(std::make_unique<PxtwinState>()) {}

Pxtwin::~Pxtwin() { Finish(); }

std::unique_ptr<Pxtwin> Pxtwin::Start(const PxtwinStart& start, std::string* failure,
                                      int* exitCode) {
  std::unique_ptr<Pxtwin> app(new Pxtwin());
  // Failure status for the early returns below; the missing control library is the one case that
  // changes it to 0.
  if (exitCode) *exitCode = 1;
  shell::PxtwinConfig& c = app->state_->config;
  c.programPath = start.programPath.empty() ? win::GetModuleFileName() : start.programPath;
  if (!shell::PathFits(c.programPath)) {
    win::MessageBox(nullptr, shell::PathTooLongMessage(c.programPath), " Error", win::MB_OK);
    if (failure) *failure = "program path too long";
    // Returning null destroys app, and its destructor calls Finish. Setting the flag first keeps a
    // failed start from writing the INI file; every early return here must do the same.
    app->finished_ = true;
    return nullptr;
  }
  c.installDir = shell::InstallDirectory(c.programPath);
  // A directory given by the caller is used as it stands, while the default one already ends in
  // /pixtra.
  c.iniPath = (start.configDir.empty() ? DefaultConfigDir() : start.configDir) + "/" +
              std::string(shell::kIniFileName);
  c.skipAbout = c.hostMode = c.hostBitmapPending = false;
  for (const std::string& m : shell::ReadConfig(win::ProfileFile::Load(c.iniPath), c))
    win::MessageBox(nullptr, m, "Hinweis", win::MB_OK);
  // Host mode comes from the command line, before the toolbar is made.
  c.hostMode = start.hostMode;
  // Set after ReadConfig, so the command line has the last word over whatever the flag held by
  // then.
  c.skipAbout = start.skipAbout;
  if (!start.hostBitmap.empty()) {
    c.hostBitmapPending = true;
    c.hostBitmapFile = start.hostBitmap;
  }

  std::string why;
  app->bwcc_ = win::Library::Load("bwcc.dll", start.libraryDir, &why);
  // Null both when the library did not load and when it lacks the entry, so one test covers the
  // two cases.
  auto create =
      app->bwcc_
          ? reinterpret_cast<win::BwccCreateControlFn>(app->bwcc_->Proc(win::kBwccCreateControl))
          : nullptr;
  if (!create) {
    win::MessageBox(nullptr, "Library BWCC.DLL nicht gefunden", " Error", win::MB_OK);
    if (failure) *failure = why.empty() ? "no BwccCreateControl" : why;
    if (exitCode) *exitCode = 0;
    app->finished_ = true;  // no window, no INI file
    return nullptr;
  }
  win::SetControlLibrary(create);

  auto work =
      MakeWorkDirectory(start.runtimeDir.empty() ? DefaultRuntimeDir() : start.runtimeDir, &why);
  if (!work) {
    win::MessageBox(nullptr, why, " Error", win::MB_OK);
    if (failure) *failure = why;
    // Finish will not run on this path, so the function pointer into the library is withdrawn
    // here, before app and its bwcc_ are destroyed.
    win::SetControlLibrary(nullptr);
    app->finished_ = true;
    return nullptr;
  }
  c.workDir = *work;
  shell::FormWorkPaths(c);
  raster::ClearImage(app->state_->image);

  // The order is fixed by the references passed on: the front end and the window both use
  // *resources_. The front end exists before the window, so it learns of the window through
  // SetMainWindow afterwards.
  app->resources_ = std::make_unique<win::ModuleResources>(ProgramResources());
  app->frontEnd_ = std::make_unique<QtFrontEnd>(app->state_->raster, *app->resources_);
  app->window_ = std::make_unique<MainWindow>(*app->state_, *app->resources_);
  app->frontEnd_->SetMainWindow(app->window_.get());
  // The lambda keeps a bare pointer to the window, so it may be called only while window_ is
  // alive.
  app->frontEnd_->bitmaps = [w = app->window_.get()](int id, QSize size) {
    return w->LoadBitmap(id, size);
  };
  app->window_->ShowAtStart();
  // Posted whether or not skipAbout is set; this function does not test it.
  win::PostCommand(app->window_.get(), shell::kCmdAbout);
  return app;
}

int Pxtwin::Run() {
  int status = QApplication::exec();
  Finish();
  return status;
}

// Called by both Run and the destructor; the second call returns at once. The flag is set before
// the teardown, so a nested call during it does nothing either.
void Pxtwin::Finish() {
  if (finished_) return;
  finished_ = true;
  if (window_ && window_->isVisible()) window_->close();
  window_.reset();
  frontEnd_.reset();
  // The pointer to the create function must go before bwcc_ is released, since that function lives
  // in the library.
  win::SetControlLibrary(nullptr);
  bwcc_.reset();

  // The configuration is read after the window has closed, so anything closing changes in it still
  // reaches the file.
  const shell::PxtwinConfig& c = state_->config;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(c.iniPath).parent_path(), ec);
  win::ProfileFile ini = win::ProfileFile::Load(c.iniPath);
  shell::WriteConfig(ini, c);
  if (!ini.Save(c.iniPath)) {
    win::MessageBox(nullptr, c.iniPath + " konnte nicht geschrieben werden", "Fehler", win::MB_OK);
  }
  // Deletes the directory with everything in it. Passing ec keeps a failure from throwing.
  if (!c.workDir.empty()) std::filesystem::remove_all(c.workDir, ec);
}

namespace {

// SIGTERM, SIGINT and SIGHUP end the program as closing its window does,
// so the INI file is written and the work directory removed.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed; write is one of them. Closing the window is
// left to the event loop.
void OnSignal(int) {
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Before the start: a signal that comes early waits in the pipe.
void CatchEndSignals() {
  // Without a pipe the signals keep their default action, and signalPipe[0] stays −1, which
  // EndOnSignals tests.
  if (::pipe(signalPipe) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

void EndOnSignals(MainWindow& window) {
  if (signalPipe[0] < 0) return;
  // The window is the notifier's parent, so the notifier dies with it and the captured reference
  // cannot outlive the window.
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char c;
    [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
    window.close();
  });
}

// Ends the message loop once the status line, the last part of the window
// to be drawn, has been painted.
void QuitAfterFirstPaint(MainWindow& window) {
  class Watch : public QObject {
   public:
    using QObject::QObject;

   protected:
    bool eventFilter(QObject* o, QEvent* e) override {
      // An event filter sees the paint event before the status line does, so the quit is queued
      // and comes after the painting.
      if (e->type() == QEvent::Paint) QTimer::singleShot(0, [] { QApplication::quit(); });
      return QObject::eventFilter(o, e);
    }
  };
  window.Status().installEventFilter(new Watch(&window.Status()));
}

void Usage(std::ostream& out) {
  out << "usage: pxtwin [--host] [--skip-about] [--host-bitmap FILE]\n"
         "       pxtwin --screenshot DIR [--image FILE]\n"
         "  --host             work for the host program (compact toolbar)\n"
         "  --skip-about       start without the About box\n"
         "  --host-bitmap FILE take FILE as the host's bitmap at start\n"
         "  --screenshot DIR   render the main window at two zoom levels, the dialogs and\n"
         "                     RASTERWAIT into PNG files in DIR (offscreen), then end\n"
         "  --image FILE       the raster file for --screenshot (default: a sample drawing)\n"
         "  --quit-after-first-paint  end as soon as the window is painted (start-up timing)\n";
}

}  // namespace

int PxtwinMain(int argc, char** argv) {
  PxtwinStart start;
  std::string screenshotDir, image;
  bool screenshot = false, quitAfterPaint = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument and moves i past it. With none left it returns false, the
    // option falls through to the last branch, and "pxtwin --image" ends with status 2.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (a == "--host") {
      start.hostMode = true;
    } else if (a == "--skip-about") {
      start.skipAbout = true;
    } else if (a == "--host-bitmap" && value(start.hostBitmap)) {
    } else if (a == "--screenshot" && value(screenshotDir)) {
      screenshot = true;
    } else if (a == "--image" && value(image)) {
    } else if (a == "--quit-after-first-paint") {
      quitAfterPaint = true;
    } else if (a == "--help" || a == "-h") {
      Usage(std::cout);
      return 0;
    } else {
      std::cerr << "pxtwin: unknown argument '" << a << "'\n";
      Usage(std::cerr);
      return 2;
    }
  }
  // Must precede the QApplication, which chooses its platform plugin when constructed. The 1
  // overrides a value already in the environment.
  if (screenshot) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Without a display Qt would abort; say so and end instead.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    std::cerr << "pxtwin: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                 "QT_QPA_PLATFORM=offscreen runs without one\n";
    return 1;
  }
  // Needed before Start, which may show message boxes. It is declared before app, so it also
  // outlives the window.
  QApplication qt(argc, argv);
  QApplication::setApplicationName("pxtwin");
  QApplication::setDesktopFileName("pxtwin");
  if (screenshot) return RenderScreenshots(screenshotDir, image);
  std::string failure;
  int exitCode = 1;
  CatchEndSignals();
  auto app = Pxtwin::Start(start, &failure, &exitCode);
  if (!app) return exitCode;  // the message box has said why
  EndOnSignals(app->Window());
  if (quitAfterPaint) QuitAfterFirstPaint(app->Window());
  return app->Run();
}

}  // namespace pixtra::pxtwin
