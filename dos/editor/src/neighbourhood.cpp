/*
 * Changes each pixel of a region according to itself and its eight neighbours, to outline,
 * thicken, thin or clean up a picture. NeighbourhoodOperation lets the user frame regions until
 * one is cancelled and runs a pass over each. The pass rewrites the work file in place row by row,
 * while unchanged copies of the rows stay in memory, so each decision rests on the old pixels and
 * not on results just written. NeighbourhoodRow packs the nine pixels into a code, and
 * NeighbourhoodDecision turns that code into black or white.
 */
#include "editor/neighbourhood.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace pixtra::editor {

namespace {

// A code has nine bits, set for black: bits 8 to 6 are the row above, 5 to 3 the current row and 2
// to 0 the row below, each from left to right. Bit 4 is thus the pixel itself.
constexpr unsigned kCentre = 1u << 4;
constexpr unsigned kAxes = 186;  // top, left, centre, right, bottom

// The black bits of byte k of a row with its outer neighbours: bit 9 the
// last pixel of byte k - 1, bits 8..1 the byte, bit 0 the first pixel of
// byte k + 1. Outside the row counts as white.
unsigned Spread(const uint8_t* row, int k, int bytes) {
  // A missing row above or below the image counts as white.
  if (!row) return 0;
  // The file stores white as 1, so the byte is inverted. A byte of 0x7F, with only its first pixel
  // black, becomes 0x80 and after the shift bit 8.
  unsigned v = static_cast<unsigned>(static_cast<uint8_t>(~row[k])) << 1;
  if (k > 0 && !(row[k - 1] & 1)) v |= 1u << 9;
  if (k + 1 < bytes && !(row[k + 1] & 0x80)) v |= 1;
  return v;
}

const char* ProgressText(NeighbourhoodType type) {
  switch (type) {
    case NeighbourhoodType::Contour:
      return "Erstelle Kontur ....";
    case NeighbourhoodType::SimpleFilter:
      return "Bild wird gefiltert ...";
    default:
      return "Bild wird bearbeitet ...";
  }
}

}  // namespace

// Returns whether the pixel is black afterwards, given its code.
bool NeighbourhoodDecision(NeighbourhoodType type, unsigned c) {
  const bool black = c & kCentre;
  switch (type) {
    case NeighbourhoodType::Contour:
      if (!black) return false;
      // A black pixel turns white when it lies inside an area: all nine are black, or all four
      // direct neighbours and at least one diagonal one are. The bare cross, code 186, keeps its
      // centre.
      return !(c == 511 || (c != kAxes && (c & kAxes) == kAxes));
    case NeighbourhoodType::Thicken:
      return black || c != 0;
    case NeighbourhoodType::Thin:
      return black && c == 511;
    case NeighbourhoodType::SimpleFilter: {
      // Code 16 is a lone black pixel. The other four are a pixel with a full row or column of
      // three on one side only, such as 23 = 000 010 111, which is a one-pixel bump on a straight
      // edge.
      if (c == 23 || c == 89 || c == 308 || c == 464 || c == 16) return false;
      const int u = std::popcount(c);
      // The count includes the pixel itself, so a black pixel with fewer than two black neighbours
      // is removed, and a white one with at least seven is filled.
      if (black && u < 3) return false;
      if (!black && u > 6) return true;
      return black;
    }
  }
  return black;
}

// Works out one row for columns x1 to x2. The result must not share memory with the input rows,
// since later bytes still need the old neighbours.
void NeighbourhoodRow(NeighbourhoodType type, const uint8_t* above, const uint8_t* current,
                      const uint8_t* below, uint8_t* result, int bytes, int x1, int x2) {
  // Starting from a copy leaves the pixels outside x1 to x2 as they were.
  std::memcpy(result, current, static_cast<size_t>(bytes));
  x1 = std::max(x1, 0);
  x2 = std::min(x2, bytes * 8 - 1);
  if (x1 > x2) return;
  const int k1 = x1 >> 3, k2 = x2 >> 3;
  // The outline never turns a white pixel black, so a stretch that is all white is already
  // finished with the copy.
  if (type == NeighbourhoodType::Contour &&
      std::all_of(current + k1, current + k2 + 1, [](uint8_t b) { return b == 255; }))
    return;
  for (int k = k1; k <= k2; ++k) {
    const unsigned a = Spread(above, k, bytes), m = Spread(current, k, bytes),
                   b = Spread(below, k, bytes);
    // Only the first and last byte are partly covered: x1 = 10 starts in byte 1 at pixel 2.
    const int first = k == k1 ? (x1 & 7) : 0, last = k == k2 ? (x2 & 7) : 7;
    uint8_t byte = result[k];
    for (int i = first; i <= last; ++i) {
      const int shift = 7 - i;
      const unsigned code =
          (((a >> shift) & 7) << 6) | (((m >> shift) & 7) << 3) | ((b >> shift) & 7);
      if (type == NeighbourhoodType::Contour && !(code & kCentre)) continue;
      const bool black = NeighbourhoodDecision(type, code);
      const auto bit = static_cast<uint8_t>(0x80 >> i);
      byte = black ? static_cast<uint8_t>(byte & ~bit) : static_cast<uint8_t>(byte | bit);
    }
    result[k] = byte;
  }
}

