// TIFF, Intel byte order, bilevel, uncompressed or PackBits. The resolution
// follows ResolutionUnit (inch or centimetre); a file without the tag is one
// of the suite's older files, whose values are pixels per centimetre. The
// writer says so with ResolutionUnit 3, so other programs read our files at
// their size.

#include <algorithm>
#include <cmath>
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
using platform::LoadLe32;
using platform::StoreLe16;
using platform::StoreLe32;

namespace {

constexpr const char* kBadHeader = "Anfang des TIFF - Files fehlerhaft";
constexpr const char* kBadRows = "Fehler beim Einlesen der TIFF-Bilddaten";
constexpr size_t kWriterHeaderSize = 174;
constexpr int kWriterEntries = 12;
// A directory chain longer than this is taken as a loop.
constexpr int kMaxDirectories = 256;

enum TiffType : uint16_t { kByte = 1, kShort = 3, kLong = 4, kRational = 5 };

struct TiffValues {
  int64_t subfileType = -1;
  std::optional<uint32_t> width, height, photometric;
  uint32_t bitsPerSample = 1;
  uint32_t compression = 1;
  // StripOffsets: the entry's type, count and value field.
  std::optional<uint32_t> stripType, stripCount, stripField;
  double xResolution = 118.0;
  double yResolution = 118.0;
  std::optional<uint32_t> resolutionUnit;
};

uint32_t EntryValue(uint16_t type, const uint8_t* field) {
  switch (type) {
    case kByte:
      return field[0];
    case kShort:
      return LoadLe16(field);
    case kLong:
      return LoadLe32(field);
    default:
      return 0;
  }
}

// The rational at offset; the file position is restored. 0.0 when short.
double ReadRational(InputFile& file, uint32_t offset) {
  std::FILE* f = file.Get();
  off_t saved = ftello(f);
  double value = 0.0;
  uint8_t b[8];
  if (file.Seek(offset) && file.ReadExactly(b, sizeof b)) {
    const int32_t numerator = static_cast<int32_t>(LoadLe32(&b[0]));
    int32_t denominator = static_cast<int32_t>(LoadLe32(&b[4]));
    if (denominator == 0) denominator = 1;
    value = static_cast<double>(numerator) / static_cast<double>(denominator);
  }
  if (saved >= 0) fseeko(f, saved, SEEK_SET);
  return value;
}

void ApplyEntry(InputFile& file, const uint8_t* e, TiffValues& v) {
  const uint16_t tag = LoadLe16(&e[0]);
  const uint16_t type = LoadLe16(&e[2]);
  const uint32_t count = LoadLe32(&e[4]);
  const uint8_t* field = &e[8];
  const uint32_t value = EntryValue(type, field);
  switch (tag) {
    case 254:
    case 255:
      v.subfileType = value;
      break;
    case 256:
      v.width = value;
      break;
    case 257:
      v.height = value;
      break;
    case 258:
      v.bitsPerSample = value;
      break;
    case 259:
      v.compression = value;
      break;
    case 262:
      v.photometric = value;
      break;
    case 296:
      v.resolutionUnit = value;
      break;
    case 273:
      v.stripType = type;
      v.stripCount = count;
      v.stripField = LoadLe32(field);
      break;
    case 282:
    case 283: {
      double r = type == kRational ? ReadRational(file, LoadLe32(field)) : 0.0;
      (tag == 282 ? v.xResolution : v.yResolution) = r;
      break;
    }
    default:
      break;
  }
}

bool ReadDirectories(InputFile& file, TiffValues& v) {
  uint8_t h[8];
  if (!file.ReadExactly(h, sizeof h) || h[0] != 'I' || h[1] != 'I' || LoadLe16(&h[2]) != 42) {
    return false;
  }
  uint32_t offset = LoadLe32(&h[4]);
  for (int dir = 0;; ++dir) {
    if (dir == kMaxDirectories) return false;
    uint8_t countBytes[2];
    if (!file.Seek(offset) || !file.ReadExactly(countBytes, 2)) return false;
    const uint16_t entries = LoadLe16(countBytes);
    for (uint16_t i = 0; i < entries; ++i) {
      uint8_t e[12];
      if (!file.ReadExactly(e, sizeof e)) return false;
      ApplyEntry(file, e, v);
    }
    uint8_t next[4];
    if (!file.ReadExactly(next, 4)) return false;
    offset = LoadLe32(next);
    if (v.subfileType == 0 || offset == 0) return true;
  }
}

// Seeks to the first strip: the value field itself when the offsets fit in
// it (one LONG or up to two SHORTs), else the first entry of the array.
bool SeekFirstStrip(InputFile& file, const TiffValues& v) {
  const uint32_t type = *v.stripType;
  const uint32_t count = *v.stripCount;
  uint32_t field = *v.stripField;
  const bool inField = (type == kShort && count <= 2) || (type != kShort && count <= 1);
  uint32_t first;
  if (inField) {
    first = type == kShort ? (field & 0xFFFF) : type == kByte ? (field & 0xFF) : field;
  } else {
    uint8_t b[4];
    const size_t size = type == kShort ? 2 : 4;
    if (!file.Seek(field) || !file.ReadExactly(b, size)) return false;
    first = size == 2 ? LoadLe16(b) : LoadLe32(b);
  }
  return file.Seek(first);
}

int32_t ClampPpm(long double ppm) {
  if (!(ppm > -2147483648.0L)) return ppm < 0 ? INT32_MIN : 0;  // also NaN
  return ppm >= 2147483647.0L ? INT32_MAX : static_cast<int32_t>(ppm);
}

// Pixels per metre of a resolution value in the file's unit: 2 inch (with
// the suite's factor 39.37, as dots per inch convert everywhere), 3 or no tag
// centimetre, 1 no absolute unit (the default resolution).
int32_t ResolutionToPpm(double value, std::optional<uint32_t> unit) {
  if (unit == 1u) return kDefaultPixelsPerMetre;
  if (unit == 2u) {
    return ClampPpm(std::trunc(static_cast<long double>(value) * static_cast<long double>(39.37)));
  }
  return ClampPpm(std::trunc(value * 100.0));
}

// One PackBits-coded row; runs past the end of the row are dropped.
bool DecodePackBitsRow(ByteStream& in, uint8_t* row, size_t length) {
  size_t k = 0;
  while (k < length) {
    const int n = in.GetByte();
    if (n < 0) return false;
    if (n < 128) {
      for (int i = 0; i <= n; ++i) {
        const int b = in.GetByte();
        if (b < 0) return false;
        if (k < length) row[k++] = static_cast<uint8_t>(b);
      }
    } else if (n > 128) {
      const int b = in.GetByte();
      if (b < 0) return false;
      const size_t run = std::min<size_t>(257 - n, length - k);
      std::fill_n(row + k, run, static_cast<uint8_t>(b));
      k += run;
    }
  }
  return true;
}

}  // namespace

