/*
 * Keeps one black-and-white picture in a work file on disk, a set bit meaning white, and two
 * screen-sized bitmaps of it in memory: a 1:1 window at the offset x0_, y0_ and a view of the
 * whole picture scaled by s_. Importing or adopting a file first sets the metrics, then builds the
 * full view, then loads the window. The mouse routines work on whichever view is active and
 * convert between screen and image coordinates by dividing by s_ or adding the offset.
 * Single-pixel edits stay in a cache of rows that reaches the file only on a miss or a flush, so
 * CacheFlush must come before other code reads the file.
 */
#include "editor/image_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pixtra::editor {

namespace {

// Right-aligns a number by padding it with blanks on the left, so Padded(85, 6) gives four blanks
// and 85. The width is a minimum; longer numbers are not cut.
std::string Padded(long value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", width, value);
  return text;
}

}  // namespace

// Both view bitmaps start with every byte 255, which is an all-white screen because a set bit is
// white.
ImageStore::ImageStore(pc::Pc& pc, GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs)
    : pc_(pc),
      driver_(driver),
      mouse_(mouse),
      dialogs_(dialogs),
      window_(kViewBytes, 255),
      full_(kViewBytes, 255) {}

// Forgets the picture but leaves the work file and both bitmaps untouched. The scale goes back to
// 1.0 rather than 0 because the mouse routines divide by it.
void ImageStore::ResetImage() {
  image_ = {};
  x0_ = y0_ = 0;
  s_ = 1.0;
  wf_ = hf_ = 0;
  sectionX_ = sectionY_ = 0;
  outdated_ = false;
}

// DOS calls here return nonzero on failure, which becomes the handle -1. On success the caller
// owns the handle and has to close it.
int ImageStore::OpenWorkFile(bool write) {
  int handle = -1;
  if (pc_.dos.Open(workFile_, write ? pc::Dos::Access::ReadWrite : pc::Dos::Access::Read, handle))
    return -1;
  return handle;
}

// Reads up to count rows starting at row first. A short read is not an error: got counts whole
// rows only, so with 80 bytes per row a read of 200 bytes gives 2. At the end of the file the
// result is true with got at 0, so loops must test got as well or they would never advance.
bool ImageStore::ReadRows(int handle, int first, int count, uint8_t* into, int& got) {
  got = 0;
  int64_t at = 0;
  const int b = image_.bytesPerRow;
  if (pc_.dos.Seek(handle, static_cast<int64_t>(first) * b, 0, at)) return false;
  size_t n = 0;
  if (pc_.dos.Read(handle, {into, static_cast<size_t>(count) * b}, n)) return false;
  got = static_cast<int>(n / static_cast<size_t>(b));
  return true;
}

