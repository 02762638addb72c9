// Sun raster, depth 1: a 32-byte big-endian header, rows padded to 16 bits
// (the in-memory stride) with bit value 1 black. No resolution: images read
// get 300 dpi.

#include <vector>

#include "byte_order.h"
#include "codec_support.h"
#include "file_io.h"
#include "raster/byte_stream.h"
#include "raster/raster_codecs.h"
#include "raster/resolution.h"

namespace pixtra::raster {

namespace {

constexpr uint32_t kRasMagic = 0x59A66A95;
constexpr size_t kHeaderSize = 32;

}  // namespace

bool ReadRasFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann RAS File nicht öffnen";
    return false;
  }
  uint8_t h[kHeaderSize];
  if (!file.ReadExactly(h, sizeof h)) {
    state.lastRasterMessage = "Anfang des Sun RAS-Files fehlerhaft";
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
  if (LoadBe32(&h[20]) >= 2) {
    state.lastRasterMessage = "Falscher Sun RAS ras_type";
    return false;
  }
  if (LoadBe32(&h[24]) != 0) {
    state.lastRasterMessage = "Falscher Sun RAS ras_maptype";
    return false;
  }
  const int64_t width = static_cast<int32_t>(LoadBe32(&h[4]));
  const int64_t height = static_cast<int32_t>(LoadBe32(&h[8]));
  if (!CheckImageSize(state, width, height, "Sun RAS")) return false;
  SetDescSize(desc, static_cast<int>(width), static_cast<int>(height));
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
  for (int y = 0; y < desc.height && !state.rasterCancelRequested; ++y) {
    ReportProgress(state, y, desc.height);
    uint8_t* row = desc.bits.data() + static_cast<size_t>(y) * rowBytes;
    if (in.GetBytes(row, rowBytes) != rowBytes) {
      desc.bits.clear();
      state.lastRasterMessage = "Fehler beim Einlesen der RAS-Bilddaten";
      return false;
    }
    for (size_t k = 0; k < rowBytes; ++k) row[k] = static_cast<uint8_t>(~row[k]);
  }
  return true;
}

bool WriteRasFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann RAS File nicht zum Schreiben öffnen";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(BytesPerRowFor(desc.width));
  uint8_t h[kHeaderSize] = {};
  StoreBe32(&h[0], kRasMagic);
  StoreBe32(&h[4], static_cast<uint32_t>(desc.width));
  StoreBe32(&h[8], static_cast<uint32_t>(desc.height));
  StoreBe32(&h[12], 1);
  StoreBe32(&h[16], static_cast<uint32_t>(rowBytes * static_cast<size_t>(desc.height)));
  StoreBe32(&h[20], 1);
  if (!file.WriteAll(h, sizeof h)) {
    state.lastRasterMessage = "Kann RAS-File-Header nicht schreiben";
    return false;
  }
  ByteStream out;
  out.Begin(file.Get());
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < desc.height; ++y) {
    if (state.rasterCancelRequested) return false;
    ReportProgress(state, y, desc.height);
    CopyRowWhitePadded(bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, row.data(),
                       rowBytes, desc.width);
    for (size_t k = 0; k < rowBytes; ++k) row[k] = static_cast<uint8_t>(~row[k]);
    if (out.PutBytes(row.data(), rowBytes) != rowBytes) {
      state.lastRasterMessage = "Fehler beim Schreiben der RAS-Bilddaten";
      return false;
    }
  }
  if (!out.Flush() || !file.Commit()) {
    state.lastRasterMessage = "Fehler beim Schreiben der RAS-Bilddaten";
    return false;
  }
  return true;
}

}  // namespace pixtra::raster