// Returns false for an empty image or a file error. A stop through escape counts as success, and
// the rows written before it stay changed.
bool NeighbourhoodPass(NeighbourhoodType type, pc::Dos& dos, ImageStore& store,
                       const Region& region, const std::function<bool()>& escape) {
  const ImageMetrics& m = store.Metrics();
  if (m.Empty()) return false;
  const int B = m.bytesPerRow, H = m.height;
  const int y1 = std::clamp(region.y1, 0, H - 1), y2 = std::clamp(region.y2, 0, H - 1);
  const int x1 = std::clamp(region.x1, 0, m.width - 1), x2 = std::clamp(region.x2, 0, m.width - 1);
  int handle = -1;
  if (dos.Open(store.WorkFile(), pc::Dos::Access::ReadWrite, handle)) return false;
  // Slot 0 the result row, 1 the row above, 2 the current row, 3 the row
  // below, then the rows read ahead.
  const int slots = static_cast<int>(kBufferBytes) / B;
  std::vector<uint8_t> buffer(static_cast<size_t>(slots) * B, 255);
  auto slot = [&](int i) { return buffer.data() + static_cast<size_t>(i) * B; };
  int nextRow = y1, filled = 0;  // filled: valid rows from slot 2 on
  auto readAhead = [&]() {
    // Reads as many rows as there are free slots, up to the end of the image. With 10 slots the
    // first call loads up to 8 rows, and a call with 2 rows left adds up to 6. Fewer bytes than
    // asked for is an error, since every wanted row lies inside the image.
    const int want = std::min(slots - 2 - filled, H - nextRow);
    if (want <= 0) return true;
    int64_t at = 0;
    size_t got = 0;
    if (dos.Seek(handle, static_cast<int64_t>(nextRow) * B, 0, at) ||
        dos.Read(handle, {slot(2 + filled), static_cast<size_t>(want) * B}, got) ||
        got < static_cast<size_t>(want) * B)
      return false;
    nextRow += want;
    filled += want;
    return true;
  };
  bool ok = readAhead();
  for (int y = y1; ok && y <= y2; ++y) {
    // The row below must be in memory before the current one is decided, so reading resumes while
    // two rows are still left.
    if (filled <= 2 && nextRow < H) ok = readAhead();
    if (!ok) break;
    NeighbourhoodRow(type, y > 0 ? slot(1) : nullptr, slot(2), y < H - 1 ? slot(3) : nullptr,
                     slot(0), B, x1, x2);
    int64_t at = 0;
    size_t put = 0;
    if (dos.Seek(handle, static_cast<int64_t>(y) * B, 0, at) ||
        dos.Write(handle, {slot(0), static_cast<size_t>(B)}, put) ||
        put != static_cast<size_t>(B)) {
      ok = false;
      break;
    }
    // Moves every row up one slot, so the current row, still unchanged, becomes the row above and
    // the next one becomes current. The areas overlap, which rules out memcpy.
    std::memmove(slot(1), slot(2), static_cast<size_t>(filled) * B);
    --filled;
    if (escape && escape()) break;
  }
  dos.Close(handle);
  return ok;
}

void NeighbourhoodOperation(NeighbourhoodType type, pc::Pc& pc, GraphicsDriver& driver,
                            MouseLayer& mouse, Dialogs& dialogs, ImageStore& store) {
  for (;;) {
    mouse.SetCursor(kFrameCursor);
    const ImageStore::Framed f = store.FrameRegion();
    if (!f.ok) break;
    // The mark comes before the pass because even an interrupted one has already changed rows in
    // the file.
    store.MarkChanged();
    const int previousMode = driver.TextMode();
    driver.SetTextMode(3);
    dialogs.MessageBox(25, 20, 30, 5, ProgressText(type));
    driver.SetTextMode(previousMode);
    mouse.SetCursor(kBusyCursor);
    bool escaped = false;
    const bool ok = NeighbourhoodPass(type, pc.dos, store, f.region, [&] {
      // Empties the keyboard buffer after every row, so other keys typed meanwhile are discarded
      // and only Escape, code 27, stops the pass.
      while (pc.keyboard.KeyAvailable()) {
        if (pc.keyboard.ReadKey().ascii == 27) escaped = true;
      }
      return escaped;
    });
    if (!ok || escaped) dialogs.Beep();
    // The pass changed only the file, so the window is read again, also after a stop. A file error
    // then ends the loop, while Escape leads back to framing.
    store.LoadWindowAtOffset();
    if (!ok) break;
  }
  mouse.SetCursor(kArrowCursor);
}

}  // namespace pixtra::editor