bool ReadTiffFile(RasterState& state, const std::string& path, RasterDesc& desc) {
  InputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann TIFF File nicht öffnen";
    return false;
  }
  TiffValues v;
  if (!ReadDirectories(file, v)) {
    state.lastRasterMessage = kBadHeader;
    return false;
  }
  if (!v.width || !v.height || !v.photometric || !v.stripField) {
    state.lastRasterMessage = "Fehlende Angaben im TIFF-File";
    return false;
  }
  if (!SeekFirstStrip(file, v)) {
    state.lastRasterMessage = kBadHeader;
    return false;
  }
  if (v.bitsPerSample != 1) {
    state.lastRasterMessage = "Nur monochrone TIFF-File unterstuetzt";
    return false;
  }
  if (v.compression != 1 && v.compression != 32773) {
    state.lastRasterMessage = "Falsche Komprimierungsart im TIFF-File";
    return false;
  }
  if (!CheckImageSize(state, *v.width, *v.height, "TIFF")) return false;
  SetDescSize(desc, static_cast<int>(*v.width), static_cast<int>(*v.height));
  const size_t rowLength = PackedBytesFor(desc.width);
  const bool packBits = v.compression == 32773;
  // A PackBits row needs at least one byte per 128 decoded bytes.
  const size_t minRowBytes = packBits ? (rowLength + 127) / 128 : rowLength;
  if (!FileCanHold(file.Remaining(), desc.height, minRowBytes)) {
    state.lastRasterMessage = kBadRows;
    return false;
  }
  desc.xResolution = ResolutionToPpm(v.xResolution, v.resolutionUnit);
  desc.yResolution = ResolutionToPpm(v.yResolution, v.resolutionUnit);
  if (!AllocateBits(desc)) {
    state.lastRasterMessage = kNoMemoryToLoad;
    return false;
  }
  const bool invert = *v.photometric == 0;
  ByteStream in;
  in.Begin(file.Get());
  return ReadRows(state, desc, kBadRows, [&](uint8_t* row) {
    const bool ok =
        packBits ? DecodePackBitsRow(in, row, rowLength) : in.GetBytes(row, rowLength) == rowLength;
    if (ok && invert) InvertBytes(row, rowLength);
    return ok;
  });
}