// Writes a new work file from rows delivered by the callback, which fills one row of (width + 7) /
// 8 bytes per call, in order from the top. The metrics are set only after the last block is on
// disk, so after any failure the store holds an empty image.
bool ImageStore::ImportImage(uint16_t width, uint16_t height, uint16_t dpiX, uint16_t dpiY,
                             const std::function<void(int, uint8_t*)>& row) {
  ResetImage();
  if (width == 0 || height == 0) return false;
  const int b = (width + 7) / 8;
  int handle = -1;
  if (pc_.dos.Create(workFile_, handle)) {
    dialogs_.Beep();
    return false;
  }
  // Rows are collected into blocks of as many whole rows as fit the buffer. With a block of 100, a
  // height of 250 is written as 100, 100 and 50 rows.
  const int block = static_cast<int>(kBufferBytes) / b;
  std::vector<uint8_t> buffer(static_cast<size_t>(block) * b);
  bool ok = true;
  for (int y = 0; y < height && ok; y += block) {
    const int n = std::min(block, height - y);
    for (int i = 0; i < n; ++i) {
      uint8_t* r = buffer.data() + static_cast<size_t>(i) * b;
      row(y + i, r);
      // For a width of 13 a row has 2 bytes and 13 % 8 is 5, so 0xFF >> 5 = 0x07 sets the three
      // unused low bits. Without this, leftover bits could show as black pixels right of the
      // picture.
      if (width % 8) r[b - 1] |= static_cast<uint8_t>(0xFF >> (width % 8));  // white beyond W
    }
    size_t put = 0;
    // A full disk can make DOS write fewer bytes without reporting an error, so the byte count is
    // checked too.
    ok = pc_.dos.Write(handle, {buffer.data(), static_cast<size_t>(n) * b}, put) == 0 &&
         put == static_cast<size_t>(n) * b;
  }
  pc_.dos.Close(handle);
  if (!ok) {
    dialogs_.Beep();
    return false;
  }
  image_.width = width;
  image_.height = height;
  image_.bytesPerRow = static_cast<uint16_t>(b);
  image_.dpiX = dpiX;
  image_.dpiY = dpiY;
  // A resolution of 0 means unknown and gives a pixel size of 0 instead of a division by zero. At
  // 300 the result is 85.
  image_.pixelWidth = dpiX ? static_cast<uint16_t>(std::lround(25500.0 / dpiX)) : 0;
  image_.pixelHeight = dpiY ? static_cast<uint16_t>(std::lround(25500.0 / dpiY)) : 0;
  BuildFullView();
  LoadWindow(0, 0, Ws() - 1, Hs() - 1);
  return true;
}

// Makes a finished scratch file the new work file. The caller gives the dimensions, and the rows
// must already be packed to (width + 7) / 8 bytes. The resolution of the old picture carries over.
bool ImageStore::AdoptScratch(const std::string& scratch, int width, int height) {
  // The flush must come first: it closes the cache's handle on the work file and still needs the
  // old bytesPerRow to find its place in it.
  CacheFlush();
  // A DOS rename does not replace an existing file, so the old work file has to go first.
  pc_.dos.Delete(workFile_);
  if (pc_.dos.Rename(scratch, workFile_)) {
    // The old picture is already deleted here, so the store is emptied and both views turn white.
    // Only the resolution and pixel size survive.
    const ImageMetrics old = image_;
    ResetImage();
    image_.dpiX = old.dpiX;
    image_.dpiY = old.dpiY;
    image_.pixelWidth = old.pixelWidth;
    image_.pixelHeight = old.pixelHeight;
    std::fill(window_.begin(), window_.end(), 255);
    std::fill(full_.begin(), full_.end(), 255);
    dialogs_.Beep();
    return false;
  }
  image_.width = static_cast<uint16_t>(width);
  image_.height = static_cast<uint16_t>(height);
  image_.bytesPerRow = static_cast<uint16_t>((width + 7) / 8);
  x0_ = y0_ = 0;
  sectionX_ = sectionY_ = 0;
  s_ = 1.0;
  BuildFullView();
  LoadWindow(0, 0, Ws() - 1, Hs() - 1);
  return true;
}

// Fills the window bitmap from the work file for the inclusive image area x1..x2, y1..y2. Whole
// bytes are copied without shifting, so x1 has to be a multiple of 8 for the picture to start at
// its exact column. Whatever the image does not cover stays white.
void ImageStore::LoadWindow(int x1, int y1, int x2, int y2) {
  const int previous = mouse_.CurrentCursor();
  mouse_.SetCursor(kBusyCursor);
  std::fill(window_.begin(), window_.end(), 255);
  // An empty image is a normal case and leaves a white window without a beep; only a work file
  // that cannot be opened beeps.
  const int handle = image_.Empty() ? -1 : OpenWorkFile(false);
  if (handle < 0) {
    if (!image_.Empty()) dialogs_.Beep();
    mouse_.SetCursor(previous);
    return;
  }
  const int b = image_.bytesPerRow;
  const int firstByte = x1 / 8;
  const int lastByte = std::min(x2 / 8, b - 1);
  // The copy is limited by the end of the image row and by the width of a window row. For x1 = 8
  // and x2 = 647 the first byte is 1 and the last 80, which makes 80 bytes if the row is that
  // long.
  const int bytes = std::min(lastByte - firstByte + 1, kViewBytesPerRow);
  const int lastRow = std::min(y2, image_.height - 1);
  const int block = static_cast<int>(kBufferBytes) / b;
  std::vector<uint8_t> buffer(static_cast<size_t>(block) * b);
  for (int y = y1; y <= lastRow && bytes > 0;) {
    const int want = std::min(block, lastRow - y + 1);
    int got = 0;
    if (!ReadRows(handle, y, want, buffer.data(), got) || got == 0) {
      dialogs_.Beep();
      break;
    }
    // The bound on kViewRows keeps the copy inside window_ even when the caller asks for more rows
    // than the window holds.
    for (int i = 0; i < got && y + i - y1 < kViewRows; ++i) {
      std::memcpy(window_.data() + static_cast<size_t>(y + i - y1) * kViewBytesPerRow,
                  buffer.data() + static_cast<size_t>(i) * b + firstByte,
                  static_cast<size_t>(bytes));
    }
    y += got;
  }
  pc_.dos.Close(handle);
  mouse_.SetCursor(previous);
}

