/*
 * Finds the export formats that plug-in libraries offer and runs an export through one of them.
 * ScanPlugins loads each library in turn, copies out what it needs and unloads it, so a
 * PluginFormat holds only a path and a table index besides its texts. ExportWithPlugin loads the
 * library again, looks the entry up by that index, builds the path blocks and makes the three
 * phase calls. Both go through Library for loading and FormatTable for the bounds check, since
 * everything a plug-in returns points into its own memory.
 */
#include "export/plugin_formats.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "export/pixtra_plugin.h"
#include "platform/safe_file.h"

namespace pixtra::vexport {
namespace {

constexpr const char* kNullInfo = "GetPlugInfo von PlugIn-DLL NULL (schon geladen)";

// A loaded library, unloaded when it goes.
class Library {
 public:
  // RTLD_NOW makes a library with unresolved symbols fail here instead of in the middle of a call;
  // RTLD_LOCAL keeps the names of one plug-in from serving another, as they all export the same
  // entry point.
  explicit Library(const std::filesystem::path& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
      const char* why = dlerror();
      error_ = why ? why : "dlopen failed";
    }
  }
  // A copy would close the same handle twice.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // Pointers obtained from the library, such as info block, table and export function, must not be
  // used after this.
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // Only for a loaded library, so callers test loaded() first. Null when the symbol is missing.
  PixtraGetPlugInfo EntryPoint() const {
    return reinterpret_cast<PixtraGetPlugInfo>(dlsym(handle_, PIXTRA_PLUGIN_ENTRY_POINT));
  }

 private:
  void* handle_;
  std::string error_;
};

// The format table, or nullopt when it does not fit in the block it claims.
std::optional<std::span<const PixtraFormatEntry>> FormatTable(const PixtraInfoHeader* info) {
  // One format needs 56 + 16 = 72 bytes, three need 104; a block that claims 100 bytes with three
  // formats is refused.
  uint64_t needed =
      PIXTRA_PLUGIN_TABLE_OFFSET + uint64_t{info->formatCount} * sizeof(PixtraFormatEntry);
  if (needed > info->blockSize) return std::nullopt;
  auto* entries = reinterpret_cast<const PixtraFormatEntry*>(
      reinterpret_cast<const uint8_t*>(info) + PIXTRA_PLUGIN_TABLE_OFFSET);
  return std::span(entries, info->formatCount);
}

// A zero-ended text of at most 19 characters, or nullopt.
std::optional<std::string> Text(const char (&field)[PIXTRA_PLUGIN_TEXT_SIZE]) {
  // The zero is looked for inside the field only, so an unended text is refused instead of being
  // read on into the next field.
  const char* end = static_cast<const char*>(std::memchr(field, 0, sizeof field));
  if (!end) return std::nullopt;
  return std::string(field, end);
}

std::string TableTooLarge(const std::filesystem::path& library, const PixtraInfoHeader* info) {
  return "PlugIn-DLL " + library.string() + ": Formattabelle mit " +
         std::to_string(info->formatCount) + " Einträgen größer als ihr Block von " +
         std::to_string(info->blockSize) + " Bytes";
}

}  // namespace

PluginScan ScanPlugins(const std::filesystem::path& directory, int16_t wantedKind,
                       UserMessages& messages) {
  PluginScan scan;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With `ec`, a directory that cannot be opened gives an empty scan instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    if (entry.path().extension() == ".dlv" && entry.is_regular_file(ec))
      files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the format list the same on every run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    Library library(path);
    if (!library.loaded()) {
      scan.skipped.push_back(path.string() + ": " + library.error());
      continue;
    }
    PixtraGetPlugInfo getInfo = library.EntryPoint();
    if (!getInfo) {
      scan.skipped.push_back(path.string() + ": no " PIXTRA_PLUGIN_ENTRY_POINT);
      continue;
    }
    // Nothing is exported during a scan, so the path is empty, but the buffer has its full size
    // because a plug-in may copy all 100 bytes, as KeepWorkFile does.
    char buffer[PIXTRA_PLUGIN_PATH_SIZE] = {};
    uint16_t unused = 0;
    const PixtraInfoHeader* info = getInfo(buffer, &unused);
    if (!info) {
      messages.Show(kNullInfo, "Error");
      continue;
    }
    auto table = FormatTable(info);
    if (!table) {
      messages.Show(TableTooLarge(path, info), "Error");
      continue;
    }
    for (size_t i = 0; i < table->size(); ++i) {
      const PixtraFormatEntry& entry = (*table)[i];
      const PixtraFormatBlock* block = entry.formatFunction ? entry.formatFunction() : nullptr;
      // The index counts the entries of other kinds too, so that it still points at the right
      // entry when ExportWithPlugin reads the table again.
      if (!block || entry.kind != wantedKind) continue;
      auto name = Text(block->name), extension = Text(block->extension);
      if (!name || !extension) {
        scan.skipped.push_back(path.string() + ": format " + std::to_string(i) +
                               " without zero-ended texts");
        continue;
      }
      // Inserting at the front turns the order round: a.dlv with formats A0 and A1 and b.dlv with
      // B0 give B0, A1, A0. The texts are copies, as the library is unloaded at the end of this
      // pass.
      scan.formats.insert(scan.formats.begin(), PluginFormat{entry.kind, static_cast<int16_t>(i),
                                                             path, *name, *extension});
    }
  }
  return scan;
}

