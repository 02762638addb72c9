// pxt: the graphics editor on the emulated PC, in a desktop window or
// headless (scripted input, screenshots).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "host_options.h"
#include "pc/headless_presenter.h"
#include "pc/pc.h"
#include "platform/program_directory.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#ifdef PXT_WINDOW
#include "pc/window_presenter.h"
#endif

namespace {

using namespace pixtra;

// The image of --image as the editor's current image.
bool LoadStartImage(editor::Editor& ed, const std::filesystem::path& path) {
  raster::RasterState state;
  raster::RasterImage image;
  if (!raster::LoadImageFile(state, image, path.string())) {
    std::fprintf(stderr, "pxt: %s: %s\n", path.c_str(), state.lastRasterMessage.c_str());
    return false;
  }
  const int w = image.Width(), h = image.Height();
  // The store keeps sizes in 16 bits, where 65536 would wrap to 0, which means no image there.
  if (w > 65535 || h > 65535) {
    std::fprintf(stderr, "pxt: %s: Bild zu groß (höchstens 65535 x 65535 Pixel)\n", path.c_str());
    return false;
  }
  const auto dpiX = static_cast<uint16_t>(std::max(0, raster::ImageXDpi(image)));
  const auto dpiY = static_cast<uint16_t>(std::max(0, raster::ImageYDpi(image)));
  // Rows are packed eight pixels to a byte and rounded up: 641 pixels take 81 bytes.
  const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
  const bool ok =
      ed.Store().ImportImage(static_cast<uint16_t>(w), static_cast<uint16_t>(h), dpiX, dpiY,
                             [&](int y, uint8_t* row) { std::copy_n(image.Row(y), bytes, row); });
  // The name is set only after a successful import, so a failed one leaves the editor's file name
  // as it was.
  if (ok) {
    std::string name = path.filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ed.State().imageFileName = name;
  }
  return ok;
}

}  // namespace

// Signals can arrive before the machine exists, so the request is a static call that needs no
// object.
extern "C" void OnSignal(int) { pixtra::pc::Pc::RequestPowerOff(); }

int main(int argc, char** argv) {
  // Ctrl-C, a closed terminal or kill: the editor still deletes its work
  // files and gives up its lock.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
  std::vector<std::string> args(argv + 1, argv + argc);
  pxt::HostOptions options;
  std::string message;
  if (!pxt::ParseHostOptions(args, options, message)) {
    std::fprintf(stderr, "pxt: %s\n%s", message.c_str(), pxt::kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(pxt::kUsage, stdout);
    return 0;
  }
  pc::PcConfig config;
  // An explicit --card wins over the mode word: "pxt 4" builds a Hercules card, "pxt --card vga 4"
  // a VGA one.
  config.card = options.cardGiven ? options.card : pxt::CardForArguments(options.dosArgs);
  config.mouse = options.mouse;
  for (const auto& [letter, dir] : options.drives) {
    std::error_code ec;
    // The error_code form returns false for a path that cannot be examined instead of throwing, so
    // such a drive ends in the message below.
    if (!std::filesystem::is_directory(dir, ec)) {
      std::fprintf(stderr, "pxt: --drive %c=%s: kein Verzeichnis\n", letter, dir.c_str());
      return 2;
    }
  }
  config.drives = options.drives;
  pc::Pc machine(config);

  // Declared after the machine it refers to, so on the early returns below it is destroyed first.
  std::unique_ptr<pc::Host> presenter;
  if (options.headless) {
    // Held by its concrete type until the script and shot directory are set, then moved into the
    // general pointer.
    auto headless = std::make_unique<pc::HeadlessPresenter>(machine);
    if (!options.script.empty()) {
      std::ifstream in(options.script);
      if (!in) {
        std::fprintf(stderr, "pxt: Skript %s nicht lesbar\n", options.script.c_str());
        return 2;
      }
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      if (!headless->AddScript(text, message)) {
        std::fprintf(stderr, "pxt: %s\n", message.c_str());
        return 2;
      }
    }
    headless->SetShotDirectory(options.shots);
    presenter = std::move(headless);
  } else {
#ifdef PXT_WINDOW
    // One of the three variables is enough. The test runs before the window presenter is created,
    // so a missing display ends with a plain message and code 2.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
      std::fprintf(stderr,
                   "pxt: keine Anzeige (DISPLAY ist nicht gesetzt); --headless verwenden\n");
      return 2;
    }
    presenter = std::make_unique<pc::WindowPresenter>(machine, options.scale);
#else
    std::fprintf(stderr, "pxt: ohne Fenster gebaut; --headless verwenden\n");
    return 2;
#endif
  }

  editor::Editor ed(machine);
  const std::filesystem::path dir = platform::ProgramDirectory();
  if (!dir.empty()) ed.SetTitleFallback(dir / "PIXTRA.TIT");
  if (!options.image.empty()) {
    const std::filesystem::path image = options.image;
    // Nothing is loaded here. The editor gets a callback that holds its own copy of the path and
    // passes in the editor to fill.
    ed.SetStartImage([image](editor::Editor& e) { return LoadStartImage(e, image); });
  }
  const int code = ed.Run(options.dosArgs);
  std::fflush(nullptr);
  // Leave before the presenter's toolkit tears down under a live PC.
  std::exit(code);
}
