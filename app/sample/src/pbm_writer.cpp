/*
 * Packs a canvas into the bytes of a binary PBM and hands them to a replacement file, whose commit
 * decides whether the write succeeded.
 */
#include <cstdio>

#include "app/sample_drawings.h"
#include "platform/safe_file.h"

namespace pixtra::sample {

std::string EncodePbm(const SampleCanvas& canvas) {
  std::string out =
      "P4\n" + std::to_string(canvas.width) + " " + std::to_string(canvas.height) + "\n";
  // Rounds up to whole bytes: a width of 10 takes 17 / 8 = 2.
  const size_t rowBytes = (static_cast<size_t>(canvas.width) + 7) / 8;
  const size_t header = out.size();
  out.resize(header + rowBytes * static_cast<size_t>(canvas.height), '\0');
  for (int y = 0; y < canvas.height; ++y) {
    char* row = out.data() + header + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < canvas.width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's byte 1.
      if (canvas.At(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return out;
}

WriteResult WritePbm(const SampleCanvas& canvas, const std::filesystem::path& path) {
  const std::string bytes = EncodePbm(canvas);
  platform::ReplacementFile out;
  std::FILE* f = out.Open(path) ? out.File() : nullptr;
  if (!f) return {false, "Datei kann nicht angelegt werden: " + out.message()};
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  if (!out.Commit()) return {false, "Fehler beim Schreiben der Datei: " + out.message()};
  return {};
}

}  // namespace pixtra::sample
