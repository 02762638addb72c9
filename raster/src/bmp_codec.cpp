// Windows BMP, monochrome: 54-byte headers, two colour entries (ignored when
// reading: bit value 0 is always black), rows bottom-up padded to 4 bytes.
// The reader also takes the larger info headers of current programs (52, 56,
// 108 and 124 bytes) and rows stored top-down (a negative height).

#include <vector>

#include "codec_rows.h"
#include "codec_support.h"
#include "file_io.h"
#include "platform/byte_order.h"
#include "raster/raster_codecs.h"

namespace pixtra::raster {

using platform::LoadLe16;
using platform::LoadLe32;
using platform::StoreLe16;
using platform::StoreLe32;

namespace {

constexpr size_t kHeaderSize = 54;
constexpr size_t kColourTableSize = 8;

uint32_t BmpFileRowBytes(int64_t width) { return static_cast<uint32_t>((width + 31) / 32) * 4; }

// BITMAPINFOHEADER and its later extensions, which only add fields after it.
bool IsWindowsInfoHeader(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

bool ReadBmpFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  uint8_t h[kHeaderSize + kColourTableSize];
  if (!OpenWithHeader(state, path, file, h, sizeof h, "Kann BMP File nicht öffnen",
                      "Anfang des BMP-Files fehlerhaft")) {
    return false;
  }
  if (LoadLe16(&h[0]) != 0x4D42) {
    state.lastRasterMessage = "Scheinbar kein BMP-File";
    return false;
  }
  if (!IsWindowsInfoHeader(LoadLe32(&h[14]))) {
    state.lastRasterMessage = "Kein  Windows 3.0 Standard BMP-File";
    return false;
  }
  if (LoadLe16(&h[26]) != 1 || LoadLe16(&h[28]) != 1) {
    state.lastRasterMessage = "Nur monochrome BMP-Files unterstützt";
    return false;
  }
  if (LoadLe32(&h[30]) != 0) {
    state.lastRasterMessage = "Keine komprimierten BMP-Files unterstützt";
    return false;
  }
  const int64_t width = static_cast<int32_t>(LoadLe32(&h[18]));
  int64_t height = static_cast<int32_t>(LoadLe32(&h[22]));
  const RowOrder order = height < 0 ? RowOrder::kTopDown : RowOrder::kBottomUp;
  if (height < 0 && width >= 0) height = -height;
  if (!CheckImageSize(state, width, height, "BMP")) return false;
  const uint32_t fileRow = BmpFileRowBytes(width);
  if (!file.Seek(LoadLe32(&h[10])) || !FileCanHold(file.Remaining(), height, fileRow)) {
    state.lastRasterMessage = "Fehler beim Einlesen der BMP-Bilddaten";
    return false;
  }
  SetDescSize(desc, static_cast<int>(width), static_cast<int>(height));
  desc.xResolution = static_cast<int32_t>(LoadLe32(&h[38]));
  desc.yResolution = static_cast<int32_t>(LoadLe32(&h[42]));
  if (!AllocateBits(desc)) {
    state.lastRasterMessage = kNoMemoryToLoad;
    return false;
  }
  // The file row is the memory row plus 0 or 2 padding bytes.
  const size_t padding = fileRow - static_cast<uint32_t>(desc.bytesPerRow);
  uint8_t skip[2];
  return ReadRows(
      state, desc, "Fehler beim Einlesen der BMP-Bilddaten",
      [&](uint8_t* row) {
        return file.ReadExactly(row, desc.bytesPerRow) && file.ReadExactly(skip, padding);
      },
      order);
}

bool WriteBmpFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann BMP File nicht zum Schreiben öfffnen";
    return false;
  }
  const uint32_t fileRow = BmpFileRowBytes(desc.width);
  const uint32_t size = fileRow * static_cast<uint32_t>(desc.height);
  uint8_t h[kHeaderSize + kColourTableSize] = {};
  h[0] = 'B';
  h[1] = 'M';
  StoreLe32(&h[2], size + 62);
  StoreLe32(&h[10], 62);
  StoreLe32(&h[14], 40);
  StoreLe32(&h[18], static_cast<uint32_t>(desc.width));
  StoreLe32(&h[22], static_cast<uint32_t>(desc.height));
  StoreLe16(&h[26], 1);
  StoreLe16(&h[28], 1);
  StoreLe32(&h[34], size);
  // The whole 32-bit resolution: its low 16 bits alone would lose every
  // resolution above 832 dpi.
  StoreLe32(&h[38], static_cast<uint32_t>(desc.xResolution));
  StoreLe32(&h[42], static_cast<uint32_t>(desc.yResolution));
  h[58] = h[59] = h[60] = 0xFF;  // colour 1 white
  if (!file.WriteAll(h, sizeof h)) {
    state.lastRasterMessage = "Kann BMP-Header nicht schreiben";
    return false;
  }
  // The file row is the memory row plus 0 or 2 zero bytes.
  const uint8_t padding[2] = {};
  const size_t paddingBytes = fileRow - static_cast<uint32_t>(desc.bytesPerRow);
  return WriteRows(
      state, bits, desc, static_cast<size_t>(desc.bytesPerRow), file, nullptr,
      "Fehler beim Schreiben der BMP-Bilddaten",
      [&](const std::vector<uint8_t>& row) {
        return file.WriteAll(row.data(), row.size()) && file.WriteAll(padding, paddingBytes);
      },
      RowOrder::kBottomUp);
}

}  // namespace pixtra::raster