bool ExportWithPlugin(const PluginFormat& format, win::GlobalHeap& heap, PathBlockState& state,
                      const std::filesystem::path& vaf, const std::filesystem::path& output,
                      UserMessages& messages) {
  // The plug-in gets the path in a buffer of fixed size: a longer one is refused, never cut.
  std::string vafText = vaf.string();
  if (vafText.size() >= PIXTRA_PLUGIN_PATH_SIZE) {
    messages.Show("Pfad der Vektordatei zu lang für das PlugIn (höchstens " +
                      std::to_string(PIXTRA_PLUGIN_PATH_SIZE - 1) + " Zeichen): " + vafText,
                  "Error");
    return false;
  }
  // Stays loaded until the function returns, because `table`, `block` and the export function lie
  // in the library.
  Library library(format.libraryPath);
  if (!library.loaded()) {
    messages.Show(
        "PlugIn-DLL " + format.libraryPath.string() + " nicht geladen: " + library.error(),
        "Error");
    return false;
  }
  PixtraGetPlugInfo getInfo = library.EntryPoint();
  char buffer[PIXTRA_PLUGIN_PATH_SIZE] = {};
  // The copy takes the ending zero along; the length check above leaves room for it, at most 99
  // characters and the zero.
  std::memcpy(buffer, vafText.c_str(), vafText.size() + 1);
  uint16_t unused = 0;
  const PixtraInfoHeader* info = getInfo ? getInfo(buffer, &unused) : nullptr;
  if (!info) {
    messages.Show(kNullInfo, "Error");
    return false;
  }
  auto table = FormatTable(info);
  // The index comes from an earlier scan and the library on disk may have changed since, so it is
  // checked against the table as it is now.
  if (!table || format.index < 0 || static_cast<size_t>(format.index) >= table->size()) {
    messages.Show(table ? "PlugIn-DLL " + format.libraryPath.string() + ": kein Format " +
                              std::to_string(format.index)
                        : TableTooLarge(format.libraryPath, info),
                  "Error");
    return false;
  }
  const PixtraFormatEntry& entry = (*table)[format.index];
  const PixtraFormatBlock* block = entry.formatFunction ? entry.formatFunction() : nullptr;
  if (!block || !block->exportFunction) {
    messages.Show("PlugIn-DLL " + format.libraryPath.string() + ": Format ohne Exportfunktion",
                  "Error");
    return false;
  }

  // Opened only after the plug-in has proved usable, so the failures above do not touch the
  // output.
  platform::ReplacementFile file;
  std::FILE* stream = file.Open(output) ? file.File() : nullptr;
  if (!stream) {
    messages.Show(file.message(), "Error");
    return false;
  }
  // Must come before `frame` is filled: the build puts the width and height values of this file
  // into `state`.
  PathBlocks blocks = BuildPathBlocks(heap, state, vaf);
  const double frame[4] = {0, 0, double(state.widthValue), double(state.heightValue)};
  // The size is that of the whole block, not of the path in it; the plug-in finds the end of the
  // commands by the two zero bytes. The blocks are movable, so they stay locked during all three
  // calls.
  PixtraBlock commands{heap.Lock(blocks.commands), heap.Size(blocks.commands)};
  PixtraBlock points{heap.Lock(blocks.points), heap.Size(blocks.points)};
  // The plug-in writes straight to the descriptor; nothing is written through `stream` here, so no
  // buffered output can mix with it.
  int fd = fileno(stream);
  block->exportFunction(0, fd, frame, nullptr, nullptr, PIXTRA_PHASE_START);
  block->exportFunction(0, fd, frame, &commands, &points, PIXTRA_PHASE_DATA);
  block->exportFunction(0, fd, frame, &commands, &points, PIXTRA_PHASE_END);
  // The blocks were lent for the calls; nobody else takes them.
  for (win::HGLOBAL handle : {blocks.commands, blocks.points}) {
    heap.Unlock(handle);
    heap.Free(handle);
  }
  // Reached only after all three phases; the success message waits for it because the output can
  // still fail here.
  if (!file.Commit()) {
    messages.Show(file.message(), "Error");
    return false;
  }
  messages.Show("Daten wurde exportiert", "Eport-Meldung");
  return true;
}

}  // namespace pixtra::vexport
