/*
 * Reads and writes one-bit OS/2 BMP files. A read loads the whole file, looks at the size field of
 * the info header and handles the 12-byte header and the OS/2 2.x lengths here, while other header
 * sizes go to the raster codec. Both public writers end in Write, which differs between them only
 * in header length, field widths and palette entry size. In memory the top row comes first and a 0
 * bit is the darker colour; in the file the rows run bottom-up, so both directions turn the order
 * round.
 */
#include "editor/os2_bmp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/byte_order.h"
#include "platform/safe_file.h"
#include "raster/raster_codecs.h"

namespace pixtra::editor {

using platform::AppendLe16;
using platform::AppendLe32;
using platform::LoadLe16;
using platform::LoadLe32;

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kV1Header = 12;
constexpr uint32_t kV2Header = 64;
constexpr uint32_t kV2Least = 16;  // an OS/2 2.x header may end after any field from here on

// Rows in the file are padded to whole 32-bit words: a width of 33 gives (33 + 31) / 32 = 2 words,
// so 8 bytes.
uint32_t FileRowBytes(int width) { return static_cast<uint32_t>((width + 31) / 32) * 4; }

// Resets the descriptor along with setting the message, so a caller never sees a half-filled image
// after a refusal.
bool Refuse(raster::RasterState& state, raster::RasterDesc& desc, const char* why) {
  state.lastRasterMessage = why;
  desc = raster::RasterDesc{};
  return false;
}

// Palette bytes are stored blue, green, red. The weights add up to 1000 and the sum is left
// undivided, because the results are only compared with each other.
int Luminance(const uint8_t* bgr) { return bgr[0] * 114 + bgr[1] * 587 + bgr[2] * 299; }

// Needs rows of desc.bytesPerRow bytes, top row first. The image goes through a ReplacementFile,
// so path receives it on Commit and a failed or cancelled save ends in Discard.
bool Write(raster::RasterState& state, std::span<const uint8_t> bits,
           const raster::RasterDesc& desc, const std::string& path, bool v2) {
  if (desc.width <= 0 || desc.height <= 0 || desc.width > raster::kMaxImageSide ||
      desc.height > raster::kMaxImageSide ||
      bits.size() < static_cast<size_t>(desc.bytesPerRow) * desc.height) {
    state.lastRasterMessage = "Kein Bild zum Speichern";
    return false;
  }
  const uint32_t rowBytes = FileRowBytes(desc.width);
  const uint32_t header = v2 ? kV2Header : kV1Header;
  const uint32_t palette = v2 ? 8 : 6;
  // Pixel data starts right behind the palette: 14 + 12 + 6 = 32 for the short header, 14 + 64 + 8
  // = 86 for the long one.
  const uint32_t offset = kFileHeader + header + palette;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(desc.height);
  std::vector<uint8_t> h;
  h.push_back('B');
  h.push_back('M');
  AppendLe32(h, offset + imageBytes);
  AppendLe32(h, 0);
  AppendLe32(h, offset);
  AppendLe32(h, header);
  if (v2) {
    AppendLe32(h, static_cast<uint32_t>(desc.width));
    AppendLe32(h, static_cast<uint32_t>(desc.height));
    AppendLe16(h, 1);
    AppendLe16(h, 1);
    AppendLe32(h, 0);  // no compression
    AppendLe32(h, imageBytes);
    AppendLe32(h, static_cast<uint32_t>(std::max(desc.xResolution, 0)));
    AppendLe32(h, static_cast<uint32_t>(std::max(desc.yResolution, 0)));
    AppendLe32(h, 2);
    AppendLe32(h, 2);
    // Must come before the palette is added: it pads the header to its declared 64 bytes, so the
    // palette lands where the offset field expects it.
    h.resize(kFileHeader + kV2Header, 0);  // units, recording, rendering, ...: all 0
    h.insert(h.end(), {0, 0, 0, 0, 255, 255, 255, 0});
  } else {
    AppendLe16(h, static_cast<uint32_t>(desc.width));
    AppendLe16(h, static_cast<uint32_t>(desc.height));
    AppendLe16(h, 1);
    AppendLe16(h, 1);
    h.insert(h.end(), {0, 0, 0, 255, 255, 255});
  }
  platform::ReplacementFile out;
  if (!out.Open(path)) {
    state.lastRasterMessage = "Kann BMP File nicht zum Schreiben öffnen";
    return false;
  }
  std::FILE* f = out.File();
  bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
  std::vector<uint8_t> row(rowBytes, 0);
  // The row length in memory may differ from the one in the file. The shorter one is copied, and
  // any surplus bytes of the file row stay 0.
  const size_t used = std::min<size_t>(rowBytes, static_cast<size_t>(desc.bytesPerRow));
  for (int y = desc.height - 1; ok && y >= 0; --y) {
    raster::ReportProgress(state, desc.height - 1 - y, desc.height);
    // A cancelled save returns false without setting a message of its own.
    if (state.rasterCancelRequested) {
      out.Discard();
      return false;
    }
    std::copy_n(bits.data() + static_cast<size_t>(y) * desc.bytesPerRow, used, row.begin());
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  if (!ok || !out.Commit()) {
    out.Discard();
    state.lastRasterMessage = "Fehler beim Schreiben der BMP-Bilddaten";
    return false;
  }
  return true;
}

}  // namespace

bool ReadAnyBmpFile(raster::RasterState& state, const std::string& path, raster::RasterDesc& desc) {
  state.lastRasterMessage.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refuse(state, desc, "Kann BMP File nicht öffnen");
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  // The four extra bytes make sure that the header size field can be read.
  if (file.size() < kFileHeader + 4 || file[0] != 'B' || file[1] != 'M')
    return Refuse(state, desc, "Keine BMP-Datei");
  const uint32_t header = LoadLe32(&file[kFileHeader]);
  const bool v1 = header == kV1Header;
  // Windows headers (40, 52, 56 bytes and the longer ones) are the raster codec's.
  if (!v1 &&
      (header < kV2Least || header > kV2Header || header == 40 || header == 52 || header == 56))
    return raster::ReadBmpFile(state, path, desc);
  if (file.size() < kFileHeader + header) return Refuse(state, desc, "BMP-Header unvollständig");
  const uint8_t* h = &file[kFileHeader];
  const int64_t width = v1 ? LoadLe16(h + 4) : static_cast<int32_t>(LoadLe32(h + 4));
  const int64_t height = v1 ? LoadLe16(h + 6) : static_cast<int32_t>(LoadLe32(h + 8));
  const uint32_t planes = v1 ? LoadLe16(h + 8) : LoadLe16(h + 12);
  const uint32_t bitCount = v1 ? LoadLe16(h + 10) : LoadLe16(h + 14);
  // A header of 16 bytes ends after the bit count. The compression field occupies bytes 16 to 19,
  // so it exists from length 20 on and counts as 0 before that.
  const uint32_t compression = !v1 && header >= 20 ? LoadLe32(h + 16) : 0;
  if (width <= 0 || height <= 0 || width > raster::kMaxImageSide || height > raster::kMaxImageSide)
    return Refuse(state, desc, "Ungültige Bildgröße");
  if (planes != 1 || bitCount != 1 || compression != 0)
    return Refuse(state, desc, "Nur einfarbige, ungepackte BMP-Dateien");
  const size_t entry = v1 ? 3 : 4;
  const size_t paletteAt = kFileHeader + header;
  const uint32_t offset = LoadLe32(&file[10]);
  // Both palette entries must be in the file, and the pixels may not start inside them.
  if (file.size() < paletteAt + 2 * entry || offset < paletteAt + 2 * entry)
    return Refuse(state, desc, "BMP-Farbtabelle unvollständig");
  const uint32_t rowBytes = FileRowBytes(static_cast<int>(width));
  // The offset is tested first so that the subtraction cannot wrap, and the product is formed in
  // 64 bits.
  if (offset > file.size() || file.size() - offset < static_cast<uint64_t>(rowBytes) * height)
    return Refuse(state, desc, "BMP-Bilddaten unvollständig");
  // The darker colour is ink, whichever index it has.
  const bool inverted = Luminance(&file[paletteAt]) > Luminance(&file[paletteAt + entry]);
  raster::SetDescSize(desc, static_cast<int>(width), static_cast<int>(height));
  desc.bits.assign(desc.imageSize, 0);
  // The two resolution fields end at byte 32, so shorter headers leave the resolution at 0.
  desc.xResolution = !v1 && header >= 32 ? static_cast<int32_t>(LoadLe32(h + 24)) : 0;
  desc.yResolution = !v1 && header >= 32 ? static_cast<int32_t>(LoadLe32(h + 28)) : 0;
  if (desc.xResolution < 0) desc.xResolution = 0;
  if (desc.yResolution < 0) desc.yResolution = 0;
  const size_t used = std::min<size_t>(rowBytes, static_cast<size_t>(desc.bytesPerRow));
  for (int y = 0; y < desc.height; ++y) {
    raster::ReportProgress(state, y, desc.height);
    // Cancelling still returns true, with the rows not yet reached left at 0. The caller has to
    // look at rasterCancelRequested.
    if (state.rasterCancelRequested) break;
    const uint8_t* src = &file[offset + static_cast<size_t>(desc.height - 1 - y) * rowBytes];
    uint8_t* dst = desc.bits.data() + static_cast<size_t>(y) * desc.bytesPerRow;
    for (size_t i = 0; i < used; ++i) dst[i] = inverted ? static_cast<uint8_t>(~src[i]) : src[i];
  }
  return true;
}

bool WriteOs2v1BmpFile(raster::RasterState& state, std::span<const uint8_t> bits,
                       const raster::RasterDesc& desc, const std::string& path) {
  return Write(state, bits, desc, path, false);
}

bool WriteOs2v2BmpFile(raster::RasterState& state, std::span<const uint8_t> bits,
                       const raster::RasterDesc& desc, const std::string& path) {
  return Write(state, bits, desc, path, true);
}

}  // namespace pixtra::editor
