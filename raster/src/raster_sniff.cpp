/*
 * Recognises a raster file by its first bytes and loads it with the matching reader, whatever its
 * extension. The signature tests are tried in table order and the first match wins; without a
 * match the extension decides. DAT and SKL paths are not sniffed.
 */
#include "raster/raster_sniff.h"

#include <array>
#include <fstream>

#include "raster/raster_file.h"

namespace pixtra::raster {
namespace {

bool Starts(std::span<const uint8_t> head, std::initializer_list<uint8_t> bytes) {
  if (head.size() < bytes.size()) return false;
  size_t i = 0;
  for (uint8_t b : bytes) {
    if (head[i++] != b) return false;
  }
  return true;
}

bool IsBmp(std::span<const uint8_t> h) { return Starts(h, {'B', 'M'}); }
// The number 42 is stored in the file's own byte order: low byte first after II, high byte first
// after MM.
bool IsTiff(std::span<const uint8_t> h) {
  return Starts(h, {'I', 'I', 42, 0}) || Starts(h, {'M', 'M', 0, 42});
}
// Manufacturer 10, a known version, run-length encoding.
bool IsPcx(std::span<const uint8_t> h) {
  return h.size() >= 4 && h[0] == 10 && (h[1] <= 5 && h[1] != 1) && h[2] == 1;
}
bool IsPbm(std::span<const uint8_t> h) {
  // P4 is the raw form, P1 the plain text form. Requiring white space or a comment next rejects
  // text such as "P1x".
  return h.size() >= 3 && h[0] == 'P' && (h[1] == '4' || h[1] == '1') &&
         (h[2] == ' ' || h[2] == '\t' || h[2] == '\n' || h[2] == '\r' || h[2] == '#');
}
bool IsSunRaster(std::span<const uint8_t> h) { return Starts(h, {0x59, 0xA6, 0x6A, 0x95}); }
// Version 1, a header of at least 8 words, big-endian.
bool IsGemImg(std::span<const uint8_t> h) {
  return h.size() >= 16 && h[0] == 0 && h[1] == 1 && h[2] == 0 && h[3] >= 8;
}

constexpr RasterSignature kSignatures[] = {
    {"BMP", IsBmp, ReadBmpFile}, {"TIFF", IsTiff, ReadTiffFile},
    {"PBM", IsPbm, ReadPbmFile}, {"RAS", IsSunRaster, ReadRasFile},
    {"PCX", IsPcx, ReadPcxFile}, {"IMG", IsGemImg, ReadImgFile},
};

}  // namespace

std::span<const RasterSignature> RasterSignatures() { return kSignatures; }

const RasterSignature* SniffRasterBytes(std::span<const uint8_t> head) {
  for (const RasterSignature& s : kSignatures) {
    if (s.matches(head)) return &s;
  }
  return nullptr;
}

const RasterSignature* SniffRasterFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::array<uint8_t, kSniffBytes> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  // A file shorter than the buffer makes read() fail, but gcount() still gives the bytes read;
  // passing only those keeps the zero filling out of the tests.
  return SniffRasterBytes(std::span<const uint8_t>(head.data(), static_cast<size_t>(in.gcount())));
}

bool LoadImageFileByContent(RasterState& state, RasterImage& image, const std::string& path) {
  if (!IsDatPath(path)) {
    if (const RasterSignature* s = SniffRasterFile(path)) {
      return LoadRasterFileWith(state, image, path, s->read);
    }
  }
  return LoadImageFile(state, image, path);
}

}  // namespace pixtra::raster
