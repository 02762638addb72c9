#include "raster/dat_file.h"

#include <algorithm>
#include <vector>

#include "byte_order.h"
#include "codec_support.h"
#include "file_io.h"
#include "raster/resolution.h"

namespace pixtra::raster {

std::ostream& operator<<(std::ostream& os, const DatHeader& h) {
  return os << "DatHeader{" << h.width << "x" << h.height << ", dpi " << h.xDpi << "/" << h.yDpi
            << "}";
}

DatHeader ParseDatHeader(std::span<const uint8_t, kDatHeaderSize> b) {
  return DatHeader{LoadLe16(&b[0]), LoadLe16(&b[4]), LoadLe16(&b[8]), LoadLe16(&b[12])};
}

std::array<uint8_t, kDatHeaderSize> EncodeDatHeader(const DatHeader& h) {
  std::array<uint8_t, kDatHeaderSize> b{};
  StoreLe16(&b[0], h.width);
  StoreLe16(&b[4], h.height);
  StoreLe16(&b[8], h.xDpi);
  StoreLe16(&b[12], h.yDpi);
  return b;
}

bool ReadDatFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann DAT File nicht öffnen";
    return false;
  }
  std::array<uint8_t, kDatHeaderSize> raw{};
  if (!file.ReadExactly(raw.data(), raw.size())) {
    state.lastRasterMessage = "Anfang des DAT-Files fehlerhaft";
    return false;
  }
  const DatHeader header = ParseDatHeader(raw);
  if (!CheckImageSize(state, header.width, header.height, "DAT")) return false;
  const uint32_t fileRow = DatBytesPerRow(header.width);
  if (!FileCanHold(file.Remaining(), header.height, fileRow)) {
    state.lastRasterMessage = "Fehler beim Einlesen der DAT-Bilddaten";
    return false;
  }
  SetDescSize(desc, header.width, header.height);
  desc.xResolution = DpiToPpm(header.xDpi);
  desc.yResolution = DpiToPpm(header.yDpi);
  if (!AllocateBits(desc)) {
    state.lastRasterMessage = kNoMemoryToLoad;
    return false;
  }
  for (int y = 0; y < desc.height && !state.rasterCancelRequested; ++y) {
    ReportProgress(state, y, desc.height);
    if (!file.ReadExactly(desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, fileRow)) {
      desc.bits.clear();
      state.lastRasterMessage = "Fehler beim Einlesen der DAT-Bilddaten";
      return false;
    }
  }
  return true;
}

bool WriteDatFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann DAT File nicht zum Schreiben öffnen";
    return false;
  }
  DatHeader header;
  header.width = static_cast<uint16_t>(desc.width);
  header.height = static_cast<uint16_t>(desc.height);
  header.xDpi = static_cast<uint16_t>(std::clamp(PpmToDpi(desc.xResolution), 0, 65535));
  header.yDpi = static_cast<uint16_t>(std::clamp(PpmToDpi(desc.yResolution), 0, 65535));
  const auto raw = EncodeDatHeader(header);
  if (!file.WriteAll(raw.data(), raw.size())) {
    state.lastRasterMessage = "Kann DAT-Header nicht schreiben";
    return false;
  }
  const uint32_t fileRow = DatBytesPerRow(header.width);
  std::vector<uint8_t> row(fileRow);
  for (int y = 0; y < desc.height; ++y) {
    if (state.rasterCancelRequested) return false;  // the old file stays
    ReportProgress(state, y, desc.height);
    CopyRowWhitePadded(bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, row.data(), fileRow,
                       desc.width);
    if (!file.WriteAll(row.data(), row.size())) {
      state.lastRasterMessage = "Fehler beim Schreiben der DAT-Bilddaten";
      return false;
    }
  }
  if (!file.Commit()) {
    state.lastRasterMessage = "Fehler beim Schreiben der DAT-Bilddaten";
    return false;
  }
  return true;
}

}  // namespace pixtra::raster
