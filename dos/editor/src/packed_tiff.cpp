/*
 * Writes a one-bit image as a little-endian TIFF with a single PackBits strip, and supplies the
 * row packer that the PAC writer uses as well. The rows are packed first, because the directory in
 * front of them has to state their total size. Header, directory, the two resolution fractions and
 * the pixels then follow each other at offsets fixed by the constants below.
 */
#include "editor/packed_tiff.h"

#include <algorithm>
#include <cstdio>

#include "platform/byte_order.h"
#include "platform/safe_file.h"

namespace pixtra::editor {

using platform::AppendLe16;
using platform::AppendLe32;

namespace {

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
constexpr uint32_t kEntries = 13;
// 8 bytes of header, 2 for the entry count, 13 * 12 for the entries and 4 for the next directory
// make 170; the two fractions take 16 more, so the pixels begin at 186. kEntries must match the
// number of entry calls or these offsets shift.
constexpr uint32_t kRationals = 8 + 2 + 12 * kEntries + 4;  // after the directory
constexpr uint32_t kPixels = kRationals + 16;

}  // namespace

// Appends one coded row to out. For AA AA AA 01 02 the run of three gives FE AA, and the two
// remaining bytes give 01 01 02.
void PackBitsRow(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      // A run is at most 128 long, so this byte goes down to -127 and never becomes -128, which
      // decoders skip.
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // Literal bytes up to the next run of two or more.
    size_t n = 1;
    // Stops in front of two equal bytes, so that the next round can code them as a run.
    while (i + n < row.size() && n < 128 &&
           !(i + n + 1 < row.size() && row[i + n] == row[i + n + 1]))
      ++n;
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
               row.begin() + static_cast<std::ptrdiff_t>(i + n));
    i += n;
  }
}

bool WritePackedTiffFile(raster::RasterState& state, std::span<const uint8_t> bits,
                         const raster::RasterDesc& desc, const std::string& path) {
  if (desc.width <= 0 || desc.height <= 0 ||
      bits.size() < static_cast<size_t>(desc.bytesPerRow) * desc.height) {
    state.lastRasterMessage = "Kein Bild zum Speichern";
    return false;
  }
  const size_t rowLength = raster::PackedBytesFor(desc.width);
  std::vector<uint8_t> pixels;
  for (int y = 0; y < desc.height; ++y) {
    raster::ReportProgress(state, y, desc.height);
    if (state.rasterCancelRequested) return false;
    PackBitsRow(bits.subspan(static_cast<size_t>(y) * desc.bytesPerRow, rowLength), pixels);
  }
  std::vector<uint8_t> h{'I', 'I'};
  AppendLe16(h, 42);
  AppendLe32(h, 8);
  AppendLe16(h, kEntries);
  // Writes 12 bytes with a value count of 1. A short value fills the first two of the four value
  // bytes, and the rest is padding. TIFF requires the tags in ascending order, so a new entry has
  // to go in its sorted place.
  const auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    AppendLe16(h, tag);
    AppendLe16(h, type);
    AppendLe32(h, 1);
    if (type == kShort) {
      AppendLe16(h, value);
      AppendLe16(h, 0);
    } else {
      AppendLe32(h, value);
    }
  };
  entry(254, kLong, 0);
  entry(256, kLong, static_cast<uint32_t>(desc.width));
  entry(257, kLong, static_cast<uint32_t>(desc.height));
  entry(258, kShort, 1);
  entry(259, kShort, 32773);  // PackBits
  entry(262, kShort, 1);      // 0 is black
  // The whole image is one strip, which is why the rows per strip equal the height and one offset
  // and one size are enough.
  entry(273, kLong, kPixels);
  entry(277, kShort, 1);
  entry(278, kLong, static_cast<uint32_t>(desc.height));
  entry(279, kLong, static_cast<uint32_t>(pixels.size()));
  // A fraction does not fit in the value field, so the entry holds the file offset of its two
  // numbers.
  entry(282, kRational, kRationals);
  entry(283, kRational, kRationals + 8);
  entry(296, kShort, 3);  // centimetre
  AppendLe32(h, 0);       // no further directory
  // Pixels per metre over 100: pixels per centimetre.
  AppendLe32(h, static_cast<uint32_t>(std::max(desc.xResolution, 0)));
  AppendLe32(h, 100);
  AppendLe32(h, static_cast<uint32_t>(std::max(desc.yResolution, 0)));
  AppendLe32(h, 100);
  platform::ReplacementFile out;
  if (!out.Open(path)) {
    state.lastRasterMessage = "Kann TIF File nicht zum Schreiben öffnen";
    return false;
  }
  std::FILE* f = out.File();
  const bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size() &&
                  std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
  if (!ok || !out.Commit()) {
    out.Discard();
    state.lastRasterMessage = "Fehler beim Schreiben der TIF-Bilddaten";
    return false;
  }
  return true;
}

}  // namespace pixtra::editor
