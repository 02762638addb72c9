// Sun raster, depth 1: a 32-byte big-endian header, rows padded to 16 bits
// (the in-memory stride) with bit value 1 black. No resolution: images read
// get 300 dpi.

#include <vector>

#include "codec_rows.h"
#include "codec_support.h"
#include "file_io.h"
#include "platform/byte_order.h"
#include "raster/byte_stream.h"
#include "raster/raster_codecs.h"
#include "raster/resolution.h"

namespace pixtra::raster {

using platform::LoadBe32;
using platform::StoreBe32;

namespace {

constexpr uint32_t kRasMagic = 0x59A66A95;
constexpr size_t kHeaderSize = 32;

}  // namespace

// Header checks run in order, each leaving its message in state.lastRasterMessage, and desc is
// first written once all of them and the size check have passed. A failure after that leaves desc
// partly filled.
bool ReadRasFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  uint8_t h[kHeaderSize];
  if (!OpenWithHeader(state, path, file, h, sizeof h, "Kann RAS File nicht öffnen",
                      "Anfang des Sun RAS-Files fehlerhaft")) {
    return false;
  }
  if (LoadBe32(&h[0]) != kRasMagic) {
    state.lastRasterMessage = "Scheinbar kein Sun RAS-File";
    return false;
  }
  if (LoadBe32(&h[12]) != 1) {
    state.lastRasterMessage = "Nur monochrone Sun RAS-File unterstuetzt";
    return false;
  }
  // Types 0 and 1 pass. Type 2 is run-length coded, and the row loop below copies bytes without
  // decoding.
  if (LoadBe32(&h[20]) >= 2) {
    state.lastRasterMessage = "Falscher Sun RAS ras_type";
    return false;
  }
  // With no colour map, the pixel rows start right after the 32 header bytes, so nothing has to be
  // skipped.
  if (LoadBe32(&h[24]) != 0) {
    state.lastRasterMessage = "Falscher Sun RAS ras_maptype";
    return false;
  }
  // The cast through int32_t turns 0xFFFFFFFF into -1 instead of 4294967295 before the size check
  // sees it.
  const int64_t width = static_cast<int32_t>(LoadBe32(&h[4]));
  const int64_t height = static_cast<int32_t>(LoadBe32(&h[8]));
  if (!CheckImageSize(state, width, height, "Sun RAS")) return false;
  SetDescSize(desc, static_cast<int>(width), static_cast<int>(height));
  // Comes before AllocateBits, so a short file with a large size in its header is refused without
  // reserving memory for it.
  if (!FileCanHold(file.Remaining(), desc.height, desc.bytesPerRow)) {
    state.lastRasterMessage = "Fehler beim Einlesen der RAS-Bilddaten";
    return false;
  }
  desc.xResolution = desc.yResolution = kDefaultPixelsPerMetre;
  if (!AllocateBits(desc)) {
    state.lastRasterMessage = kNoMemoryToLoad;
    return false;
  }
  ByteStream in;
  in.Begin(file.Get());
  const size_t rowBytes = static_cast<size_t>(desc.bytesPerRow);
  return ReadRows(state, desc, "Fehler beim Einlesen der RAS-Bilddaten", [&](uint8_t* row) {
    if (in.GetBytes(row, rowBytes) != rowBytes) return false;
    InvertBytes(row, rowBytes);
    return true;
  });
}

bool WriteRasFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann RAS File nicht zum Schreiben öffnen";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(BytesPerRowFor(desc.width));
  // The zeroed bytes 24 to 31 stand as map type 0 and map length 0, which ReadRasFile requires of
  // the type.
  uint8_t h[kHeaderSize] = {};
  StoreBe32(&h[0], kRasMagic);
  StoreBe32(&h[4], static_cast<uint32_t>(desc.width));
  StoreBe32(&h[8], static_cast<uint32_t>(desc.height));
  StoreBe32(&h[12], 1);
  // Data length with row padding: 17 pixels take 4 bytes a row, so 10 rows give 40. ReadRasFile
  // ignores this field.
  StoreBe32(&h[16], static_cast<uint32_t>(rowBytes * static_cast<size_t>(desc.height)));
  StoreBe32(&h[20], 1);
  if (!file.WriteAll(h, sizeof h)) {
    state.lastRasterMessage = "Kann RAS-File-Header nicht schreiben";
    return false;
  }
  ByteStream out;
  out.Begin(file.Get());
  return WriteRows(state, bits, desc, rowBytes, file, &out,
                   "Fehler beim Schreiben der RAS-Bilddaten", [&](std::vector<uint8_t>& row) {
                     // The row vector is inverted in place; the caller's bits stay unchanged.
                     InvertBytes(row.data(), rowBytes);
                     return out.PutBytes(row.data(), rowBytes) == rowBytes;
                   });
}

}  // namespace pixtra::raster
