// PCX, one plane of one bit: a 128-byte header and run-length coded rows.
// The colours of the two pixel values are the first two entries of the
// header's palette. The writer stores bit value 1 as black with the palette
// white, black: that is how every reader sees such a file, also those that
// ignore the palette of a 1-bit file and take 1 as black. The reader follows
// the palette when its first colour is the lighter one; otherwise (the
// suite's older files, palettes left empty) bit value 0 is black.

#include <algorithm>
#include <vector>

#include "codec_rows.h"
#include "codec_support.h"
#include "file_io.h"
#include "platform/byte_order.h"
#include "raster/byte_stream.h"
#include "raster/raster_codecs.h"
#include "raster/resolution.h"

namespace pixtra::raster {

using platform::LoadLe16;
using platform::StoreLe16;

namespace {

constexpr size_t kHeaderSize = 128;
constexpr const char* kBadRows = "Fehler beim Einlesen der PCX-Bilddaten";
constexpr const char* kBadWrite = "Fehler beim Schreiben der PCX-Bilddaten";

// Decodes one row of decodedLength bytes; bytes past the memory row are
// dropped, and a run that overshoots the row is finished in this row.
bool DecodePcxRow(ByteStream& in, uint8_t* row, size_t rowBytes, size_t decodedLength) {
  size_t k = 0;
  while (k < decodedLength) {
    const int c = in.GetByte();
    if (c < 0) return false;
    if ((c & 0xC0) == 0xC0) {
      const int v = in.GetByte();
      if (v < 0) return false;
      const size_t run = static_cast<size_t>(c & 0x3F);
      if (k < rowBytes) std::fill_n(row + k, std::min(run, rowBytes - k), static_cast<uint8_t>(v));
      k += run;
    } else {
      if (k < rowBytes) row[k] = static_cast<uint8_t>(c);
      ++k;
    }
  }
  return true;
}

// Run-length codes one row; a byte with both top bits set always goes as a run.
bool EncodePcxRow(ByteStream& out, const std::vector<uint8_t>& row) {
  const size_t length = row.size();
  for (size_t k = 0; k < length;) {
    const uint8_t b = row[k];
    size_t j = 1;
    while (j < 63 && k + j < length && row[k + j] == b) ++j;
    bool ok;
    if (b < 0xC0 && j == 1) {
      ok = out.PutByte(b) >= 0;
    } else {
      ok = out.PutByte(static_cast<uint8_t>(0xC0 | j)) >= 0 && out.PutByte(b) >= 0;
    }
    if (!ok) return false;
    k += j;
  }
  return true;
}

int PaletteLuminance(const uint8_t* rgb) { return rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29; }

uint16_t PpmToDpiWord(int32_t ppm) {
  return static_cast<uint16_t>(std::clamp(PpmToDpi(ppm), 0, 65535));
}

}  // namespace

bool ReadPcxFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  uint8_t h[kHeaderSize];
  if (!OpenWithHeader(state, path, file, h, sizeof h, "Kann PCX File nicht öffnen",
                      "Anfang des PCX-Files fehlerhaft")) {
    return false;
  }
  if (h[3] != 1 || h[65] != 1) {
    state.lastRasterMessage = "Nur monochrome PCX-Files unterstützt";
    return false;
  }
  const auto word = [&](int offset) { return static_cast<int16_t>(LoadLe16(&h[offset])); };
  const int64_t width = int64_t{word(8)} - word(4) + 1;
  const int64_t height = int64_t{word(10)} - word(6) + 1;
  if (!CheckImageSize(state, width, height, "PCX")) return false;
  const size_t decodedLength = size_t{h[65]} * LoadLe16(&h[66]);
  // Shorter rows would leave the right part of every row undefined.
  if (decodedLength < static_cast<size_t>(PackedBytesFor(static_cast<int>(width)))) {
    state.lastRasterMessage = "Falsche Zeilenlänge im PCX-File";
    return false;
  }
  // A run of at most 63 bytes takes two file bytes.
  if (!FileCanHold(file.Remaining(), static_cast<int>(height), (decodedLength + 62) / 63)) {
    state.lastRasterMessage = kBadRows;
    return false;
  }
  SetDescSize(desc, static_cast<int>(width), static_cast<int>(height));
  desc.xResolution = DpiToPpm(LoadLe16(&h[12]));
  desc.yResolution = DpiToPpm(LoadLe16(&h[14]));
  if (!AllocateBits(desc)) {
    state.lastRasterMessage = kNoMemoryToLoad;
    return false;
  }
  ByteStream in;
  in.Begin(file.Get());
  const size_t rowBytes = static_cast<size_t>(desc.bytesPerRow);
  const bool invert = PaletteLuminance(&h[16]) > PaletteLuminance(&h[19]);
  return ReadRows(state, desc, kBadRows, [&](uint8_t* row) {
    if (!DecodePcxRow(in, row, rowBytes, decodedLength)) return false;
    if (invert) InvertBytes(row, rowBytes);
    return true;
  });
}

bool WritePcxFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann PCX File nicht zum Schreiben öffnen";
    return false;
  }
  const size_t length = PackedBytesFor(desc.width);
  uint8_t h[kHeaderSize] = {};
  h[0] = 10;
  h[1] = 2;
  h[2] = 1;
  h[3] = 1;
  StoreLe16(&h[8], static_cast<uint32_t>(desc.width - 1));
  StoreLe16(&h[10], static_cast<uint32_t>(desc.height - 1));
  StoreLe16(&h[12], PpmToDpiWord(desc.xResolution));
  StoreLe16(&h[14], PpmToDpiWord(desc.yResolution));
  h[16] = h[17] = h[18] = 255;  // colour 0 white, colour 1 black
  h[65] = 1;
  StoreLe16(&h[66], static_cast<uint32_t>(length));
  if (!file.WriteAll(h, sizeof h)) {
    state.lastRasterMessage = "Kann PCX-File-Informationen nicht schreiben";
    return false;
  }
  ByteStream out;
  out.Begin(file.Get());
  return WriteRows(state, bits, desc, length, file, &out, kBadWrite,
                   [&](std::vector<uint8_t>& row) {
                     InvertBytes(row.data(), row.size());
                     return EncodePcxRow(out, row);
                   });
}

}  // namespace pixtra::raster
