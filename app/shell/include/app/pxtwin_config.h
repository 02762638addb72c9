#pragma once
// The desktop program's configuration without its windows: the install
// directory, the INI keys and their defaults, the work paths, the geometry
// kept between runs and the texts of the title and the status line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pixtra::win {
class ProfileFile;
}

namespace pixtra::shell {

inline constexpr std::string_view kIniSection = "Pixtra fuer Windows";
inline constexpr std::string_view kIniFileName = "PXTWIN.INI";
inline constexpr std::string_view kAppName = "Pixtra fuer Windows";
inline constexpr std::string_view kBuildDate = "Feb 15 1994";

// The longest path the shell takes (bytes). A longer one is refused with
// PathTooLongMessage, never cut and used.
inline constexpr size_t kMaxPathBytes = 4095;
bool PathFits(std::string_view path);
std::string PathTooLongMessage(std::string_view path);

// Outer position and size of the main window in screen pixels.
struct WindowGeometry {
  int x = 0, y = 0, w = 640, h = 400;
  bool zoomed = false;  // maximised
  bool iconic = false;  // minimised; never stored
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

struct PxtwinConfig {
  std::string programPath;
  std::string installDir;  // program directory; the converter and companions live here
  std::string iniPath;     // in the user's configuration directory
  std::string workDir;     // per user and per running program
  std::string lastDir;     // "Lastdir"
  std::string filterPath;  // "FilterPath"; default the install directory
  WindowGeometry geometry;
  std::string bitmapWorkFile, vectorWorkFile, optionsWorkFile, logWorkFile;
  std::string currentFileName;
  int toolbarHeight = 96;
  bool hostMode = false;
  bool skipAbout = false;
  bool hostBitmapPending = false;
  std::string hostBitmapFile;  // the raster file the host handed over
};

// The program directory: the program path cut at its last separator (the
// separator goes); a path without one stays whole.
std::string InstallDirectory(std::string_view programPath);

// "%s/trace.bmp", "%s/trace.vaf", "%s/trace.opt", "%s/trace.err" in `workDir`.
void FormWorkPaths(PxtwinConfig& config);

// Reads the keys of the INI section with their defaults. A value too long
// for a path is not taken: the default stays and the message says why.
// Returns the messages for the user (empty when all is well).
std::vector<std::string> ReadConfig(const win::ProfileFile& ini, PxtwinConfig& config);

// The keys the program writes at its end, in the order it writes them:
// "InstallDir", "Lastdir", "FilterPath", "Zoomed", then "X", "Y", "W", "H"
// for a normal window, or the maximised frame 5 pixels inside with zoomed
// cleared, and "Zoomed" once more; a minimised window leaves the geometry
// keys as they were.
std::vector<std::pair<std::string, std::string>> ConfigAtExit(const PxtwinConfig& config);
void WriteConfig(win::ProfileFile& ini, const PxtwinConfig& config);

// Title and status texts.
std::string StartStatusText();                  // "Pixtra für Windows, Version 4.0 (Feb 15 1994)"
std::string ImageTitle(std::string_view name);  // "Pixtra: NAME"
// "Pixtra: Bitmapfile: NAME  W x H  K kByte", K = W × H / 4000 (32-bit).
std::string BitmapStatusText(std::string_view name, int32_t width, int32_t height);
int32_t KByte(int32_t width, int32_t height);

// Drive and directory of a chosen path without the trailing separator.
std::string DirectoryOf(std::string_view path);

}  // namespace pixtra::shell
