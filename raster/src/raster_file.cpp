/*
 * Chooses a reader or writer by the path's extension and runs it with the wait dialog and the
 * error message around it. Every load and save first clears the cancel flag and the last message,
 * then goes through RunReader or RunWriter, which share the RasterState with the codec. Failures
 * are reported from lastRasterMessage, never while the dialog is open. DAT and SKL paths bypass
 * the codec table.
 */
#include "raster/raster_file.h"

#include <array>
#include <cctype>
#include <utility>

#include "raster/dat_file.h"
#include "raster/raster_codecs.h"

namespace pixtra::raster {

namespace {

constexpr const char* kLoadCaption = "Fehler beim Bild laden";
constexpr const char* kSaveCaption = "Fehler beim Bild speichern";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter for bytes above 0x7F: where char is signed they would be negative, and
    // toupper is undefined for such values.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

void ShowMessage(RasterState& state, const char* caption) {
  if (state.frontEnd) state.frontEnd->ShowMessage(state.lastRasterMessage, caption);
}

// Runs a reader under the INOUTWAIT dialog and makes the image on success.
bool RunReader(RasterState& state, RasterImage& image, const std::string& path, RasterReadFn read) {
  state.operationText = "Bilddaten laden";
  state.progressFraction = 0.0;
  if (state.frontEnd) state.frontEnd->OpenInOutWait();
  // The reader fills a local descriptor, so a failed load leaves the caller's image as it was.
  RasterDesc desc;
  bool ok = read(state, path, desc);
  if (state.frontEnd) state.frontEnd->CloseInOutWait();
  if (!ok) {
    ShowMessage(state, kLoadCaption);
    return false;
  }
  CreateImageFromDesc(image, std::move(desc));
  return true;
}

bool RunWriter(RasterState& state, const RasterImage& image, const std::string& path,
               RasterWriteFn write) {
  RasterDesc desc = DescFromImage(image);
  // imageSize comes from the info block, not from the buffer; a bitmap shorter than that is
  // refused before the dialog opens and before the writer can touch the target file.
  if (image.bitmap.size() < desc.imageSize) {
    state.lastRasterMessage = "Nicht genügend Speicher für Bitmap-Operation";
    ShowMessage(state, kSaveCaption);
    return false;
  }
  state.operationText = "Bilddaten speichern";
  state.progressFraction = 0.0;
  if (state.frontEnd) state.frontEnd->OpenInOutWait();
  bool ok = write(state, image.bitmap, desc, path);
  if (state.frontEnd) state.frontEnd->CloseInOutWait();
  // Once a cancel was requested, a false result is passed on without a message box.
  if (!ok && !state.rasterCancelRequested) ShowMessage(state, kSaveCaption);
  return ok;
}

// The reset comes before the check: a cancel left over from an earlier run would otherwise silence
// the error message in RunWriter.
bool ReadyToSave(RasterState& state, const RasterImage& image) {
  state.rasterCancelRequested = false;
  state.lastRasterMessage.clear();
  if (image.HasImage()) return true;
  state.lastRasterMessage = "Keine Rasterdaten vorhanden";
  ShowMessage(state, kSaveCaption);
  return false;
}

}  // namespace

std::span<const RasterCodec> RasterCodecs() {
  // Static storage keeps the span, and the pointers FindRasterCodec takes from it, valid after the
  // return.
  static constexpr std::array<RasterCodec, 7> kCodecs{{
      {"BMP", ReadBmpFile, WriteBmpFile},
      {"IMG", ReadImgFile, WriteImgFile},
      {"GEM", ReadImgFile, WriteImgFile},
      {"PBM", ReadPbmFile, WritePbmFile},
      {"RAS", ReadRasFile, WriteRasFile},
      {"TIF", ReadTiffFile, WriteTiffFile},
      {"PCX", ReadPcxFile, WritePcxFile},
  }};
  return kCodecs;
}

// The last dot of the whole path counts, directories included: "a.b/c" yields "b/c", which matches
// no codec. No dot or a trailing dot gives an empty view. The result points into the argument's
// characters and must not outlive them.
std::string_view PathExtension(std::string_view path) {
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
}

const RasterCodec* FindRasterCodec(std::string_view path) {
  std::string_view ext = PathExtension(path);
  if (ext.empty()) return nullptr;
  for (const RasterCodec& codec : RasterCodecs()) {
    if (EqualsIgnoringCase(ext, codec.extension)) return &codec;
  }
  return nullptr;
}

bool IsDatPath(const std::string& path) {
  std::string_view ext = PathExtension(path);
  return EqualsIgnoringCase(ext, "DAT") || EqualsIgnoringCase(ext, "SKL");
}

bool LoadRasterFile(RasterState& state, RasterImage& image, const std::string& path) {
  state.rasterCancelRequested = false;
  state.lastRasterMessage.clear();
  const RasterCodec* codec = FindRasterCodec(path);
  if (!codec) {
    state.lastRasterMessage = "Kein ladbares Rasterformat";
    ShowMessage(state, kLoadCaption);
    return false;
  }
  return RunReader(state, image, path, codec->read);
}

bool SaveRasterFile(RasterState& state, const RasterImage& image, const std::string& path) {
  if (!ReadyToSave(state, image)) return false;
  const RasterCodec* codec = FindRasterCodec(path);
  if (!codec) {
    state.lastRasterMessage = "Kein Ausgabe-Rasterformat";
    ShowMessage(state, kSaveCaption);
    return false;
  }
  return RunWriter(state, image, path, codec->write);
}

// For callers that already know the reader; the extension is not looked at.
bool LoadRasterFileWith(RasterState& state, RasterImage& image, const std::string& path,
                        RasterReadFn read) {
  state.rasterCancelRequested = false;
  state.lastRasterMessage.clear();
  return RunReader(state, image, path, read);
}

bool LoadImageFile(RasterState& state, RasterImage& image, const std::string& path) {
  // DAT and SKL are not in the codec table, so LoadRasterFile would refuse them.
  if (!IsDatPath(path)) return LoadRasterFile(state, image, path);
  state.rasterCancelRequested = false;
  state.lastRasterMessage.clear();
  return RunReader(state, image, path, ReadDatFile);
}

bool SaveImageFile(RasterState& state, const RasterImage& image, const std::string& path) {
  if (!IsDatPath(path)) return SaveRasterFile(state, image, path);
  // SaveRasterFile does this check itself; the DAT branch has to make its own call.
  if (!ReadyToSave(state, image)) return false;
  return RunWriter(state, image, path, WriteDatFile);
}

}  // namespace pixtra::raster
