// Grey and colour portable anymaps (PGM "P2"/"P5", PPM "P3"/"P6"), as netpbm
// pipelines hand them on. Bitmaps (P1, P4) are the suite's own PBM reader's.

#include <cctype>
#include <cstring>

#include "decoded_image.h"

namespace pixtra::raster::import {

namespace {

constexpr const char* kBadData = "Fehler beim Einlesen der PNM-Bilddaten";

class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}

  // The next decimal number after white space and comments; nothing when
  // there is none or it has more than nine digits.
  std::optional<uint32_t> Number() {
    SkipSpace();
    uint32_t v = 0;
    size_t digits = 0;
    while (at_ < data_.size() && std::isdigit(data_[at_])) {
      if (++digits > 9) return std::nullopt;
      v = v * 10 + (data_[at_++] - '0');
    }
    if (digits == 0) return std::nullopt;
    return v;
  }
  // The one white-space byte that ends the header of a binary file.
  bool EndOfHeader() {
    if (at_ >= data_.size() || !std::isspace(data_[at_])) return false;
    ++at_;
    return true;
  }
  std::span<const uint8_t> Rest() const { return data_.subspan(at_); }
  size_t Position() const { return at_; }
  void Skip(size_t n) { at_ += n; }

 private:
  void SkipSpace() {
    while (at_ < data_.size()) {
      if (data_[at_] == '#') {
        while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
      } else if (std::isspace(data_[at_])) {
        ++at_;
      } else {
        break;
      }
    }
  }

  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

}  // namespace

bool DecodePnm(std::span<const uint8_t> data, DecodeRun& run, DecodedImage& out) {
  if (data.size() < 2 || data[0] != 'P' || !std::strchr("2356", data[1])) {
    run.Fail("Scheinbar kein PNM-File");
    return false;
  }
  const bool plain = data[1] == '2' || data[1] == '3';
  const int channels = data[1] == '3' || data[1] == '6' ? 3 : 1;
  Cursor in(data.subspan(2));
  const auto width = in.Number(), height = in.Number(), maxval = in.Number();
  if (!width || !height || !maxval || *maxval == 0 || *maxval > 65535) {
    run.Fail("Keine Bildgröße im PNM-File");
    return false;
  }
  if (!run.CheckSize(*width, *height, true, "PNM")) return false;
  const size_t sampleBytes = *maxval > 255 ? 2 : 1;
  const uint64_t samples = uint64_t{*width} * *height * channels;
  // A binary file must hold every sample, a plain one at least a digit each.
  if (!plain && (!in.EndOfHeader() || in.Rest().size() / sampleBytes < samples)) {
    run.Fail(kBadData);
    return false;
  }
  if (plain && in.Rest().size() < samples) {
    run.Fail(kBadData);
    return false;
  }
  if (!AllocateGrey(out, static_cast<int>(*width), static_cast<int>(*height))) {
    run.Fail("Nicht genügend Speicher zum Laden des Bildes");
    return false;
  }
  const std::span<const uint8_t> raw = in.Rest();
  size_t k = 0;  // binary: byte position in raw
  auto sample = [&]() -> std::optional<uint32_t> {
    uint32_t v;
    if (plain) {
      const auto n = in.Number();
      if (!n || *n > *maxval) return std::nullopt;
      v = *n;
    } else if (sampleBytes == 2) {
      v = std::min<uint32_t>(*maxval, static_cast<uint32_t>(raw[k] << 8 | raw[k + 1]));
      k += 2;
    } else {
      v = std::min<uint32_t>(*maxval, raw[k++]);
    }
    return (v * 255 + *maxval / 2) / *maxval;
  };
  for (uint32_t y = 0; y < *height; ++y) {
    if (run.RowStart(static_cast<int>(y), static_cast<int>(*height))) return true;
    uint8_t* row = out.GreyRow(static_cast<int>(y));
    for (uint32_t x = 0; x < *width; ++x) {
      uint32_t c[3];
      for (int i = 0; i < channels; ++i) {
        const auto v = sample();
        if (!v) {
          run.Fail(kBadData);
          return false;
        }
        c[i] = *v;
      }
      row[x] = channels == 1 ? static_cast<uint8_t>(c[0]) : Luminance(c[0], c[1], c[2]);
    }
  }
  return true;
}

}  // namespace pixtra::raster::import
