/*
 * Edits a one-bit image kept row by row in a work file, where a clear bit is black and the highest
 * bit of a byte is the leftmost pixel. The commands ask for a region, angle or factor if they need
 * one, run a pass that does the file work, beep if it fails, and reload the visible window.
 * Turning, cutting out and zooming build a scratch file that the store adopts once complete; the
 * other passes change the work file in place. The pixel editor changes the window buffer and
 * writes it back at the end.
 */
#include "editor/image_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pixtra::editor {

namespace {

constexpr long kMostPixels = 65535;  // sizes are 16-bit

// Magnified pixels of 8 by 8 dots. The white cell has a black top row and left column, which
// together form the grid between neighbouring cells.
const uint8_t kBlackCell[8] = {0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kWhiteCell[8] = {0, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};

// Mirrors the bits by swapping halves, then pairs, then neighbours: 0x01 becomes 0x10, 0x40 and
// finally 0x80.
uint8_t Reversed(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

bool IsBlack(const uint8_t* row, int x) { return !((row[x >> 3] >> (7 - (x & 7))) & 1); }
void MakeBlack(uint8_t* row, int x) { row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7))); }

// Handle-based row I/O on the emulated DOS; every call false on any error
// or short transfer.
struct RowFile {
  // Set bytes to the row length before any transfer. Offsets are absolute, so calls may come in
  // any order, but there is no destructor: whoever opens the handle must call Close on every path.
  pc::Dos& dos;
  int handle = -1;
  int bytes = 1;
  bool Seek(int64_t at) {
    int64_t pos = 0;
    return dos.Seek(handle, at, 0, pos) == 0;
  }
  bool Read(int row, int count, uint8_t* into) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(count) * bytes;
    return Seek(static_cast<int64_t>(row) * bytes) && dos.Read(handle, {into, want}, got) == 0 &&
           got == want;
  }
  bool Write(int row, int count, const uint8_t* from) {
    size_t put = 0;
    const size_t want = static_cast<size_t>(count) * bytes;
    return Seek(static_cast<int64_t>(row) * bytes) && dos.Write(handle, {from, want}, put) == 0 &&
           put == want;
  }
  void Close() {
    if (handle >= 0) dos.Close(handle);
    // Resetting the handle makes a second Close harmless.
    handle = -1;
  }
};

// Sorts the corners and pulls them into the image; both corners are inclusive. The image must not
// be empty, since clamp needs an upper bound of at least 0. A region wholly outside shrinks to the
// edge: x 120 to 150 in a width of 100 becomes 99 to 99.
Region Clipped(const Region& r, const ImageMetrics& m) {
  Region c{std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
  c.x1 = std::clamp(c.x1, 0, m.width - 1);
  c.x2 = std::clamp(c.x2, 0, m.width - 1);
  c.y1 = std::clamp(c.y1, 0, m.height - 1);
  c.y2 = std::clamp(c.y2, 0, m.height - 1);
  return c;
}

}  // namespace

// Bits of pixels a to b, which must lie in the same byte: for 2 and 5 it is 0x3F & 0xFC = 0x3C.
// Longer runs use the two functions below for their end bytes.
uint8_t RunMask(int a, int b) {
  return static_cast<uint8_t>((0xFF >> (a & 7)) & (0xFF << (7 - (b & 7))));
}
uint8_t FirstByteMask(int a) { return static_cast<uint8_t>(0xFF >> (a & 7)); }
uint8_t LastByteMask(int b) { return static_cast<uint8_t>(0xFF << (7 - (b & 7))); }

const uint8_t* CellPattern(bool black) { return black ? kBlackCell : kWhiteCell; }

// The offset is added after rounding, so TurnFor can measure the rounded corners first and then
// shift them by whole pixels without changing their spacing.
void Turn::Apply(int x, int y, long& tx, long& ty) const {
  tx = std::lround(x * c - y * s) + ox;
  ty = std::lround(x * s + y * c) + oy;
}

