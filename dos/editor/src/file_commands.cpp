/*
 * Runs the load, save and convert commands as dialogs that end in one disk operation. Control goes
 * from a format box to a name field and then to a codec, SaveVectors or the external converter, so
 * a dialog cancelled on the way writes no file. Formats are numbers in two tables, 0 for loading
 * and 1 for saving, and in the save table the numbers below 11 are pixel formats. Results travel
 * as int codes with 0 for success. In the editor state, currentDirectory can change as soon as a
 * name is entered, while imageFileName takes a new name after success.
 */
#include "editor/file_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "editor/editor.h"
#include "editor/external_programs.h"
#include "editor/file_selector.h"
#include "editor/formats.h"
#include "raster/raster_codecs.h"

namespace pixtra::editor {
namespace {

// Right-aligned to at least four places, so 5 becomes three blanks and "5"; the buffer has room
// for seven characters and the terminator.
std::string Code4(int code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%4d", code);
  return buf;
}

// Empties the keyboard buffer, so that keys pressed before a name field opens are not left waiting
// for it.
void DiscardKeys(pc::Pc& pc) {
  while (pc.keyboard.KeyAvailable()) pc.keyboard.ReadKey();
}

// Box, label and field at `row`; the typed text, or nullopt for a right click.
bool AskName(Editor& e, int row, std::string_view label, const std::string& preset,
             std::string& typed) {
  DiscardKeys(e.Pc());
  e.Mouse().Hide();
  e.Driver().SetTextMode(3);
  // Starting two rows above and being five high, the box has `row` as its middle line.
  e.Dialog().Box(9, row - 2, 62, 5);
  // Both labels in use are 12 characters long, so the preset starts at column 13 + 12 = 25,
  // exactly where InputField edits it. A label of another length would break this.
  e.Driver().Text(13, row, std::string(label) + preset.substr(0, 40) + "«");
  e.Mouse().Show();
  typed = preset.substr(0, 40);
  return e.Dialog().InputField(FieldKind::FileName, 25, row, typed) == 1;
}

constexpr std::string_view kNotYet = "Dieser Befehl ist noch nicht verfügbar.";

// Error codes of the pixel-format readers and writers, shown in the error box.
constexpr int kCodecFailed = 11;   // the codec refused the file or could not write it
// Also returned when the full view has no size, or when ImportImage reports failure.
constexpr int kWorkFileError = 5;  // the image work file could not be read or written

// The codec of a load-table (0) or save-table (1) entry, null where the
// editor has none yet.
raster::RasterReadFn ReaderFor(int index) {
  const FormatRow* f = FindFormat(0, index);
  return f != nullptr ? f->read : nullptr;
}

raster::RasterWriteFn WriterFor(int index) {
  const FormatRow* f = FindFormat(1, index);
  return f != nullptr ? f->write : nullptr;
}

// Dots per inch to pixels per metre, one inch being 0.0254 m: 300 / 0.0254 rounds to 11811.
int32_t DpiToPpm(int dpi) { return static_cast<int32_t>(std::lround(dpi / 0.0254)); }
// The way back: 11811 * 0.0254 rounds to 300. Zero or negative input means no resolution and gives
// 0; large values stop at 65535 so that the cast cannot wrap.
uint16_t PpmToDpi(int32_t ppm) {
  if (ppm <= 0) return 0;
  return static_cast<uint16_t>(std::min<long>(std::lround(ppm * 0.0254), 65535));
}

// The image work file as a codec's descriptor and bits.
int ReadCurrentImage(Editor& e, raster::RasterDesc& desc) {
  const ImageMetrics& m = e.Store().Metrics();
  raster::SetDescSize(desc, m.width, m.height);
  desc.xResolution = DpiToPpm(m.dpiX);
  desc.yResolution = DpiToPpm(m.dpiY);
  // Rows in the work file are `packed` bytes long, rows in the descriptor lie bytesPerRow apart.
  // Filling with 0xFF first gives the bytes between the two a defined value.
  desc.bits.assign(desc.imageSize, 0xFF);
  int handle = -1;
  if (e.Pc().dos.Open(e.Store().WorkFile(), pc::Dos::Access::Read, handle) != 0)
    return kWorkFileError;
  const size_t packed = raster::PackedBytesFor(m.width);
  bool ok = true;
  for (int y = 0; ok && y < m.height; ++y) {
    size_t got = 0;
    uint8_t* row = desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow;
    // A short read counts as a failure too. The loop then stops, and the handle is still closed
    // below.
    ok = e.Pc().dos.Read(handle, {row, packed}, got) == 0 && got == packed;
  }
  e.Pc().dos.Close(handle);
  return ok ? 0 : kWorkFileError;
}

// "VAZO-ZEVUZOD": the full view (Wf x Hf, the image scaled by s) as the
// image, at the image's resolution times s.
int FullViewImage(Editor& e, raster::RasterDesc& desc) {
  ImageStore& store = e.Store();
  // The view is built on demand, so its width and height may be read only after this line.
  if (store.FullOutdated() || store.FullWidth() == 0) store.BuildFullView();
  const int wf = store.FullWidth(), hf = store.FullHeight();
  if (wf <= 0 || hf <= 0) return kWorkFileError;
  raster::SetDescSize(desc, wf, hf);
  // Scaling the resolution with the pixels keeps the printed size: 300 dpi at scale 0.5 becomes
  // 150 dpi, for half as many pixels.
  desc.xResolution = DpiToPpm(static_cast<int>(std::lround(store.Metrics().dpiX * store.Scale())));
  desc.yResolution = DpiToPpm(static_cast<int>(std::lround(store.Metrics().dpiY * store.Scale())));
  desc.bits.assign(desc.imageSize, 0xFF);
  const size_t packed = raster::PackedBytesFor(wf);
  for (int y = 0; y < hf; ++y)
    std::memcpy(desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow,
                store.FullView().data() + static_cast<size_t>(y) * kViewBytesPerRow, packed);
  return 0;
}

int WritePixelFormat(Editor& e, int index, const std::string& target) {
  raster::RasterDesc desc;
  // Entry 10 shares the PCX writer with entry 2 and differs in its source, the full view. An error
  // here returns before the target is resolved or written.
  if (const int err = index == 10 ? FullViewImage(e, desc) : ReadCurrentImage(e, desc)) return err;
  const pc::Dos::Resolved r = e.Pc().dos.Resolve(target);
  if (r.error) return r.error;
  raster::RasterState state;
  // The writer takes the bits apart from the descriptor, so they are moved out instead of copied;
  // clear() then gives the moved-from vector a definite empty state.
  std::vector<uint8_t> bits = std::move(desc.bits);
  desc.bits.clear();
  return WriterFor(index)(state, bits, desc, r.host.string()) ? 0 : kCodecFailed;
}

// Reads the file completely before anything of the current image changes,
// so that a refused file leaves the image as it was.
int ReadPixelFormat(Editor& e, int index, const std::string& host) {
  raster::RasterState state;
  raster::RasterDesc desc;
  if (!ReaderFor(index)(state, host, desc)) return kCodecFailed;
  // The image store takes 16-bit sizes. Without this check the casts below would cut a width of
  // 65537 down to 1.
  if (desc.width <= 0 || desc.height <= 0 || desc.width > 65535 || desc.height > 65535)
    return kCodecFailed;
  const size_t packed = raster::PackedBytesFor(desc.width);
  // ImportImage fetches the rows through the callback, which copies `packed` bytes and leaves out
  // any padding at the end of a descriptor row.
  const bool imported = e.Store().ImportImage(
      static_cast<uint16_t>(desc.width), static_cast<uint16_t>(desc.height),
      PpmToDpi(desc.xResolution), PpmToDpi(desc.yResolution), [&](int y, uint8_t* row) {
        std::memcpy(row, desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, packed);
      });
  return imported ? 0 : kWorkFileError;
}

}  // namespace

// Nothing of the current image is replaced until a format with a reader, a name and an existing
// file are settled. After a failed read the function returns before the name and the vectors are
// touched.
void LoadImage(Editor& e) {
  const std::string remembered = e.State().imageFileName;
  const int index = ChooseFormat(e.Driver(), e.Mouse(), e.Dialog(), 0, "BILDDATEI LADEN");
  if (index == 0) return;
  if (ReaderFor(index) == nullptr) {
    e.Dialog().Report(20, 20, 42, std::string(kNotYet));
    return;
  }
  const std::string name = EnterFileName(e, 0, index, e.State().currentDirectory.substr(0, 30));
  if (name.empty()) {
    e.State().imageFileName = remembered;
    return;
  }
  const pc::Dos::Resolved r = e.Pc().dos.Resolve(name);
  // With an error_code the file check reports trouble by returning false instead of throwing.
  std::error_code ec;
  if (r.error || !std::filesystem::is_regular_file(r.host, ec)) {
    e.Dialog().Report(24, 36, 34, "Kann Datei nicht finden ....");
    return;
  }
  e.Mouse().SetCursor(kDiskCursor);
  const int error = ReadPixelFormat(e, index, r.host.string());
  e.Mouse().SetCursor(kArrowCursor);
  if (error != 0) {
    e.Dialog().Report(20, 36, 42, "# FEHLER BEIM EINLESEN #   (" + Code4(error) + ")");
    return;
  }
  e.State().imageFileName = name;
  // The vectors belong to the image they were made from; shown or saved
  // with the new one they would take its scale, size and name.
  VectorState& v = e.State().vectors;
  v.lineCount = v.polylineCount = 0;
  v.extentX = v.extentY = v.minX = v.minY = 0;
  e.State().specialVectorisation = false;
}

// Returns the full name with the format's extension, or an empty string after a right click.
// Typing just "B:\" makes ComposeFileName store that directory and return nothing, which opens the
// selector there; leaving the selector without a choice brings the name field back.
std::string EnterFileName(Editor& e, int table, int format, const std::string& preset) {
  const std::string extension(FormatExtension(table, format));
  std::string& currentDirectory = e.State().currentDirectory;
  std::string result;
  while (result.empty()) {
    std::string typed;
    if (!AskName(e, 34, "Bildname  = ", preset, typed)) return {};
    result = ComposeFileName(typed, extension, currentDirectory);
    if (!result.empty()) break;
    // Only a directory typed: the selector asks; no choice asks for the name again.
    const std::string chosen = SelectFile(e, currentDirectory, "*." + extension);
    // SelectFile returns a bare name and updates currentDirectory through the reference, so the
    // two together form the path.
    if (!chosen.empty()) result = currentDirectory + chosen;
  }
  e.Mouse().Hide();
  e.Driver().Text(25, 34, result.substr(0, 40) + " ");
  e.Mouse().Show();
  return result;
}

void SaveImage(Editor& e) {
  const std::string remembered = e.State().imageFileName;
  const int index = ChooseFormat(e.Driver(), e.Mouse(), e.Dialog(), 1, "BILDDATEI SPEICHERN");
  if (index == 0) return;
  // The conversions work on files on disk, so they branch off before the tests for a loaded image
  // and for vector data.
  if (index == 19 || index == 20) {
    ConvertVectors(e, index);
    return;
  }
  if (e.Store().Metrics().Empty()) {
    e.Dialog().Report(24, 20, 34, "Es ist kein Bild geladen .");
    return;
  }
  if (index < 11 && WriterFor(index) == nullptr) {
    e.Dialog().Report(20, 20, 42, std::string(kNotYet));
    return;
  }
  if (index >= 11 && e.State().vectors.lineCount == 0 && !e.State().specialVectorisation) {
    e.Dialog().Report(24, 38, 34, "Keine Vektordaten vorhanden!");
    return;
  }
  const std::string dir = e.State().currentDirectory.substr(0, 30);
  // The old extension is dropped from the preset, because EnterFileName appends the one of the
  // chosen format.
  const std::string target = EnterFileName(e, 1, index, dir + SplitFileName(remembered).name);
  if (target.empty()) {
    e.State().imageFileName = remembered;
    return;
  }
  const pc::Dos::Resolved r = e.Pc().dos.Resolve(target);
  std::error_code ec;
  if (!r.error && std::filesystem::exists(r.host, ec)) {
    e.Mouse().Hide();
    e.Dialog().Box(11, 36, 58, 5);
    e.Driver().Text(14, 38, "Datei existiert schon !   Überschreiben ?  ( J/N )");
    e.Mouse().Show();
    // Other keys are ignored; a left click or J goes on to overwrite, a right click or N leaves
    // with the file and the remembered name unchanged.
    for (;;) {
      const Click c = e.Dialog().WaitClick();
      if (c.button == 1 || (c.button == 0 && c.key == 'J')) break;
      if (c.button == 2 || (c.button == 0 && c.key == 'N')) return;
    }
  }
  e.Mouse().SetCursor(kDiskCursor);
  const int error = index < 11 ? WritePixelFormat(e, index, target) : SaveVectors(e, index, target);
  e.Mouse().SetCursor(kArrowCursor);
  if (error != 0)
    e.Dialog().Report(20, 36, 42, "# FEHLER BEIM ABSPEICHERN! #   (" + Code4(error) + ")");
  else
    e.State().imageFileName = target;
}

void ConvertVectors(Editor& e, int kind) {
  const int source = ChooseVectorFormat(e.Driver(), e.Mouse(), e.Dialog(), "Quell-Format wählen");
  if (source == 0) return;
  // Kind 20 asks for a second vector format; kind 19 has a fixed target, entry 7 of the save
  // table, the BMP row that carries a converter letter.
  const int target =
      kind == 20 ? ChooseVectorFormat(e.Driver(), e.Mouse(), e.Dialog(), "Ziel-Format wählen") : 7;
  if (target == 0) return;
  const bool supported =
      source >= 11 && source <= 16 && ((target >= 11 && target <= 16) || kind == 19);
  const FormatRow* const sourceFormat = VectorFormatByIndex(source);
  const FormatRow* const targetFormat = VectorFormatByIndex(target);
  if (!supported || sourceFormat == nullptr || targetFormat == nullptr) {
    e.Dialog().Report(10, 20, 60, "Die ausgewählte Konvertierung wird nicht unterstützt !");
    return;
  }
  if (source == target) {
    e.Dialog().Report(10, 20, 60, "Quell- und Ziel-Format sind gleich, keine Umwandlung !");
    return;
  }
  const std::string from = EnterFileName(e, 1, source, e.State().currentDirectory);
  if (from.empty()) return;
  const SplitName split = SplitFileName(from);
  std::string typed;
  // The target name has to be finished with Enter as well, so a field left in another way starts
  // no conversion.
  if (!AskName(e, 39, "Zieldatei = ", split.directory + split.name, typed) ||
      !e.Dialog().EndedByEnter())
    return;
  const SplitName t = SplitFileName(typed);
  // A typed extension is replaced: "PLAN.XYZ" with DXF as the target becomes "PLAN.DXF".
  const std::string to = t.directory + t.name + "." + std::string(targetFormat->extension);
  e.Mouse().Hide();
  e.Driver().Text(25, 39, to.substr(0, 40) + " ");
  e.Mouse().Show();
  e.Mouse().SetCursor(kDiskCursor);
  int exitCode = 0;
  const uint16_t err = e.Pc().dos.Exec(
      "CONVERT.EXE",
      ConvertCommandLine(sourceFormat->converterLetter, targetFormat->converterLetter, from, to),
      exitCode);
  e.Mouse().SetCursor(kArrowCursor);
  // A DOS error means the converter did not run, so it takes precedence over the exit code.
  const int error = err != 0 ? err : exitCode;
  if (error != 0)
    e.Dialog().Report(20, 36, 42, "# FEHLER BEIM KONVERTIEREN! #  (" + Code4(error) + ")");
}

}  // namespace pixtra::editor
