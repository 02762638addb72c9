// Portable bitmap: "P4", the size line, rows of ceil(width / 8) bytes with
// bit value 1 black; "P1" files hold the pixels as the digits 0 and 1 (1
// black) between white space and comments instead. No resolution: images
// read get 300 dpi.

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "codec_rows.h"
#include "codec_support.h"
#include "file_io.h"
#include "raster/byte_stream.h"
#include "raster/raster_codecs.h"
#include "raster/resolution.h"

namespace pixtra::raster {

namespace {

constexpr size_t kMaxLine = 199;

// One header line: ends at LF, CR, NUL or the end of the data; the ending
// byte is consumed; characters past kMaxLine are dropped.
std::string ReadLine(ByteStream& in, uint64_t& consumed) {
  std::string line;
  for (;;) {
    int c = in.GetByte();
    if (c < 0) break;
    ++consumed;
    if (c == '\n' || c == '\r' || c == 0) break;
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
  }
  return line;
}

// A decimal number after optional white space and sign, as "%d" reads it;
// values beyond the int range are clamped (and then refused as sizes).
std::optional<int64_t> ParseNumber(const std::string& s, size_t& i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
  int64_t v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = std::min<int64_t>(v * 10 + (s[i++] - '0'), int64_t{1} << 40);
  }
  return negative ? -v : v;
}

// One row of a plain ("P1") file: `width` digits, white space and comments
// between them skipped.
bool ReadPlainRow(ByteStream& in, uint8_t* row, int width) {
  for (int x = 0; x < width;) {
    const int c = in.GetByte();
    if (c == '0' || c == '1') {
      if (c == '0') row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      ++x;
    } else if (c == '#') {
      int d;
      do {
        d = in.GetByte();
      } while (d >= 0 && d != '\n' && d != '\r');
    } else if (c < 0 || !std::isspace(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadPbmFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann PBM File nicht öffnen";
    return false;
  }
  ByteStream in;
  in.Begin(file.Get());
  uint64_t consumed = 0;
  const std::string magic = ReadLine(in, consumed);
  std::string sizeLine;
  do {
    sizeLine = ReadLine(in, consumed);
  } while (!sizeLine.empty() && sizeLine[0] == '#');
  if (magic.empty() || magic[0] != 'P') {
    state.lastRasterMessage = "Scheinbar kein PBM-File";
    return false;
  }
  size_t i = 0;
  std::optional<int64_t> width = ParseNumber(sizeLine, i);
  std::optional<int64_t> height = width ? ParseNumber(sizeLine, i) : std::nullopt;
  if (!width || !height) {
    state.lastRasterMessage = "Keine Bildgröße im PBM-File";
    return false;
  }
  if (!CheckImageSize(state, *width, *height, "PBM")) return false;
  const bool plain = magic.size() >= 2 && magic[1] == '1';
  // A plain row takes at least one digit per pixel.
  const size_t fileRow =
      plain ? static_cast<size_t>(*width) : PackedBytesFor(static_cast<int>(*width));
  auto size = file.Size();
  std::optional<uint64_t> remaining;
  if (size) remaining = *size > consumed ? *size - consumed : 0;
  if (!FileCanHold(remaining, static_cast<int>(*height), fileRow)) {
    state.lastRasterMessage = "Fehler beim Einlesen der PBM-Bilddaten";
    return false;
  }
  SetDescSize(desc, static_cast<int>(*width), static_cast<int>(*height));
  desc.xResolution = desc.yResolution = kDefaultPixelsPerMetre;
  if (!AllocateBits(desc)) {
    state.lastRasterMessage = kNoMemoryToLoad;
    return false;
  }
  return ReadRows(state, desc, "Fehler beim Einlesen der PBM-Bilddaten", [&](uint8_t* row) {
    if (plain) return ReadPlainRow(in, row, desc.width);
    if (in.GetBytes(row, fileRow) != fileRow) return false;
    InvertBytes(row, fileRow);
    return true;
  });
}

bool WritePbmFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann PBM File nicht zum Schreiben öffnen";
    return false;
  }
  ByteStream out;
  out.Begin(file.Get());
  char header[32];
  int n = std::snprintf(header, sizeof header, "P4\n%d %d%c", desc.width, desc.height, 10);
  out.PutBytes(reinterpret_cast<const uint8_t*>(header), static_cast<size_t>(n));
  const size_t fileRow = PackedBytesFor(desc.width);
  return WriteRows(state, bits, desc, fileRow, file, &out,
                   "Fehler beim Schreiben der PBM-Bilddaten", [&](std::vector<uint8_t>& row) {
                     InvertBytes(row.data(), fileRow);
                     return out.PutBytes(row.data(), fileRow) == fileRow;
                   });
}

}  // namespace pixtra::raster
