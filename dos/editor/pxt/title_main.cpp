// Writes the title picture file: pxt_title OUT
#include <cstdio>

#include "editor/title_picture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: pxt_title DATEI\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = pixtra::editor::EncodeTitlePicture(
      pixtra::editor::TitleArtwork(), 80, pixtra::editor::kTitleRows);
  FILE* f = std::fopen(argv[1], "wb");
  // The chain stops at the first failure. fclose is checked as well because buffered bytes may
  // reach the disk only then. A failure here gives status 1, a wrong argument count 2.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "pxt_title: %s kann nicht geschrieben werden\n", argv[1]);
    return 1;
  }
  return 0;
}