// Turns the four corners about the origin and shifts the result so its smallest coordinates become
// 0. For 4 by 3 pixels and 90 degrees the corners span x -2 to 0 and y 0 to 3, giving w 3, h 4, ox
// 2 and oy 0. Starting the extremes at 0 is right because corner (0, 0) stays there.
Turn TurnFor(int degrees, int w, int h) {
  Turn t;
  const double theta = degrees * 0.017453292;
  t.c = std::cos(theta);
  t.s = std::sin(theta);
  long minX = 0, maxX = 0, minY = 0, maxY = 0;
  const int xs[4] = {0, w - 1, w - 1, 0}, ys[4] = {0, 0, h - 1, h - 1};
  for (int i = 0; i < 4; ++i) {
    long x = 0, y = 0;
    t.Apply(xs[i], ys[i], x, y);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  t.w = maxX - minX + 1;
  t.h = maxY - minY + 1;
  t.ox = static_cast<int>(-minX);
  t.oy = static_cast<int>(-minY);
  return t;
}

void ImageEditing::Box(int column, int row, int w, const char* text) {
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  dialogs_.MessageBox(column, row, w, 5, text);
  driver_.SetTextMode(mode);
}

void ImageEditing::Finish() {
  store_.MarkChanged();
  store_.LoadWindowAtOffset();
  mouse_.SetCursor(kArrowCursor);
}

// Explains an oversized result to the user before a pass starts; RotatePass and ZoomPass repeat
// the limit but just return false.
bool ImageEditing::TooLarge(long w, long h) {
  if (w <= kMostPixels && h <= kMostPixels) return false;
  dialogs_.Notice(14, 20, 52, "Das Ergebnis wäre zu groß (höchstens 65535 Pixel) !");
  return true;
}

// Runs each over the work file in blocks of whole rows and, if write is set, puts the changed rows
// back in the same place. A row must fit into kBufferBytes, or block would be 0 and the loop would
// not advance. After an error, blocks already written stay changed.
bool ImageEditing::Blocks(bool write, const std::function<void(uint8_t*, int)>& each) {
  const ImageMetrics& m = store_.Metrics();
  if (m.Empty()) return false;
  RowFile f{pc_.dos, -1, m.bytesPerRow};
  if (pc_.dos.Open(store_.WorkFile(), write ? pc::Dos::Access::ReadWrite : pc::Dos::Access::Read,
                   f.handle))
    return false;
  const int block = static_cast<int>(kBufferBytes) / m.bytesPerRow;
  std::vector<uint8_t> buffer(static_cast<size_t>(block) * m.bytesPerRow);
  bool ok = true;
  for (int y = 0; ok && y < m.height; y += block) {
    const int n = std::min(block, m.height - y);
    ok = f.Read(y, n, buffer.data());
    if (!ok) break;
    each(buffer.data(), n);
    if (write) ok = f.Write(y, n, buffer.data());
  }
  f.Close();
  return ok;
}

bool ImageEditing::InvertPass() {
  const ImageMetrics m = store_.Metrics();
  // Mask of the unused bits in a row's last byte: width 10 leaves six, 0x3F. They are set back to
  // white after inverting, because RotatePass turns every clear bit into a black pixel without
  // checking the width.
  const auto beyond = static_cast<uint8_t>(~(0xFF << (7 - ((m.width - 1) & 7))));
  return Blocks(true, [&](uint8_t* rows, int n) {
    const size_t bytes = static_cast<size_t>(n) * m.bytesPerRow;
    for (size_t i = 0; i < bytes; ++i) rows[i] = static_cast<uint8_t>(~rows[i]);
    if (m.width % 8)
      for (int r = 0; r < n; ++r) rows[static_cast<size_t>(r + 1) * m.bytesPerRow - 1] |= beyond;
  });
}

bool ImageEditing::MirrorYPass() {
  const ImageMetrics m = store_.Metrics();
  const int B = m.bytesPerRow, W = m.width;
  std::vector<uint8_t> turned(static_cast<size_t>(B));
  return Blocks(true, [&](uint8_t* rows, int n) {
    for (int r = 0; r < n; ++r) {
      uint8_t* row = rows + static_cast<size_t>(r) * B;
      // With full bytes the row can be swapped from both ends inwards, reversing the bits of each
      // byte; 0 and 255 read the same both ways and skip that. Both values are copied first, so
      // the middle byte, where j equals k, also comes out right.
      if (W % 8 == 0) {
        for (int j = 0, k = B - 1; j <= k; ++j, --k) {
          const uint8_t a = row[j], b = row[k];
          row[j] = (b == 0 || b == 255) ? b : Reversed(b);
          row[k] = (a == 0 || a == 255) ? a : Reversed(a);
        }
      } else {
        // The unused bits would end up on the left if bytes were swapped, so black pixels are
        // moved one by one into a white row, which also leaves the unused bits white.
        std::fill(turned.begin(), turned.end(), 255);
        for (int x = 0; x < W; ++x)
          if (IsBlack(row, x)) MakeBlack(turned.data(), W - 1 - x);
        std::memcpy(row, turned.data(), static_cast<size_t>(B));
      }
    }
  });
}

bool ImageEditing::MirrorXPass() {
  const ImageMetrics m = store_.Metrics();
  if (m.Empty()) return false;
  const int B = m.bytesPerRow, H = m.height;
  RowFile f{pc_.dos, -1, B};
  if (pc_.dos.Open(store_.WorkFile(), pc::Dos::Access::ReadWrite, f.handle)) return false;
  // The middle row of an odd height stays put: with 5 rows, half is 2 and rows 0 and 1 change
  // places with 3 and 4. A height of 1 gives half 0, and the loop does not run.
  const int half = H / 2, block = std::max(1, std::min(half, static_cast<int>(kBufferBytes) / B));
  std::vector<uint8_t> top(kBufferBytes + 1), bottom(kBufferBytes + 1), reversed(kBufferBytes + 1);
  auto reverseRows = [&](const uint8_t* from, int n) {
    for (int i = 0; i < n; ++i)
      std::memcpy(reversed.data() + static_cast<size_t>(i) * B,
                  from + static_cast<size_t>(n - 1 - i) * B, static_cast<size_t>(B));
    return reversed.data();
  };
  bool ok = true;
  int t = 0, u = H;
  for (int remaining = half; ok && remaining > 0;) {
    const int n = std::min(remaining, block);
    u -= n;
    // Both blocks must be read before either is written. The two writes share the reversed buffer,
    // which works because && finishes the first write before the second call refills it.
    ok = f.Read(t, n, top.data()) && f.Read(u, n, bottom.data()) &&
         f.Write(t, n, reverseRows(bottom.data(), n)) && f.Write(u, n, reverseRows(top.data(), n));
    t += n;
    remaining -= n;
  }
  f.Close();
  return ok;
}

// Sends black source pixels to their turned position in a scratch file that starts out white, so
// targets no pixel reaches remain white. The work file is just read, and a failure deletes the
// scratch file and leaves the image as it was.
bool ImageEditing::RotatePass(int degrees) {
  const ImageMetrics m = store_.Metrics();
  if (m.Empty()) return false;
  const Turn turn = TurnFor(degrees, m.width, m.height);
  if (turn.w > kMostPixels || turn.h > kMostPixels) return false;
  const int B2 = static_cast<int>((turn.w + 7) / 8), H2 = static_cast<int>(turn.h);
  RowFile out{pc_.dos, -1, B2};
  if (pc_.dos.Create(scratch_, out.handle)) return false;
  bool ok = true;
  {
    const int block = static_cast<int>(kBufferBytes) / B2;
    const std::vector<uint8_t> white(static_cast<size_t>(block) * B2, 255);
    for (int y = 0; ok && y < H2; y += block)
      ok = out.Write(y, std::min(block, H2 - y), white.data());
  }
  RowFile in{pc_.dos, -1, m.bytesPerRow};
  if (ok && pc_.dos.Open(store_.WorkFile(), pc::Dos::Access::Read, in.handle)) ok = false;
  const int B = m.bytesPerRow, block = static_cast<int>(kBufferBytes) / B;
  std::vector<uint8_t> buffer(static_cast<size_t>(block) * B);
  for (int y0 = 0; ok && y0 < m.height; y0 += block) {
    const int n = std::min(block, m.height - y0);
    ok = in.Read(y0, n, buffer.data());
    for (int r = 0; ok && r < n; ++r) {
      const uint8_t* row = buffer.data() + static_cast<size_t>(r) * B;
      for (int k = 0; ok && k < B; ++k) {
        // Skips eight white pixels at once, which saves most of the work on sparse images.
        if (row[k] == 255) continue;
        for (int i = 0; ok && i < 8; ++i) {
          if ((row[k] >> (7 - i)) & 1) continue;
          long tx = 0, ty = 0;
          turn.Apply(k * 8 + i, y0 + r, tx, ty);
          // The corners bound every turned point; rounding cannot leave them.
          tx = std::clamp(tx, 0L, turn.w - 1);
          ty = std::clamp(ty, 0L, turn.h - 1);
          const int64_t at = ty * B2 + tx / 8;
          uint8_t byte = 0;
          size_t got = 0, put = 0;
          // Reads the target byte back before clearing one bit, since black pixels from other
          // source rows may already be in it.
          ok = out.Seek(at) && pc_.dos.Read(out.handle, {&byte, 1}, got) == 0 && got == 1;
          byte &= static_cast<uint8_t>(~(0x80 >> (tx % 8)));
          ok = ok && out.Seek(at) && pc_.dos.Write(out.handle, {&byte, 1}, put) == 0 && put == 1;
        }
      }
    }
  }
  in.Close();
  out.Close();
  if (!ok) {
    pc_.dos.Delete(scratch_);
    return false;
  }
  return store_.AdoptScratch(scratch_, static_cast<int>(turn.w), H2);
}

// Shifts the region left so that its first column starts a byte. For x 10 to 21, s is 2, k1 is 1,
// k2 is 2 and B2 is 2: the first result byte holds pixels 10 to 17, the second 18 to 21 plus four
// white filler bits.
bool ImageEditing::CutOutPass(const Region& region) {
  const ImageMetrics m = store_.Metrics();
  if (m.Empty()) return false;
  const Region r = Clipped(region, m);
  const int B = m.bytesPerRow, B2 = (r.x2 - r.x1) / 8 + 1, s = r.x1 % 8;
  const int k1 = r.x1 / 8, k2 = r.x2 / 8;
  RowFile in{pc_.dos, -1, B}, out{pc_.dos, -1, B2};
  if (pc_.dos.Open(store_.WorkFile(), pc::Dos::Access::Read, in.handle)) return false;
  bool ok = pc_.dos.Create(scratch_, out.handle) == 0;
  std::vector<uint8_t> row(static_cast<size_t>(B) + 1), result(static_cast<size_t>(B2) + 1);
  for (int y = r.y1; ok && y <= r.y2; ++y) {
    ok = in.Read(y, 1, row.data());
    if (!ok) break;
    // Whitens what lies right of x2 before the shift can draw it into the result. The byte after
    // k2 is white for the same reason; the buffer has one spare byte so that this index exists
    // even in the last column.
    row[static_cast<size_t>(k2)] |=
        static_cast<uint8_t>(~(k1 == k2 ? RunMask(r.x1, r.x2) : LastByteMask(r.x2)));
    row[static_cast<size_t>(k2) + 1] = 255;
    // The region can touch one source byte more than the result needs: x 7 to 8 spans two bytes
    // but fits in one, hence the second limit.
    for (int k = k1; k <= k2 && k - k1 < B2; ++k) {
      const unsigned pair = (static_cast<unsigned>(row[static_cast<size_t>(k)]) << 8) |
                            row[static_cast<size_t>(k) + 1];
      result[static_cast<size_t>(k - k1)] = static_cast<uint8_t>((pair << s) >> 8);
    }
    ok = out.Write(y - r.y1, 1, result.data());
  }
  in.Close();
  if (out.handle >= 0) out.Close();
  if (!ok) {
    pc_.dos.Delete(scratch_);
    return false;
  }
  return store_.AdoptScratch(scratch_, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
}

bool ImageEditing::RemovePass(const Region& region) {
  const ImageMetrics m = store_.Metrics();
  if (m.Empty()) return false;
  // The cached writes below yield no status that is checked here, so opening the file for writing
  // first is how this pass detects a failure. The handle is closed again before the cache is used.
  int probe = -1;
  if (pc_.dos.Open(store_.WorkFile(), pc::Dos::Access::ReadWrite, probe)) return false;
  pc_.dos.Close(probe);
  const Region r = Clipped(region, m);
  const Region all{0, 0, m.width - 1, m.height - 1};
  store_.CacheReset();
  const int k1 = r.x1 / 8, k2 = r.x2 / 8;
  for (int y = r.y1; y <= r.y2; ++y) {
    for (int k = k1; k <= k2; ++k) {
      // Set bits are white, so OR with the mask erases. For x 10 to 30 the masks are 0x3F, 0xFF
      // and 0xFE, which leaves neighbours in the end bytes alone.
      const uint8_t mask = k1 == k2  ? RunMask(r.x1, r.x2)
                           : k == k1 ? FirstByteMask(r.x1)
                           : k == k2 ? LastByteMask(r.x2)
                                     : uint8_t{255};
      const uint8_t old = store_.CacheByte(k, y, false, 0, all);
      store_.CacheByte(k, y, true, static_cast<uint8_t>(old | mask), all);
    }
  }
  store_.CacheFlush();
  return true;
}

bool ImageEditing::MoveOrCopyPass(const Region& region, int tx, int ty, bool move) {
  const ImageMetrics m = store_.Metrics();
  if (m.Empty()) return false;
  const Region r = Clipped(region, m);
  const int k1 = r.x1 / 8, d = r.x2 / 8 - k1 + 1, e = r.y2 - r.y1 + 1;
  // MoveOrCopy makes the same test to show a message, so the two must stay equal.
  if (static_cast<long>(d) * e >= static_cast<long>(kBufferBytes) - (m.bytesPerRow + 2))
    return false;
  // The whole region is read first, so source and target may overlap.
  std::vector<uint8_t> saved(static_cast<size_t>(d) * e);
  {
    RowFile in{pc_.dos, -1, m.bytesPerRow};
    if (pc_.dos.Open(store_.WorkFile(), pc::Dos::Access::Read, in.handle)) return false;
    std::vector<uint8_t> row(m.bytesPerRow);
    bool ok = true;
    for (int i = 0; ok && i < e; ++i) {
      ok = in.Read(r.y1 + i, 1, row.data());
      if (ok) std::memcpy(saved.data() + static_cast<size_t>(i) * d, row.data() + k1, d);
    }
    in.Close();
    if (!ok) return false;
  }
  // A target corner outside the image leaves the image unchanged and counts as success, also for a
  // move.
  if (tx < 0 || ty < 0 || tx >= m.width || ty >= m.height) return true;
  // The source must be erased before pasting; afterwards it would wipe out the part of the target
  // that overlaps it.
  if (move) RemovePass(r);
  const int tx2 = std::min(tx + r.x2 - r.x1, m.width - 1);
  const int ty2 = std::min(ty + r.y2 - r.y1, m.height - 1);
  const Region all{0, 0, m.width - 1, m.height - 1};
  store_.CacheReset();
  for (int i = 0; i <= ty2 - ty; ++i) {
    const uint8_t* src = saved.data() + static_cast<size_t>(i) * d;
    for (int k = tx / 8; k <= tx2 / 8; ++k) {
      // The old byte is fetched so that pixels left of tx and right of tx2 survive. Inside the
      // target both colours are written, so white source pixels cover black ones.
      uint8_t value = store_.CacheByte(k, ty + i, false, 0, all);
      for (int b = 0; b < 8; ++b) {
        const int x = k * 8 + b;
        if (x < tx || x > tx2) continue;
        // With r.x1 10 and tx 21, the saved row starts at pixel 8, so target column 21 reads saved
        // column 2.
        const int sx = r.x1 + (x - tx) - k1 * 8;  // column inside the saved bytes
        const auto bit = static_cast<uint8_t>(0x80 >> b);
        if (IsBlack(src, sx))
          value &= static_cast<uint8_t>(~bit);
        else
          value |= bit;
      }
      store_.CacheByte(k, ty + i, true, value, all);
    }
  }
  store_.CacheFlush();
  return true;
}

// Picks the nearest source pixel for each target pixel, reading through the store and writing a
// scratch file row by row. The size comes from the distance between the corners, so x 0 to 100 at
// factor 1.5 gives 150 columns, with a minimum of 1. Zoom uses the same formula for its size
// check; keep both alike.
bool ImageEditing::ZoomPass(const Region& region, double f) {
  const ImageMetrics m = store_.Metrics();
  if (m.Empty() || f <= 0) return false;
  const Region r = Clipped(region, m);
  const long h2 = std::max(1L, std::lround((r.y2 - r.y1) * f));
  const long w2 = std::max(1L, std::lround((r.x2 - r.x1) * f));
  if (w2 > kMostPixels || h2 > kMostPixels) return false;
  const int B2 = static_cast<int>((w2 + 7) / 8);
  RowFile out{pc_.dos, -1, B2};
  if (pc_.dos.Create(scratch_, out.handle)) return false;
  const double step = 1.0 / f;
  std::vector<int> columns(static_cast<size_t>(w2));
  double sum = 0.0;
  // Source columns are worked out once for all rows. At factor 2 the sums 0, 0.5, 1 and 1.5 round
  // to 0, 1, 1 and 2; at factor 0.5 they step 0, 2, 4.
  for (long j = 0; j < w2; ++j, sum += step)
    columns[static_cast<size_t>(j)] = static_cast<int>(std::lround(sum));
  store_.CacheReset();
  std::vector<uint8_t> row(static_cast<size_t>(B2));
  bool ok = true;
  double rowSum = 0.0;
  for (long i = 0; ok && i < h2; ++i, rowSum += step) {
    const int sy = static_cast<int>(std::lround(rowSum));
    std::fill(row.begin(), row.end(), 255);
    for (long j = 0; j < w2; ++j)
      if (store_.PixelIsBlack(r.x1 + columns[static_cast<size_t>(j)], r.y1 + sy, r))
        MakeBlack(row.data(), static_cast<int>(j));
    ok = out.Write(static_cast<int>(i), 1, row.data());
  }
  store_.CacheFlush();
  out.Close();
  if (!ok) {
    pc_.dos.Delete(scratch_);
    return false;
  }
  return store_.AdoptScratch(scratch_, static_cast<int>(w2), static_cast<int>(h2));
}

void ImageEditing::Invert() {
  mouse_.SetCursor(kBusyCursor);
  if (!InvertPass()) dialogs_.Beep();
  Finish();
}

void ImageEditing::MirrorY() {
  Box(26, 20, 30, "Drehe Bild um Y-Achse");
  mouse_.SetCursor(kBusyCursor);
  if (!MirrorYPass()) dialogs_.Beep();
  Finish();
}

void ImageEditing::MirrorX() {
  Box(26, 20, 30, "Drehe Bild um X-Achse");
  mouse_.SetCursor(kBusyCursor);
  if (!MirrorXPass()) dialogs_.Beep();
  Finish();
}

void ImageEditing::RotateImage() {
  mouse_.SetCursor(kZoomCursor);
  if (!dialogs_.AskRotationAngle(angle_)) {
    Finish();
    return;
  }
  const ImageMetrics& m = store_.Metrics();
  // The target size is computed here as well as in the pass, so that an oversized result gets a
  // message instead of a beep.
  const Turn turn = TurnFor(angle_, m.width, m.height);
  if (TooLarge(turn.w, turn.h)) {
    Finish();
    return;
  }
  mouse_.SetCursor(kBusyCursor);
  if (!RotatePass(angle_)) dialogs_.Beep();
  Finish();
}

void ImageEditing::CutOut() {
  mouse_.SetCursor(kCutCursor);
  const ImageStore::Framed f = store_.FrameRegion();
  if (f.ok) {
    Box(26, 20, 30, "schnipp .... schnapp");
    mouse_.SetCursor(kBusyCursor);
    if (!CutOutPass(f.region)) dialogs_.Beep();
  }
  Finish();
}

// Repeats until framing is cancelled. The display is rebuilt after each removal, in whichever view
// is active, so the next region is framed on the current image.
void ImageEditing::Remove() {
  for (;;) {
    mouse_.SetCursor(kCutCursor);
    const ImageStore::Framed f = store_.FrameRegion();
    if (!f.ok) break;
    Box(26, 20, 30, "schnipp .... schnapp");
    mouse_.SetCursor(kBusyCursor);
    if (!RemovePass(f.region)) dialogs_.Beep();
    store_.MarkChanged();
    if (store_.FullViewMode())
      store_.BuildFullView();
    else
      store_.LoadWindowAtOffset();
  }
  Finish();
}

void ImageEditing::MoveOrCopy(bool move) {
  for (;;) {
    mouse_.SetCursor(kMoveCursor);
    const ImageStore::Framed f = store_.FrameRegion();
    if (!f.ok) break;
    const Region& r = f.region;
    const long d = r.x2 / 8 - r.x1 / 8 + 1, e = r.y2 - r.y1 + 1;
    if (d * e >= static_cast<long>(kBufferBytes) - (store_.Metrics().bytesPerRow + 2)) {
      Box(25, 20, 30, "Nicht genug Speicher ...");
      dialogs_.WaitClick();
      store_.LoadWindowAtOffset();
      // Lets the user frame a smaller region instead of ending the command.
      continue;
    }
    const ImageStore::Placed p = store_.PlaceFrame(r);
    if (!p.ok) break;
    Box(26, 20, 26, "Bearbeite Bild .....");
    mouse_.SetCursor(kBusyCursor);
    if (!MoveOrCopyPass(r, p.x1, p.y1, move)) dialogs_.Beep();
    store_.MarkChanged();
    store_.LoadWindowAtOffset();
  }
  Finish();
}

void ImageEditing::Zoom() {
  mouse_.SetCursor(kZoomCursor);
  const ImageStore::Framed framed = store_.FrameRegion();
  if (!framed.ok) {
    Finish();
    return;
  }
  mouse_.SetPosition(320, 200);
  double f = 1.0;
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  dialogs_.MessageBox(27, 20, 28, 5, "Zoom-Faktor  =   1.00");
  MousePoll p;
  for (;;) {
    p = mouse_.Poll();
    if (p.buttons != 0) break;
    // The pointer is put back to x 320 after each movement, so it works as an endless slider: 20
    // pixels to the right add 0.10. The factor stays between 0 and 10.
    if (p.x != 320) {
      f = std::clamp(f + (p.x - 320) * 0.005, 0.0, 10.0);
      char text[16];
      std::snprintf(text, sizeof text, "%5.2f", f);
      mouse_.Hide();
      driver_.Text(46, 22, text);
      mouse_.Show();
      mouse_.SetPosition(320, 200);
    }
  }
  // Waits for the release, so the closing click does not carry over into what follows.
  while (mouse_.Poll().buttons != 0) {
  }
  // Cuts to hundredths, so 1.235 becomes 1.23. Any button state but the left one alone cancels, as
  // do a factor of 0 and one that would leave the size practically unchanged.
  f = std::trunc(f * 100) / 100;
  if (p.buttons != 1 || f <= 0 || (f >= 0.995 && f <= 1.005)) {
    driver_.SetTextMode(mode);
    Finish();
    return;
  }
  const Region r = framed.region;
  const long w2 = std::max(1L, std::lround((r.x2 - r.x1) * f));
  const long h2 = std::max(1L, std::lround((r.y2 - r.y1) * f));
  driver_.SetTextMode(mode);
  if (TooLarge(w2, h2)) {
    Finish();
    return;
  }
  Box(25, 20, 30, "Bild wird gezoooOOOMT...");
  mouse_.SetCursor(kBusyCursor);
  if (!ZoomPass(r, f)) dialogs_.Beep();
  Finish();
}

// Shows an area of an eighth of the window's width and height, magnified eight times so it fills
// the window. Strokes go both into the store's window buffer, through the reference view, and into
// edit, which is used just for display. Areas can be placed and edited in turn until placing is
// cancelled; the file is written once after that.
void ImageEditing::PixelEditor() {
  mouse_.SetCoordinateDisplay(false);
  const bool fullView = store_.FullViewMode();
  store_.SetFullViewMode(false);
  const MousePoll start = mouse_.Poll();
  const ImageMetrics m = store_.Metrics();
  const int Ws = store_.Ws(), Hs = store_.Hs();
  const int areaW = Ws / 8, areaH = Hs / 8;
  std::vector<uint8_t>& view = store_.WindowView();
  std::vector<uint8_t> edit(kViewBytes, 255);
  auto drawCell = [&](int j, int i, bool black) {
    const uint8_t* pattern = CellPattern(black);
    // A cell is one byte wide and starts on a byte boundary, so it can be stored without shifting.
    for (int r = 0; r < 8; ++r)
      edit[static_cast<size_t>(8 * i + r) * kViewBytesPerRow + static_cast<size_t>(j)] = pattern[r];
  };
  bool edited = false;
  int ax = store_.X0(), ay = store_.Y0();
  for (;;) {
    mouse_.SetCursor(kMoveCursor);
    store_.ShowWindowWithBorders();
    const ImageStore::Placed placed = store_.PlaceFrame({ax, ay, ax + areaW - 1, ay + areaH - 1});
    if (!placed.ok) break;
    ax = placed.x1;
    ay = placed.y1;
    // Cells of the area that really lie on the image. With Ws 640, X0 0 and an image 50 wide, an
    // area at ax 10 has 40 usable columns; the rest stays white and ignores clicks.
    const int cw = std::max(0, std::min(areaW, std::min<int>(m.width, Ws) + store_.X0() - ax));
    const int ch = std::max(0, std::min(areaH, std::min<int>(m.height, Hs) + store_.Y0() - ay));
    std::fill(edit.begin(), edit.end(), 255);
    // Cells draw just their top and left lines, so the right and bottom edges of the grid are
    // added here if there is room for them.
    if (8 * cw < Ws)
      for (int r = 0; r <= std::min(8 * ch, Hs - 1); ++r)
        edit[static_cast<size_t>(r) * kViewBytesPerRow + static_cast<size_t>(cw)] = 0x7F;
    if (8 * ch < Hs)
      std::fill_n(edit.begin() + static_cast<std::ptrdiff_t>(8 * ch) * kViewBytesPerRow, cw, 0);
    const int vx = ax - store_.X0(), vy = ay - store_.Y0();  // the area's corner in the view
    auto viewBlack = [&](int j, int i) {
      return IsBlack(view.data() + static_cast<size_t>(vy + i) * kViewBytesPerRow, vx + j);
    };
    for (int i = 0; i < ch; ++i)
      for (int j = 0; j < cw; ++j) drawCell(j, i, viewBlack(j, i));
    mouse_.SetCursor(kArrowCursor);
    mouse_.Hide();
    driver_.ShowBuffer(kViewBytesPerRow, Hs, edit.data());
    mouse_.Show();
    // Strokes until the right button.
    int lastJ = -1, lastI = -1;
    bool stroke = false, value = false;
    for (;;) {
      const MousePoll p = mouse_.Poll();
      if (p.buttons & 2) {
        // Waits for the release, so that the same press is not seen again when the next area is
        // placed.
        while (mouse_.Poll().buttons != 0) {
        }
        break;
      }
      if (!(p.buttons & 1)) {
        stroke = false;
        // Forgetting the last cell lets a second click on it toggle it again.
        lastJ = lastI = -1;
        continue;
      }
      const int j = p.x / 8, i = p.y / 8;
      // Holding the button still on one cell does nothing more, which avoids needless redrawing.
      if (j >= cw || i >= ch || (j == lastJ && i == lastI)) continue;
      lastJ = j;
      lastI = i;
      if (!stroke) {
        stroke = true;
        // The first cell of a stroke decides the colour, the opposite of its own, and the rest of
        // the stroke paints with it. Dragging therefore draws a line instead of flipping the cells
        // it crosses.
        value = !viewBlack(j, i);
      }
      uint8_t& byte =
          view[static_cast<size_t>(vy + i) * kViewBytesPerRow + static_cast<size_t>((vx + j) >> 3)];
      const auto bit = static_cast<uint8_t>(0x80 >> ((vx + j) & 7));
      byte = value ? static_cast<uint8_t>(byte & ~bit) : static_cast<uint8_t>(byte | bit);
      drawCell(j, i, value);
      edited = true;
      mouse_.Hide();
      driver_.ShowBuffer(kViewBytesPerRow, Hs, edit.data());
      mouse_.Show();
    }
  }
  if (edited) {
    store_.MarkChanged();
    mouse_.SetCursor(kBusyCursor);
    // Must come before the window is reloaded below, which would replace the edited buffer with
    // the old file contents.
    if (!WriteWindowBack()) dialogs_.Beep();
  }
  store_.LoadWindowAtOffset();
  mouse_.SetCoordinateDisplay(true);
  store_.SetFullViewMode(fullView);
  mouse_.SetCursor(kArrowCursor);
  mouse_.SetPosition(start.x, start.y);
}

bool ImageEditing::WriteWindowBack() {
  const ImageMetrics m = store_.Metrics();
  RowFile f{pc_.dos, -1, m.bytesPerRow};
  if (pc_.dos.Open(store_.WorkFile(), pc::Dos::Access::ReadWrite, f.handle)) return false;
  // Bytes are copied unshifted, so X0 must be a multiple of 8. With 100 bytes per row, X0 160 and
  // Ws 640, bytes 20 to 99 are replaced; in a narrower image the last byte of the row is the
  // limit.
  const int first = store_.X0() / 8;
  const int last = std::min((store_.X0() + store_.Ws() - 1) / 8, m.bytesPerRow - 1);
  std::vector<uint8_t> row(m.bytesPerRow);
  bool ok = true;
  for (int r = 0; ok && r < store_.Hs() && store_.Y0() + r < m.height; ++r) {
    // The full row is read first, so the parts left and right of the window are written back
    // unchanged.
    ok = f.Read(store_.Y0() + r, 1, row.data());
    if (!ok) break;
    std::memcpy(row.data() + first,
                store_.WindowView().data() + static_cast<size_t>(r) * kViewBytesPerRow,
                static_cast<size_t>(last - first + 1));
    ok = f.Write(store_.Y0() + r, 1, row.data());
  }
  f.Close();
  return ok;
}

}  // namespace pixtra::editor