void ImageStore::ShowWindow() { driver_.ShowBuffer(kViewBytesPerRow, Hs(), window_.data()); }

void ImageStore::ShowWindowWithBorders() {
  mouse_.Hide();
  ShowWindow();
  int lx = 0, ly = 0;
  Limits(lx, ly);
  XorBorderLines(lx, ly);
  mouse_.Show();
}

void ImageStore::ShowFull() { driver_.ShowBuffer(kViewBytesPerRow, Hs(), full_.data()); }

// Rebuilds the scaled view of the whole picture and with it s_, wf_ and hf_, on which all
// full-view coordinates depend. If the file cannot be opened, wf_ and hf_ become 0.
void ImageStore::BuildFullView() {
  if (image_.Empty()) {
    dialogs_.Beep();
    wf_ = hf_ = 0;
    return;
  }
  const int previous = mouse_.CurrentCursor();
  mouse_.SetCursor(kBusyCursor);
  outdated_ = false;
  s_ = 1.0;
  std::fill(full_.begin(), full_.end(), 255);
  const int W = image_.width, H = image_.height, B = image_.bytesPerRow;
  const int block = static_cast<int>(kBufferBytes) / B;
  std::vector<uint8_t> buffer(static_cast<size_t>(block) * B);
  const int handle = OpenWorkFile(false);
  if (handle < 0) {
    dialogs_.Beep();
    wf_ = hf_ = 0;
    mouse_.SetCursor(previous);
    return;
  }
  // A picture that fits the screen is copied unscaled, so s_ stays 1.0 and the view has the
  // image's own size.
  if (W <= Ws() && H <= Hs()) {
    for (int y = 0; y < H;) {
      int got = 0;
      if (!ReadRows(handle, y, std::min(block, H - y), buffer.data(), got) || got == 0) break;
      for (int i = 0; i < got; ++i)
        std::memcpy(full_.data() + static_cast<size_t>(y + i) * kViewBytesPerRow,
                    buffer.data() + static_cast<size_t>(i) * B, static_cast<size_t>(B));
      y += got;
    }
    wf_ = W;
    hf_ = H;
  } else {
    const int mode = driver_.TextMode();
    driver_.SetTextMode(3);
    dialogs_.MessageBox(23, 20, 36, 5, "generiere neues Vollbild ....");
    driver_.SetTextMode(mode);
    const double Wd = W, Hd = H;
    // Each candidate scale is kept only if the other side then fits, otherwise it is 0. For 1280
    // by 1400 pixels on a 640 by 350 screen, fitting the width would need 700 rows, so sw is 0;
    // fitting the height needs 320 columns, so s_ is 350 / 1400 = 0.25 and the view is 320 by 350.
    const double sw = (Ws() * Hd / Wd <= Hs()) ? Ws() / Wd : 0.0;
    const double sh = (Hs() * Wd / Hd <= Ws()) ? Hs() / Hd : 0.0;
    s_ = std::max(sw, sh);
    if (s_ == 0.0) s_ = 1.0;
    wf_ = std::min({static_cast<int>(std::ceil(Wd * s_)), W, Ws()});
    hf_ = std::min({static_cast<int>(std::ceil(Hd * s_)), H, Hs()});
    const double step = 1.0 / s_;
    // The sampled source column of every full-view column, accumulated as the rows are.
    std::vector<int> columns(static_cast<size_t>(wf_));
    double sum = 0.0;
    for (int j = 0; j < wf_; ++j, sum += step)
      columns[static_cast<size_t>(j)] = std::min(static_cast<int>(sum), W - 1);
    int blockFirst = 0, blockCount = 0;
    double rowSum = 0.0;
    for (int i = 0; i < hf_; ++i, rowSum += step) {
      const int r = std::min(static_cast<int>(rowSum), H - 1);
      // The wanted row only ever grows, so the file is read forward block by block and blocks are
      // never revisited. A failed or empty read leaves blockCount at 0, and the check after the
      // loop then ends the view early with the rest white.
      while (r >= blockFirst + blockCount) {
        blockFirst += blockCount;
        int got = 0;
        if (!ReadRows(handle, blockFirst, std::min(block, H - blockFirst), buffer.data(), got) ||
            got == 0) {
          blockCount = 0;
          break;
        }
        blockCount = got;
      }
      if (r < blockFirst || r >= blockFirst + blockCount) break;
      const uint8_t* src = buffer.data() + static_cast<size_t>(r - blockFirst) * B;
      // The view was filled with white beforehand, so a white source row needs no work. For the
      // same reason the loop below only clears bits for black samples.
      if (std::all_of(src, src + B, [](uint8_t v) { return v == 255; })) continue;
      uint8_t* dst = full_.data() + static_cast<size_t>(i) * kViewBytesPerRow;
      for (int j = 0; j < wf_; ++j) {
        const int c = columns[static_cast<size_t>(j)];
        if (!((src[c >> 3] >> (7 - (c & 7))) & 1))
          dst[j >> 3] &= static_cast<uint8_t>(~(0x80 >> (j & 7)));
      }
    }
  }
  pc_.dos.Close(handle);
  mouse_.SetCursor(previous);
}

