/*
 * Turns the emulated video memory into host pixels and into greyscale PNG files. ConvertScaled
 * does the work for text and both graphics layouts: it builds one unscaled line, widens it and
 * repeats it downwards by the factors from ScaleFor. CaptureScreen runs the same conversion at 1:1
 * and keeps one byte per pixel, which WritePng then packs.
 */
#include "pc/screen_image.h"

#include <zlib.h>

#include "platform/safe_file.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace pixtra::pc {

namespace {

constexpr uint32_t kLight = 0xFFFFFFFF;
constexpr uint32_t kDark = 0xFF000000;

// Eight 32-bit pixels for every byte value.
struct ByteExpansion {
  std::array<std::array<uint32_t, 8>, 256> pixels;
  // Bit 7 is the leftmost pixel: 0x80 expands to one light pixel and seven dark ones.
  ByteExpansion() {
    for (int v = 0; v < 256; ++v)
      for (int b = 0; b < 8; ++b) pixels[v][b] = (v & (0x80 >> b)) ? kLight : kDark;
  }
};
const ByteExpansion& Expansion() {
  // Built on the first call and shared afterwards; at 256 times 8 pixels it takes 8 KB.
  static const ByteExpansion table;
  return table;
}

// Hercules rows are spread over four banks 0x2000 apart. The last one, y = 347, lies in bank 3 at
// 86 * 90, offset 32316, so a page stays within 32 KB.
uint32_t GraphicsRowOffset(const DisplayFrame& f, int y) {
  if (f.kind == DisplayFrame::Kind::HerculesGraphics)
    return static_cast<uint32_t>((y % 4) * 0x2000 + (y / 4) * f.bytesPerRow);
  return static_cast<uint32_t>(y * f.bytesPerRow);
}

// Colours collapse to three greys: 0 is black, a set bit 3 is white, and the rest is AA grey.
uint32_t TextColour(uint8_t nibble) {
  if (nibble == 0) return kDark;
  return nibble & 0x08 ? kLight : 0xFFAAAAAA;
}

// One text row (8 pixel rows) of 80 cells into 32-bit pixels, unscaled.
void TextRow(const Memory& memory, const DisplayFrame& f, int row, int line, uint32_t* out) {
  // The glyphs come from emulated memory, where the Pc constructor placed them: 128 characters of
  // 8 bytes in each half.
  const auto& font = memory.Span(kRomFont.segment, kRomFont.offset, 1024);
  const auto& upper = memory.Span(kUpperFont.segment, kUpperFont.offset, 1024);
  for (int c = 0; c < f.width; ++c) {
    const uint16_t at = static_cast<uint16_t>((row * f.width + c) * 2);
    const uint8_t ch = memory.Byte(f.segment, at);
    const uint8_t attr = memory.Byte(f.segment, static_cast<uint16_t>(at + 1));
    const uint8_t bits = ch < 128 ? font[ch * 8 + line] : upper[(ch - 128) * 8 + line];
    // The background takes three bits, so bit 7 of the attribute has no effect and a background is
    // black or grey, not white.
    const uint32_t fg = TextColour(attr & 0x0F), bg = TextColour((attr >> 4) & 0x07);
    for (int b = 0; b < 8; ++b) out[c * 8 + b] = (bits & (0x80 >> b)) ? fg : bg;
  }
}

}  // namespace

// Gives the height of a pixel relative to its width on a 4:3 screen. 640 by 480 yields 1.0,
// Hercules 540 / 348 = 1.55, text 480 / 200 = 2.4. An empty frame yields 1.0 instead of dividing
// by zero.
double PixelAspect(const DisplayFrame& f) {
  const int h = f.kind == DisplayFrame::Kind::Text ? f.height * 8 : f.height;
  const int w = f.kind == DisplayFrame::Kind::Text ? f.width * 8 : f.width;
  if (h == 0 || w == 0) return 1.0;
  return (w * 3.0 / 4.0) / h;
}

ScaleFactors ScaleFor(const DisplayFrame& f, int scale) {
  scale = std::max(1, scale);
  // The vertical factor is rounded to whole rows: text at scale 2 gives 4.8 and so 5.
  return {scale, std::max(1, static_cast<int>(std::lround(scale * PixelAspect(f))))};
}

