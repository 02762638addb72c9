/*
 * Loads and saves images whose file is a small little-endian header followed by the rows. Loading
 * decodes the header, checks its size against the file, and only then fills the descriptor and
 * reads the rows. Saving derives the same header from the descriptor and writes it first. Both
 * directions compute the file's row length from the header's width, so they agree on where each
 * row starts.
 */
#include "raster/dat_file.h"

#include <algorithm>
#include <vector>

#include "codec_rows.h"
#include "codec_support.h"
#include "file_io.h"
#include "platform/byte_order.h"
#include "raster/resolution.h"

namespace pixtra::raster {

using platform::LoadLe16;
using platform::StoreLe16;

std::ostream& operator<<(std::ostream& os, const DatHeader& h) {
  return os << "DatHeader{" << h.width << "x" << h.height << ", dpi " << h.xDpi << "/" << h.yDpi
            << "}";
}

DatHeader ParseDatHeader(std::span<const uint8_t, kDatHeaderSize> b) {
  return DatHeader{LoadLe16(&b[0]), LoadLe16(&b[4]), LoadLe16(&b[8]), LoadLe16(&b[12])};
}

std::array<uint8_t, kDatHeaderSize> EncodeDatHeader(const DatHeader& h) {
  // Zeroed first because the 16-bit fields sit four bytes apart and the bytes between them are
  // never stored: width 640 becomes 80 02 00 00.
  std::array<uint8_t, kDatHeaderSize> b{};
  StoreLe16(&b[0], h.width);
  StoreLe16(&b[4], h.height);
  StoreLe16(&b[8], h.xDpi);
  StoreLe16(&b[12], h.yDpi);
  return b;
}

bool ReadDatFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  std::array<uint8_t, kDatHeaderSize> raw{};
  if (!OpenWithHeader(state, path, file, raw.data(), raw.size(), "Kann DAT File nicht öffnen",
                      "Anfang des DAT-Files fehlerhaft")) {
    return false;
  }
  const DatHeader header = ParseDatHeader(raw);
  if (!CheckImageSize(state, header.width, header.height, "DAT")) return false;
  const uint32_t fileRow = DatBytesPerRow(header.width);
  // Checked before desc is touched, so a header promising more rows than the file holds costs no
  // allocation.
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
  return ReadRows(state, desc, "Fehler beim Einlesen der DAT-Bilddaten",
                  [&](uint8_t* row) { return file.ReadExactly(row, fileRow); });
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
  // Clamped before narrowing: 70000 dpi is stored as 65535 instead of wrapping to 4464, and a
  // negative value becomes 0.
  header.xDpi = static_cast<uint16_t>(std::clamp(PpmToDpi(desc.xResolution), 0, 65535));
  header.yDpi = static_cast<uint16_t>(std::clamp(PpmToDpi(desc.yResolution), 0, 65535));
  const auto raw = EncodeDatHeader(header);
  if (!file.WriteAll(raw.data(), raw.size())) {
    state.lastRasterMessage = "Kann DAT-Header nicht schreiben";
    return false;
  }
  const uint32_t fileRow = DatBytesPerRow(header.width);
  return WriteRows(
      state, bits, desc, fileRow, file, nullptr, "Fehler beim Schreiben der DAT-Bilddaten",
      [&](const std::vector<uint8_t>& row) { return file.WriteAll(row.data(), row.size()); });
}

}  // namespace pixtra::raster