// Besides flushing, this sets an empty row range, so the next CacheByte call loads afresh from the
// top of its region.
void ImageStore::CacheReset() {
  CacheFlush();
  cacheCount_ = 0;
  cacheFirst_ = 0;
  cacheLast_ = -1;
}

// Returns byte k of row y through the row cache, storing value first if write is set. The work
// file is opened on first use and stays open until CacheFlush. Coordinates outside the cached rows
// or the row length, and a file that cannot be opened, read as 255, which is white, and writes to
// them are dropped.
uint8_t ImageStore::CacheByte(int k, int y, bool write, uint8_t value, const Region& region) {
  const int B = image_.bytesPerRow;
  const int capacity = std::max(1, static_cast<int>(kBufferBytes) / B);
  if (cacheHandle_ < 0) {
    cacheHandle_ = OpenWorkFile(true);
    if (cacheHandle_ < 0) return 255;
    cache_.assign(static_cast<size_t>(capacity) * B, 255);
  }
  auto load = [&](int first) {
    int got = 0;
    ReadRows(cacheHandle_, first, std::min(capacity, image_.height - first), cache_.data(), got);
    cacheFirst_ = first;
    cacheCount_ = got;
    cacheLast_ = first + got - 1;
  };
  auto writeBack = [&]() {
    int64_t at = 0;
    size_t put = 0;
    if (cacheCount_ == 0) return;
    pc_.dos.Seek(cacheHandle_, static_cast<int64_t>(cacheFirst_) * B, 0, at);
    pc_.dos.Write(cacheHandle_, {cache_.data(), static_cast<size_t>(cacheCount_) * B}, put);
  };
  // The first load starts at the top of the region, which suits callers that work downwards from
  // there.
  if (cacheCount_ == 0) load(std::clamp(region.y1, 0, std::max(0, image_.height - 1)));
  // On a miss the cached rows go back to the file before others replace them, or edits would be
  // lost. The new rows are placed around y so that steps up and down both stay in the cache: with
  // a capacity of 100, row 250 loads rows 200 to 299.
  if (y < cacheFirst_ || y > cacheLast_) {
    writeBack();
    load(y < capacity / 2 ? 0 : y - capacity / 2);
  }
  if (y < cacheFirst_ || y > cacheLast_ || k < 0 || k >= B) return 255;
  uint8_t& byte = cache_[static_cast<size_t>(k) + static_cast<size_t>(y - cacheFirst_) * B];
  if (write) byte = value;
  return byte;
}

