/*
 * Stores a one-bit image in a small format of its own: a 16-byte header with magic, version, size
 * and resolution in dpi, followed by the rows in PackBits coding. The writer takes PackBitsRow
 * from the TIFF writer, and the reader decodes the same scheme. Each row is coded on its own, and
 * the reader relies on that when it refuses a run that crosses the end of a row.
 */
#include "editor/pac_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "editor/packed_tiff.h"
#include "platform/byte_order.h"
#include "platform/safe_file.h"

namespace pixtra::editor {

using platform::AppendLe16;
using platform::LoadLe16;

namespace {

constexpr char kMagic[6] = {'P', 'X', 'T', 'P', 'A', 'C'};
constexpr size_t kHeader = 16;
constexpr uint32_t kVersion = 1;

bool Refuse(raster::RasterState& state, raster::RasterDesc& desc, const char* why) {
  state.lastRasterMessage = why;
  desc = raster::RasterDesc{};
  return false;
}

// The file holds dots per inch and the descriptor pixels per metre: 300 becomes 11811, and
// PpmToDpi turns that back into 300.
int32_t DpiToPpm(uint32_t dpi) { return static_cast<int32_t>(std::lround(dpi / 0.0254)); }
uint32_t PpmToDpi(int32_t ppm) {
  // An unset resolution is stored as 0, and the upper limit is what the 16-bit field can hold.
  return ppm <= 0 ? 0 : static_cast<uint32_t>(std::min<long>(std::lround(ppm * 0.0254), 65535));
}

}  // namespace

// A cancelled read returns true and leaves the remaining rows at 0, so the caller has to check
// rasterCancelRequested.
bool ReadPacFile(raster::RasterState& state, const std::string& path, raster::RasterDesc& desc) {
  state.lastRasterMessage.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refuse(state, desc, "Kann PAC File nicht öffnen");
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  if (file.size() < kHeader || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
    return Refuse(state, desc, "Keine PAC-Datei");
  if (LoadLe16(&file[6]) != kVersion) return Refuse(state, desc, "Unbekannte PAC-Version");
  const int width = static_cast<int>(LoadLe16(&file[8]));
  const int height = static_cast<int>(LoadLe16(&file[10]));
  if (width <= 0 || height <= 0 || width > raster::kMaxImageSide || height > raster::kMaxImageSide)
    return Refuse(state, desc, "Ungültige Bildgröße");
  const size_t rowLength = raster::PackedBytesFor(width);
  // A coded row needs at least two bytes per 128 decoded bytes.
  if ((file.size() - kHeader) / 2 < (rowLength + 127) / 128 * static_cast<size_t>(height))
    return Refuse(state, desc, "PAC-Bilddaten unvollständig");
  // Memory is taken only after the size check above, so a short file that claims a huge image is
  // refused first.
  raster::SetDescSize(desc, width, height);
  desc.bits.assign(desc.imageSize, 0);
  desc.xResolution = DpiToPpm(LoadLe16(&file[12]));
  desc.yResolution = DpiToPpm(LoadLe16(&file[14]));
  size_t at = kHeader;
  for (int y = 0; y < height; ++y) {
    raster::ReportProgress(state, y, height);
    if (state.rasterCancelRequested) break;
    uint8_t* row = desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow;
    for (size_t done = 0; done < rowLength;) {
      if (at >= file.size()) return Refuse(state, desc, "PAC-Bilddaten unvollständig");
      // The control byte is signed. From 0 up, n + 1 literal bytes follow; below 0, the next byte
      // is repeated 1 - n times, so 253 is read as -3 and gives 4 copies.
      const auto n = static_cast<int8_t>(file[at++]);
      // Stands for no data. One input byte has been consumed all the same, so a file full of them
      // still ends the loop.
      if (n == -128) continue;
      const size_t count = n >= 0 ? static_cast<size_t>(n) + 1 : static_cast<size_t>(1 - n);
      if (done + count > rowLength) return Refuse(state, desc, "PAC-Zeile zu lang");
      if (n >= 0) {
        // at never exceeds the file size here, so the subtraction cannot wrap.
        if (file.size() - at < count) return Refuse(state, desc, "PAC-Bilddaten unvollständig");
        std::memcpy(row + done, &file[at], count);
        at += count;
      } else {
        if (at >= file.size()) return Refuse(state, desc, "PAC-Bilddaten unvollständig");
        std::memset(row + done, file[at++], count);
      }
      done += count;
    }
  }
  return true;
}

// All rows are packed in memory before the target is opened, so cancelling leaves an existing file
// as it was.
bool WritePacFile(raster::RasterState& state, std::span<const uint8_t> bits,
                  const raster::RasterDesc& desc, const std::string& path) {
  if (desc.width <= 0 || desc.height <= 0 || desc.width > raster::kMaxImageSide ||
      desc.height > raster::kMaxImageSide ||
      bits.size() < static_cast<size_t>(desc.bytesPerRow) * desc.height) {
    state.lastRasterMessage = "Kein Bild zum Speichern";
    return false;
  }
  std::vector<uint8_t> data(std::begin(kMagic), std::end(kMagic));
  AppendLe16(data, kVersion);
  AppendLe16(data, static_cast<uint32_t>(desc.width));
  AppendLe16(data, static_cast<uint32_t>(desc.height));
  AppendLe16(data, PpmToDpi(desc.xResolution));
  AppendLe16(data, PpmToDpi(desc.yResolution));
  const size_t rowLength = raster::PackedBytesFor(desc.width);
  for (int y = 0; y < desc.height; ++y) {
    raster::ReportProgress(state, y, desc.height);
    if (state.rasterCancelRequested) return false;
    PackBitsRow(bits.subspan(static_cast<size_t>(y) * desc.bytesPerRow, rowLength), data);
  }
  platform::ReplacementFile out;
  if (!out.Open(path)) {
    state.lastRasterMessage = "Kann PAC File nicht zum Schreiben öffnen";
    return false;
  }
  if (std::fwrite(data.data(), 1, data.size(), out.File()) != data.size() || !out.Commit()) {
    out.Discard();
    state.lastRasterMessage = "Fehler beim Schreiben der PAC-Bilddaten";
    return false;
  }
  return true;
}

}  // namespace pixtra::editor