bool WriteTiffFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                   const std::string& path) {
  OutputFile file;
  if (!file.Open(path)) {
    state.lastRasterMessage = "Kann TIF File nicht zum Schreiben öfffnen";
    return false;
  }
  uint8_t h[kWriterHeaderSize] = {};
  h[0] = h[1] = 'I';
  StoreLe16(&h[2], 42);
  StoreLe32(&h[4], 8);
  StoreLe16(&h[8], kWriterEntries);
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  constexpr uint32_t kXRational = 10 + 12 * kWriterEntries + 4;
  constexpr uint32_t kYRational = kXRational + 8;
  const Entry entries[kWriterEntries] = {
      {253, kShort, 1},
      {254, kLong, 0},
      {256, kLong, static_cast<uint32_t>(desc.width)},
      {257, kLong, static_cast<uint32_t>(desc.height)},
      {258, kShort, 1},
      {259, kShort, 1},
      {262, kShort, 1},
      {273, kLong, kWriterHeaderSize},
      {274, kShort, 1},
      {282, kRational, kXRational},
      {283, kRational, kYRational},
      {296, kShort, 3},  // centimetre
  };
  for (int i = 0; i < kWriterEntries; ++i) {
    uint8_t* e = &h[10 + 12 * i];
    StoreLe16(&e[0], entries[i].tag);
    StoreLe16(&e[2], entries[i].type);
    StoreLe32(&e[4], 1);
    if (entries[i].type == kShort) {
      StoreLe16(&e[8], entries[i].value);
    } else {
      StoreLe32(&e[8], entries[i].value);
    }
  }
  // Pixels per metre over 100: pixels per centimetre. The whole 32-bit value,
  // since its low 16 bits alone would lose every resolution above 832 dpi.
  StoreLe32(&h[kXRational], static_cast<uint32_t>(desc.xResolution));
  StoreLe32(&h[kXRational + 4], 100);
  StoreLe32(&h[kYRational], static_cast<uint32_t>(desc.yResolution));
  StoreLe32(&h[kYRational + 4], 100);
  if (!file.WriteAll(h, sizeof h)) {
    state.lastRasterMessage = "Kann TIF-Header nicht schreiben";
    return false;
  }
  ByteStream out;
  out.Begin(file.Get());
  const size_t rowLength = PackedBytesFor(desc.width);
  return WriteRows(state, bits, desc, rowLength, file, &out,
                   "Fehler beim Schreiben der TIF-Bilddaten", [&](const std::vector<uint8_t>& row) {
                     return out.PutBytes(row.data(), rowLength) == rowLength;
                   });
}

}  // namespace pixtra::raster