// Writes the cached rows back and closes the file. Without an open handle it does nothing, so it
// can be called repeatedly. Marking the cache as empty makes the next access open and read the
// file again.
void ImageStore::CacheFlush() {
  if (cacheHandle_ < 0) return;
  if (cacheCount_ > 0) {
    int64_t at = 0;
    size_t put = 0;
    pc_.dos.Seek(cacheHandle_, static_cast<int64_t>(cacheFirst_) * image_.bytesPerRow, 0, at);
    pc_.dos.Write(cacheHandle_,
                  {cache_.data(), static_cast<size_t>(cacheCount_) * image_.bytesPerRow}, put);
  }
  pc_.dos.Close(cacheHandle_);
  cacheHandle_ = -1;
  cacheCount_ = 0;
  cacheLast_ = -1;
}

// Pixels outside the region count as white, so a caller that follows black pixels stops at the
// region's edge. Within a byte the leftmost pixel is the highest bit: x = 10 is byte 1, shifted
// right by 5.
bool ImageStore::PixelIsBlack(int x, int y, const Region& region) {
  if (x < region.x1 || x > region.x2 || y < region.y1 || y > region.y2) return false;
  return !((CacheByte(x >> 3, y, false, 0, region) >> (7 - (x & 7))) & 1);
}

void ImageStore::SetPixel(int x, int y, bool white, const Region& region) {
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  // The other seven pixels of the byte must survive, so it is read, changed in one bit and written
  // back. The read also brings the row into the cache for the write.
  const uint8_t old = CacheByte(x >> 3, y, false, 0, region);
  CacheByte(x >> 3, y, true,
            white ? static_cast<uint8_t>(old | bit) : static_cast<uint8_t>(old & ~bit), region);
}

// Gives the width and height of the visible picture on screen, so valid coordinates run from 0 to
// lx - 1 and ly - 1.
void ImageStore::Limits(int& lx, int& ly) const {
  if (fullViewMode_) {
    lx = wf_;
    ly = hf_;
  } else {
    lx = std::min<int>(image_.width, Ws());
    ly = std::min<int>(image_.height, Hs());
  }
}

// Inverts the outline of a rectangle, so a second call with the same corners removes it again.
// Callers must therefore pair every drawing with an identical one before moving or leaving.
void ImageStore::XorRectangle(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int shift = driver_.Hercules() ? 40 : 0;
  const int pen = driver_.PenMode();
  driver_.SetPenMode(2);
  mouse_.Hide();
  // No pixel may be inverted twice in one call, or it would vanish. The vertical sides therefore
  // leave out the corners, and a rectangle one pixel wide or high draws only one of the two
  // coinciding sides. A right side beyond the screen is left out while the horizontal lines are
  // clipped.
  const bool rightSide = x2 < Ws() && x2 > x1;
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    driver_.PutPixel(x1 + shift, y);
    if (rightSide) driver_.PutPixel(x2 + shift, y);
  }
  x2 = std::min(x2, Ws() - 1);
  for (int x = x1; x <= x2; ++x) {
    driver_.PutPixel(x + shift, y1);
    if (y2 > y1) driver_.PutPixel(x + shift, y2);
  }
  mouse_.Show();
  driver_.SetPenMode(pen);
}

