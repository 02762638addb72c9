#include <unistd.h>
#include <cstdio>
#include <system_error>

#include "app/sample_drawings.h"

namespace pixtra::sample {

std::string EncodePbm(const SampleCanvas& canvas) {
  std::string out =
      "P4\n" + std::to_string(canvas.width) + " " + std::to_string(canvas.height) + "\n";
  const size_t rowBytes = (static_cast<size_t>(canvas.width) + 7) / 8;
  const size_t header = out.size();
  out.resize(header + rowBytes * static_cast<size_t>(canvas.height), '\0');
  for (int y = 0; y < canvas.height; ++y) {
    char* row = out.data() + header + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.At(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return out;
}

WriteResult WritePbm(const SampleCanvas& canvas, const std::filesystem::path& path) {
  const std::string bytes = EncodePbm(canvas);
  std::filesystem::path tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return {false, "Datei kann nicht angelegt werden: " + path.string()};
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(tmp, ec);
    return {false, "Fehler beim Schreiben der Datei: " + path.string()};
  }
  return {};
}

}  // namespace pixtra::sample