// The stride counts 32-bit pixels, not bytes, and must be at least the scaled width. The buffer
// needs room for the unscaled height times s.y such rows.
void ConvertScaled(const Memory& memory, const DisplayFrame& f, ScaleFactors s, uint32_t* out,
                   int stride) {
  const auto& table = Expansion().pixels;
  const int pixelRows = f.kind == DisplayFrame::Kind::Text ? f.height * 8 : f.height;
  const int width = f.kind == DisplayFrame::Kind::Text ? f.width * 8 : f.width;
  std::vector<uint32_t> native(static_cast<size_t>(width));
  for (int y = 0; y < pixelRows; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * s.y * stride;
    // Without widening the line goes straight to its destination. Otherwise it needs its own
    // buffer, since widening in place would overwrite pixels not yet read.
    uint32_t* line = s.x == 1 ? row : native.data();
    if (f.kind == DisplayFrame::Kind::Text) {
      TextRow(memory, f, y / 8, y % 8, line);
    } else {
      auto bytes = memory.Span(f.segment, static_cast<uint16_t>(GraphicsRowOffset(f, y)),
                               static_cast<uint32_t>(f.bytesPerRow));
      // One byte becomes 8 pixels of 4 bytes, hence 32. The line buffer fits because the width is
      // 8 times bytesPerRow, as in 90 * 8 = 720.
      for (int b = 0; b < f.bytesPerRow; ++b) std::memcpy(line + b * 8, table[bytes[b]].data(), 32);
    }
    if (s.x == 2) {
      for (int x = 0; x < width; ++x) row[2 * x] = row[2 * x + 1] = line[x];
    } else if (s.x > 2) {
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < s.x; ++k) row[x * s.x + k] = line[x];
    }
    // Repeats the finished first row, so the conversion runs once per emulated row.
    for (int k = 1; k < s.y; ++k)
      std::memcpy(row + static_cast<size_t>(k) * stride, row, sizeof(uint32_t) * width * s.x);
  }
}

ScreenImage CaptureScreen(const Memory& memory, const DisplayFrame& f) {
  ScreenImage image;
  if (f.kind == DisplayFrame::Kind::Blank) {
    // A blank screen has nothing to convert and becomes a black picture of fixed size.
    image.width = 640;
    image.height = 200;
    image.pixels.assign(640 * 200, 0);
    return image;
  }
  image.width = f.kind == DisplayFrame::Kind::Text ? f.width * 8 : f.width;
  image.height = f.kind == DisplayFrame::Kind::Text ? f.height * 8 : f.height;
  std::vector<uint32_t> argb(static_cast<size_t>(image.width) * image.height);
  ConvertScaled(memory, f, {1, 1}, argb.data(), image.width);
  image.pixels.resize(argb.size());
  // The three possible colours are pure greys, so the low byte stands for the whole pixel.
  for (size_t i = 0; i < argb.size(); ++i) image.pixels[i] = static_cast<uint8_t>(argb[i] & 0xFF);
  return image;
}

namespace {

// PNG stores numbers with the high byte first: 640 becomes 00 00 02 80.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers type and data but not the length, so it starts after the length field.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const ScreenImage& image, const std::filesystem::path& path, std::string& message) {
  std::vector<uint8_t> raw;
  // Each row carries one extra byte in front for its filter type.
  raw.reserve(static_cast<size_t>(image.height) * (image.width + 1));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width,
               image.pixels.begin() + static_cast<ptrdiff_t>(y + 1) * image.width);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    message = "PNG: Kompression fehlgeschlagen";
    return false;
  }
  // compress2 has replaced the upper bound in packedSize with the real length; the unused tail
  // must not get into the IDAT chunk.
  packed.resize(packedSize);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(image.width));
  PutU32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", {});
  platform::ReplacementFile out;
  std::FILE* f = out.Open(path) ? out.File() : nullptr;
  // The conditions run in order, so Commit is reached only after the complete file has been
  // written.
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || !out.Commit()) {
    message = "PNG: " + path.string() + ": " + out.message();
    return false;
  }
  return true;
}

}  // namespace pixtra::pc