// Marks where the picture ends, using the first column and row past it, and only on sides where it
// ends before the screen does. The callers hide the mouse cursor first, as this method does not.
void ImageStore::XorBorderLines(int lx, int ly) {
  const int shift = driver_.Hercules() ? 40 : 0;
  const int pen = driver_.PenMode();
  driver_.SetPenMode(2);
  if (lx < Ws()) {
    for (int y = 0; y <= ly; ++y) driver_.PutPixel(lx + shift, y);
  }
  if (ly < Hs()) {
    for (int x = 0; x <= lx; ++x) driver_.PutPixel(x + shift, ly);
  }
  driver_.SetPenMode(pen);
}

// Keeps a held button from being taken as the next click by the polling loop that follows.
void ImageStore::WaitRelease() {
  while (mouse_.Poll().buttons != 0) {
  }
}

// Lets the user span a rectangle with two clicks and returns it in image pixels with both corners
// included. The right button cancels before the first corner is set; afterwards only the left
// button alone accepts.
ImageStore::Framed ImageStore::FrameRegion() {
  Framed result;
  mouse_.Hide();
  MousePoll p = mouse_.Poll();
  if (fullViewMode_) {
    // Rebuilding the full view reads through the file, so it waits until the view is really shown.
    if (outdated_) BuildFullView();
    ShowFull();
  } else {
    ShowWindow();
  }
  int lx = 0, ly = 0;
  Limits(lx, ly);
  XorBorderLines(lx, ly);
  if (p.x >= lx) p.x /= 2;
  if (p.y >= ly) p.y /= 2;
  mouse_.SetPosition(p.x, p.y);
  mouse_.Show();
  auto keepInside = [&](MousePoll& q) {
    bool moved = false;
    if (q.x >= lx) {
      q.x = std::max(0, lx - 1);
      moved = true;
    }
    if (q.y >= ly) {
      q.y = std::max(0, ly - 1);
      moved = true;
    }
    if (moved) mouse_.SetPosition(q.x, q.y);
  };
  do {
    p = mouse_.Poll();
    keepInside(p);
  } while (p.buttons == 0);
  if (p.buttons & 2) {
    WaitRelease();
    return result;
  }
  const int ax = p.x, ay = p.y;
  int bx = ax, by = ay;
  // The second corner starts 8 pixels away so that a frame is visible at once, towards the side
  // with room. With lx = 640, a first corner at 100 gives 108 and one at 635 gives 627. In
  // pictures of 16 pixels or less it starts on the first corner.
  if (lx > 16) bx = (lx - ax > 8) ? ax + 8 : ax - 8;
  if (ly > 16) by = (ly - ay > 8) ? ay + 8 : ay - 8;
  XorRectangle(ax, ay, bx, by);
  mouse_.SetPosition(bx, by);
  WaitRelease();
  for (;;) {
    p = mouse_.Poll();
    keepInside(p);
    if (p.x != bx || p.y != by) {
      XorRectangle(ax, ay, bx, by);
      bx = p.x;
      by = p.y;
      XorRectangle(ax, ay, bx, by);
    }
    if (p.buttons != 0) break;
  }
  XorRectangle(ax, ay, bx, by);
  if (p.buttons == 1) {
    Region r{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    if (fullViewMode_) {
      // Rounding down would miss the last image columns: at a scale of 0.25, view column 319 of
      // 320 maps to 1276, while a 1280 pixel image ends at 1279. A frame touching the edge of the
      // view is therefore extended to the edge of the image.
      const bool lastColumn = r.x2 + 1 >= lx, lastRow = r.y2 + 1 >= ly;
      r.x1 = static_cast<int>(r.x1 / s_);
      r.y1 = static_cast<int>(r.y1 / s_);
      r.x2 = lastColumn ? image_.width - 1 : static_cast<int>(r.x2 / s_);
      r.y2 = lastRow ? image_.height - 1 : static_cast<int>(r.y2 / s_);
    } else {
      r.x1 += x0_;
      r.x2 += x0_;
      r.y1 += y0_;
      r.y2 += y0_;
    }
    result = {true, r};
  }
  mouse_.Hide();
  WaitRelease();
  mouse_.Show();
  return result;
}

// Lets the user drag a frame of fixed size by its upper left corner and returns that corner in
// image pixels. Only the corner is held inside the picture, so the frame may reach beyond it. The
// position is filled in even when the user cancels, so callers must look at ok.
ImageStore::Placed ImageStore::PlaceFrame(const Region& frame) {
  mouse_.Hide();
  int lx = 0, ly = 0;
  Limits(lx, ly);
  Region r = frame;
  if (fullViewMode_) {
    r = {static_cast<int>(r.x1 * s_), static_cast<int>(r.y1 * s_), static_cast<int>(r.x2 * s_),
         static_cast<int>(r.y2 * s_)};
  } else {
    r = {r.x1 - x0_, r.y1 - y0_, r.x2 - x0_, r.y2 - y0_};
  }
  const int w = r.x2 - r.x1, h = r.y2 - r.y1;
  int fx = r.x1, fy = r.y1;
  mouse_.SetPosition(fx, fy);
  mouse_.Show();
  XorRectangle(fx, fy, fx + w, fy + h);
  MousePoll p;
  for (;;) {
    p = mouse_.Poll();
    bool moved = false;
    if (p.x >= lx) p.x = std::max(0, lx - 1), moved = true;
    if (p.y >= ly) p.y = std::max(0, ly - 1), moved = true;
    if (moved) mouse_.SetPosition(p.x, p.y);
    if (p.x != fx || p.y != fy) {
      XorRectangle(fx, fy, fx + w, fy + h);
      fx = p.x;
      fy = p.y;
      XorRectangle(fx, fy, fx + w, fy + h);
    }
    if (p.buttons != 0) break;
  }
  XorRectangle(fx, fy, fx + w, fy + h);
  Placed result;
  result.ok = p.buttons == 1;
  if (fullViewMode_) {
    result.x1 = static_cast<int>(fx / s_);
    result.y1 = static_cast<int>(fy / s_);
  } else {
    result.x1 = fx + x0_;
    result.y1 = fy + y0_;
  }
  WaitRelease();
  return result;
}

// Lets the user pick, on the full view, the part of the image that the 1:1 window shows. A picture
// that fits the screen offers no choice, so it is only displayed until a click.
void ImageStore::ChooseSection() {
  const MousePoll before = mouse_.Poll();
  mouse_.Hide();
  if (outdated_) BuildFullView();
  ShowFull();
  mouse_.Show();
  const int W = image_.width, H = image_.height;
  if (W <= Ws() && H <= Hs()) {
    dialogs_.WaitClick();
  } else {
    mouse_.Hide();
    XorBorderLines(wf_, hf_);
    mouse_.Show();
    // The frame is the screen size scaled down to the view. With a 640 by 350 screen and a scale
    // of 0.25 it is 160 by 87 pixels.
    int fw = Ws() < W ? static_cast<int>(Ws() * s_) : wf_;
    int fh = Hs() < H ? static_cast<int>(Hs() * s_) : hf_;
    fw = std::min(fw, wf_);
    fh = std::min(fh, hf_);
    int fx = sectionX_, fy = sectionY_;
    mouse_.SetPosition(fx, fy);
    XorRectangle(fx, fy, fx + fw - 1, fy + fh - 1);
    MousePoll p;
    for (;;) {
      p = mouse_.Poll();
      int nx = std::clamp(p.x, 0, std::max(0, wf_ - fw));
      int ny = std::clamp(p.y, 0, std::max(0, hf_ - fh));
      if (nx != p.x || ny != p.y) mouse_.SetPosition(nx, ny);
      if (nx != fx || ny != fy) {
        XorRectangle(fx, fy, fx + fw - 1, fy + fh - 1);
        fx = nx;
        fy = ny;
        XorRectangle(fx, fy, fx + fw - 1, fy + fh - 1);
      }
      if (p.buttons != 0) break;
    }
    XorRectangle(fx, fy, fx + fw - 1, fy + fh - 1);
    if (p.buttons == 1) {
      sectionX_ = fx;
      sectionY_ = fy;
      // The column offset must be a multiple of 8 because LoadWindow copies whole bytes. At a
      // scale of 0.25, frame column 101 gives 404, which becomes 400.
      int x0 = (static_cast<int>(fx / s_)) & ~7;
      int y0 = (static_cast<int>(fy / s_)) & ~7;
      if (W > Ws() && x0 + Ws() > W) x0 = (W - Ws()) & ~7;
      if (H > Hs() && y0 + Hs() > H) y0 = H - Hs();
      x0_ = x0;
      y0_ = y0;
      LoadWindowAtOffset();
    }
    WaitRelease();
  }
  mouse_.SetPosition(before.x, before.y);
  mouse_.SetCursor(kArrowCursor);
  mouse_.SetCoordinateDisplay(true);
}

// Shows the picture's data and lets the user change the two resolutions, which alters the metrics
// only and no pixels. The page is redrawn on each pass so that a new pixel size appears at once.
void ImageStore::PixelInformation(const PixelInfoTexts& texts) {
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  int field = 0;
  for (bool done = false; !done;) {
    mouse_.Hide();
    dialogs_.Box(16, 4, 48, 30);
    driver_.Text(26, 12, "***  Pixel-Information  ***");
    auto centimetres = [](int size, int dpi) {
      // The blanks are as wide as the text they replace: 3 + 3 + 5 = 11 characters.
      return dpi ? " ( " + Padded(std::lround(static_cast<double>(size) / dpi * 2.55), 3) + " cm )"
                 : std::string(11, ' ');
    };
    driver_.Text(22, 15, "Pixeldatei   =  " + texts.fileName);
    driver_.Text(22, 17,
                 "Bildbreite   =  " + Padded(image_.width, 6) + " Pixel" +
                     centimetres(image_.width, image_.dpiX));
    driver_.Text(22, 19,
                 "Bildhöhe     =  " + Padded(image_.height, 6) + " Pixel" +
                     centimetres(image_.height, image_.dpiY));
    driver_.Text(
        22, 21,
        "Auflösung    =  " + Padded(image_.dpiX, 4) + "   x  " + Padded(image_.dpiY, 4) + "  DPI");
    driver_.Text(22, 23, "Pixelbreite  =  " + Padded(image_.pixelWidth, 6) + " µm");
    driver_.Text(22, 25, "Pixelhöhe    =  " + Padded(image_.pixelHeight, 6) + " µm");
    driver_.Text(22, 27, "Puffer-Pfad  =  " + texts.bufferPath.substr(0, 20));
    driver_.Text(22, 29, "Grafikmodus  =  " + texts.modeName);
    driver_.Text(25, 31, "Pixtra - Raster-Vektor-Wandlung");
    mouse_.Show();
    std::string text = std::to_string(field == 0 ? image_.dpiX : image_.dpiY);
    const int result = dialogs_.InputField(FieldKind::Integer, field == 0 ? 38 : 48, 21, text);
    if (result == 1) {
      char* end = nullptr;
      const long value = std::strtol(text.c_str(), &end, 10);
      // Only a whole number from 1 to 3000 with nothing after it is taken; other input leaves the
      // old value, which the next redraw shows again. The lower bound also protects the division:
      // 150 gives a pixel size of 170.
      if (!text.empty() && *end == 0 && value >= 1 && value <= 3000) {
        const auto dpi = static_cast<uint16_t>(value);
        const auto size = static_cast<uint16_t>(std::lround(25500.0 / value));
        if (field == 0) {
          image_.dpiX = dpi;
          image_.pixelWidth = size;
        } else {
          image_.dpiY = dpi;
          image_.pixelHeight = size;
        }
      }
    }
    // Enter switches between the horizontal and vertical resolution; any other way of ending the
    // input closes the page.
    if (dialogs_.EndedByEnter()) {
      field = 1 - field;
    } else {
      done = true;
      WaitRelease();
    }
  }
  driver_.SetTextMode(mode);
}

}  // namespace pixtra::editor
