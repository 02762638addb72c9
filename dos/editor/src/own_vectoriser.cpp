/*
 * Turns the black pixels of a region into polylines, in two passes over files. Follow walks along
 * connected pixels, erasing them as it goes, and writes one chain after another to the scratch
 * file; Join then reads that file, merges neighbouring chains that began at the same pixel, moves
 * the coordinates to the origin and writes the polyline file. Run has to call them in this order,
 * since Join needs the bounds gathered by Follow. Both files are sequences of records that give
 * the offset of their successor, and the free read and write functions use the same format.
 */
#include "editor/own_vectoriser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"

namespace pixtra::editor {

using platform::LoadLe32;
using platform::LoadLeInt16;
using platform::StoreLe16;
using platform::StoreLe32;

namespace {

constexpr size_t kHeader = 16;
constexpr size_t kChainBuffer = 35001;
// Tested after a point has been added, so a chain can reach 34964 bytes before it is closed. That
// stays inside kChainBuffer and keeps the point count well within 16 bits.
constexpr size_t kChainLimit = 34960;
constexpr int kMostCoordinate = 32767;  // coordinates are signed 16-bit

// Takes 16 bytes in the file and is followed by n points of 4 bytes each. next is the absolute
// file offset of the following record.
struct Header {
  int16_t marker = -1, n = 0, ax = 0, ay = 0, bx = 0, by = 0;
  uint32_t next = 0;
  // Both fields have to be 0: an empty polyline also has n == 0, but its next points past its own
  // header.
  bool Terminator() const { return n == 0 && next == 0; }
};

void Encode(const Header& h, uint8_t* at) {
  StoreLe16(at, h.marker);
  StoreLe16(at + 2, h.n);
  StoreLe16(at + 4, h.ax);
  StoreLe16(at + 6, h.ay);
  StoreLe16(at + 8, h.bx);
  StoreLe16(at + 10, h.by);
  StoreLe32(at + 12, h.next);
}

Header Decode(const uint8_t* at) {
  return {LoadLeInt16(at),     LoadLeInt16(at + 2),  LoadLeInt16(at + 4), LoadLeInt16(at + 6),
          LoadLeInt16(at + 8), LoadLeInt16(at + 10), LoadLe32(at + 12)};
}

// DOS reports a full disk as a successful write with a smaller count, so the count is compared as
// well as the error code.
bool WriteAll(pc::Dos& dos, int handle, const uint8_t* data, size_t size) {
  size_t put = 0;
  return dos.Write(handle, {data, size}, put) == 0 && put == size;
}

// Seeks from the start of the file, and counts a short read as a failure.
bool ReadAt(pc::Dos& dos, int handle, uint32_t at, uint8_t* into, size_t size) {
  int64_t pos = 0;
  size_t got = 0;
  return dos.Seek(handle, at, 0, pos) == 0 && dos.Read(handle, {into, size}, got) == 0 &&
         got == size;
}

}  // namespace

// Succeeds only when the terminator is reached. On failure, out keeps the polylines read up to
// that point.
bool ReadPolylineFile(pc::Dos& dos, const std::string& name, std::vector<Polyline>& out) {
  out.clear();
  int handle = -1;
  if (dos.Open(name, pc::Dos::Access::Read, handle)) return false;
  uint32_t at = 0;
  bool ok = false;
  for (;;) {
    uint8_t raw[kHeader];
    if (!ReadAt(dos, handle, at, raw, kHeader)) break;
    const Header h = Decode(raw);
    if (h.marker != -1) break;
    if (h.Terminator()) {
      ok = true;
      break;
    }
    // next must be exactly the end of this record: at offset 0 with 3 points that is 0 + 16 + 12 =
    // 28. This also makes the offset grow with each record, so a damaged file cannot send the loop
    // round in circles.
    if (h.n < 0 || h.next != at + kHeader + 4u * static_cast<uint32_t>(h.n)) break;
    std::vector<uint8_t> points(4u * static_cast<size_t>(h.n));
    if (!points.empty() && !ReadAt(dos, handle, at + kHeader, points.data(), points.size())) break;
    Polyline p{h.ax, h.ay, h.bx, h.by, {}};
    for (int i = 0; i < h.n; ++i)
      p.points.emplace_back(LoadLeInt16(&points[4u * static_cast<size_t>(i)]),
                            LoadLeInt16(&points[4u * static_cast<size_t>(i) + 2]));
    out.push_back(std::move(p));
    at = h.next;
  }
  dos.Close(handle);
  return ok;
}

// The point count goes into a signed 16-bit field, so a polyline may have at most 32767 points.
// After a failed write nothing more is written, and the incomplete file is left for the caller to
// delete.
bool WritePolylineFile(pc::Dos& dos, const std::string& name, const std::vector<Polyline>& in) {
  int handle = -1;
  if (dos.Create(name, handle)) return false;
  bool ok = true;
  uint32_t at = 0;
  std::vector<uint8_t> record;
  for (const Polyline& p : in) {
    Header h{-1, static_cast<int16_t>(p.points.size()), p.firstX, p.firstY, p.secondX, p.secondY,
             0};
    h.next = at + static_cast<uint32_t>(kHeader + 4 * p.points.size());
    record.assign(kHeader + 4 * p.points.size(), 0);
    Encode(h, record.data());
    for (size_t i = 0; i < p.points.size(); ++i) {
      StoreLe16(&record[kHeader + 4 * i], p.points[i].first);
      StoreLe16(&record[kHeader + 4 * i + 2], p.points[i].second);
    }
    ok = ok && WriteAll(dos, handle, record.data(), record.size());
    at = h.next;
  }
  uint8_t terminator[kHeader];
  Encode(Header{}, terminator);
  ok = ok && WriteAll(dos, handle, terminator, kHeader);
  dos.Close(handle);
  return ok;
}

// Looks for the next black neighbour after a step in direction d. The search starts beside the
// pixel just left, r, and goes through the seven other directions in falling order: for d = 0, r
// is 4 and the order is 3, 2, 1, 0, 7, 6, 5. The first hit gives the direction; count is the
// number of further black neighbours, which tells Follow whether the pixel is still needed.
OwnVectoriser::Next OwnVectoriser::NextDirection(int d, int x, int y) {
  Next result;
  const int r = (d + 4) & 7;
  bool black[8];
  for (int k = 0; k < 8; ++k) black[k] = store_.PixelIsBlack(x + kStepX[k], y + kStepY[k], region_);
  int found = -1;
  for (int i = 1; i <= 7; ++i) {
    const int e = (r - i + 8) & 7;
    if (!black[e]) continue;
    if (found < 0) {
      found = e;
      result.direction = e;
      // An odd direction gives way to the even one next in the search if that is black too: with 3
      // and 2 both black, 2 is taken. At i == 7 the next one would be r, the way back, which must
      // not be chosen.
      if ((e & 1) && i < 7 && black[(e + 7) & 7]) result.direction = (e + 7) & 7;
    } else {
      ++result.count;
    }
  }
  return result;
}

// Continues from the x and y passed in and leaves them on the pixel found. A pixel that is still
// black would be found again, so the caller must have erased it before the next call.
bool OwnVectoriser::FindNextBlack(int& x, int& y) {
  while (y <= region_.y2) {
    if (x > region_.x2) {
      x = region_.x1;
      ++y;
      continue;
    }
    // A byte of 255 holds no black pixel, so the search jumps to the next byte boundary: x = 13
    // becomes 15 + 1 = 16.
    if (store_.CacheByte(x >> 3, y, false, 0, region_) == 255) {
      x = (x | 7) + 1;
      continue;
    }
    if (store_.PixelIsBlack(x, y, region_)) return true;
    ++x;
  }
  return false;
}

void OwnVectoriser::ShowNumber(int column, int row, long value) {
  dialogs_.ShowNumber(column, row, value, 8);
}

bool OwnVectoriser::EscapePressed() {
  // Asking the keyboard lets the host deliver input; once every 256 pixels
  // is often enough for Esc and keeps the chain loop fast.
  if (++escapePolls_ % 256 != 0) return false;
  bool escape = false;
  while (pc_.keyboard.KeyAvailable())
    if (pc_.keyboard.ReadKey().ascii == 27) escape = true;
  return escape;
}

// Returns false only if the scratch file cannot be created. Later write failures are reported
// through writeError_, so Run has to look at both.
bool OwnVectoriser::Follow() {
  int handle = -1;
  if (pc_.dos.Create(scratch_, handle)) return false;
  std::vector<uint8_t> chain(kChainBuffer);
  // File offset at which the record being built will begin.
  uint32_t P = 0;
  int n = 0;
  Header h;
  auto take = [&](int x, int y) {
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
  };
  // Points are placed behind the room for the header, which close fills in once the count is
  // known. Header and points can then go out in a single write.
  auto append = [&](int x, int y) {
    StoreLe16(&chain[kHeader + 4u * static_cast<size_t>(n)], x);
    StoreLe16(&chain[kHeader + 4u * static_cast<size_t>(n) + 2], y);
    ++n;
  };
  auto start = [&](int x, int y) {
    n = 0;
    h = Header{};
    h.ax = static_cast<int16_t>(x);
    h.ay = static_cast<int16_t>(y);
    append(x, y);
    ++v_.polylineCount;
  };
  auto close = [&](int x, int y) {
    h.n = static_cast<int16_t>(n);
    h.bx = static_cast<int16_t>(x);
    h.by = static_cast<int16_t>(y);
    h.next = P + static_cast<uint32_t>(kHeader + 4u * static_cast<size_t>(n));
    Encode(h, chain.data());
    if (!WriteAll(pc_.dos, handle, chain.data(), kHeader + 4u * static_cast<size_t>(n)))
      writeError_ = true;
    P = h.next;
  };
  bool escape = false;
  int sx = region_.x1, sy = region_.y1;
  while (!writeError_ && !escape && FindNextBlack(sx, sy)) {
    const int Sx = sx, Sy = sy;
    int d = 0;
    for (;;) {
      const Next first = NextDirection(d, Sx, Sy);
      d = first.direction;
      // A start pixel with further black neighbours stays black, so that another chain can begin
      // at it. Join later recognises such chains by their common start. Once no other neighbour is
      // left it is erased, and so is an isolated pixel, which gives no record.
      if (first.count == 0) store_.SetPixel(Sx, Sy, true, region_);
      if (d < 0) break;
      start(Sx, Sy);
      take(Sx, Sy);
      int cx = Sx + kStepX[d], cy = Sy + kStepY[d];
      int lx = cx, ly = cy, e = d;
      do {
        lx = cx;
        ly = cy;
        // Erased before the search for the next direction, so that the chain cannot run back over
        // itself.
        store_.SetPixel(cx, cy, true, region_);
        e = d;
        d = NextDirection(d, cx, cy).direction;
        if (d >= 0) {
          cx += kStepX[d];
          cy += kStepY[d];
        }
        // Only a change of direction yields a point, so a straight run from (10,5) to (14,5) is
        // stored as its two ends and counts as one line. At the end of a chain d is negative,
        // which differs from e and so stores the last pixel too.
        if (d != e) {
          append(lx, ly);
          ++v_.lineCount;
          if (v_.lineCount % 16 == 8) ShowNumber(47, 22, v_.lineCount);
          take(lx, ly);
          // A chain that is too long is split: the new one starts at the point where the old one
          // ended, so the drawn line has no gap. If the chain ends here anyway, the close after
          // the loop is enough.
          if (kHeader + 4u * static_cast<size_t>(n) > kChainLimit && d >= 0) {
            close(lx, ly);
            start(lx, ly);
          }
        }
        if (EscapePressed()) {
          escape = true;
          break;
        }
      } while (d >= 0 && !writeError_);
      close(lx, ly);
      // d is negative once a chain has run out, so the last real direction is put back for the
      // next search around the start pixel.
      d = e;
      if (writeError_ || escape) break;
    }
  }
  uint8_t terminator[kHeader];
  Header t;
  Encode(t, terminator);
  int64_t pos = 0;
  if (pc_.dos.Seek(handle, P, 0, pos) || !WriteAll(pc_.dos, handle, terminator, kHeader))
    writeError_ = true;
  // The erased pixels may still be in the cache and have to reach the work file before the window
  // is loaded again.
  store_.CacheFlush();
  pc_.dos.Close(handle);
  return true;
}

// Returns false only if one of the files cannot be opened; write failures set writeError_.
bool OwnVectoriser::Join() {
  int in = -1, out = -1;
  if (pc_.dos.Open(scratch_, pc::Dos::Access::Read, in)) return false;
  if (pc_.dos.Create(polylines_, out)) {
    pc_.dos.Close(in);
    return false;
  }
  uint32_t Q = 0, written = 0, P = 0;
  std::vector<uint8_t> a, b, record;
  auto points = [&](const Header& h, uint32_t at, std::vector<uint8_t>& into) {
    into.resize(4u * static_cast<size_t>(h.n));
    return into.empty() || ReadAt(pc_.dos, in, at + kHeader, into.data(), into.size());
  };
  // Subtracts the smallest coordinates found by Follow, so the finished drawing starts at 0. Run
  // sets minX and minY of the state to 0 to match.
  auto emit = [&](Header h, const std::vector<std::pair<int, int>>& pts) {
    h.marker = -1;
    h.n = static_cast<int16_t>(pts.size());
    h.ax = static_cast<int16_t>(h.ax - minX_);
    h.ay = static_cast<int16_t>(h.ay - minY_);
    h.bx = static_cast<int16_t>(h.bx - minX_);
    h.by = static_cast<int16_t>(h.by - minY_);
    h.next = P + static_cast<uint32_t>(kHeader + 4 * pts.size());
    record.assign(kHeader + 4 * pts.size(), 0);
    Encode(h, record.data());
    for (size_t i = 0; i < pts.size(); ++i) {
      StoreLe16(&record[kHeader + 4 * i], pts[i].first - minX_);
      StoreLe16(&record[kHeader + 4 * i + 2], pts[i].second - minY_);
    }
    if (!WriteAll(pc_.dos, out, record.data(), record.size())) writeError_ = true;
    P = h.next;
    if (++written % 8 == 4) ShowNumber(47, 27, written);
  };
  auto decodePoints = [](const std::vector<uint8_t>& raw) {
    std::vector<std::pair<int, int>> pts;
    for (size_t i = 0; i + 3 < raw.size(); i += 4)
      pts.emplace_back(LoadLeInt16(&raw[i]), LoadLeInt16(&raw[i + 2]));
    return pts;
  };
  while (!writeError_) {
    uint8_t raw[kHeader];
    if (!ReadAt(pc_.dos, in, Q, raw, kHeader)) break;
    const Header A = Decode(raw);
    if (A.Terminator()) break;
    if (!points(A, Q, a)) break;
    Header B{};
    bool haveB = ReadAt(pc_.dos, in, A.next, raw, kHeader);
    if (haveB) B = Decode(raw);
    // Only directly neighbouring records are compared, and a pair is used up together: of three
    // chains from one pixel the first two are joined and the third stays on its own unless the
    // next record also starts there. The size limit keeps the joined record below 35000 bytes of
    // points.
    if (haveB && !B.Terminator() && A.ax == B.ax && A.ay == B.ay && 4 * (A.n + B.n) < 35000 &&
        points(B, A.next, b)) {
      --v_.polylineCount;
      const auto pa = decodePoints(a), pb = decodePoints(b);
      std::vector<std::pair<int, int>> joined;
      // The second chain is reversed and put in front, without its first point, which the first
      // chain already has: S, a1 and S, b1, b2 become b2, b1, S, a1.
      for (size_t i = pb.size(); i-- > 1;) joined.push_back(pb[i]);
      joined.insert(joined.end(), pa.begin(), pa.end());
      Header h;
      h.ax = A.bx;
      h.ay = A.by;
      h.bx = B.bx;
      h.by = B.by;
      emit(h, joined);
      Q = B.next;
    } else {
      Header h;
      h.ax = h.bx = A.bx;
      h.ay = h.by = A.by;
      emit(h, decodePoints(a));
      Q = A.next;
    }
  }
  uint8_t terminator[kHeader];
  Encode(Header{}, terminator);
  if (!writeError_ && !WriteAll(pc_.dos, out, terminator, kHeader)) writeError_ = true;
  pc_.dos.Close(in);
  pc_.dos.Close(out);
  return true;
}

// The region is clamped to the image first. The pixels are consumed while tracing, which is why
// the image is marked as changed beforehand and the window is loaded again at the end.
void OwnVectoriser::Run(const Region& framed) {
  const ImageMetrics& m = store_.Metrics();
  if (m.Empty()) return;
  region_ = framed;
  region_.x1 = std::clamp(region_.x1, 0, m.width - 1);
  region_.x2 = std::clamp(region_.x2, 0, m.width - 1);
  region_.y1 = std::clamp(region_.y1, 0, m.height - 1);
  region_.y2 = std::clamp(region_.y2, 0, m.height - 1);
  if (region_.x2 > kMostCoordinate || region_.y2 > kMostCoordinate) {
    // Polyline coordinates are signed 16-bit; farther pixels would wrap.
    dialogs_.Notice(12, 20, 56, "Vektoren nur bis Koordinate 32767 ! Bereich kleiner wählen.");
    return;
  }
  store_.MarkChanged();
  int probe = -1;
  // Opened only to find out whether the work file is accessible, before the cache is reset and any
  // counts are lost.
  if (pc_.dos.Open(store_.WorkFile(), pc::Dos::Access::ReadWrite, probe)) {
    dialogs_.Beep();
    return;
  }
  pc_.dos.Close(probe);
  store_.CacheReset();
  minX_ = minY_ = 9999;
  maxX_ = maxY_ = 0;
  v_.lineCount = v_.polylineCount = 0;
  writeError_ = false;
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  dialogs_.MessageBox(23, 16, 34, 5, "Ermittle Vektoren .....");
  dialogs_.MessageBox(21, 20, 38, 5, "Anzahl der Linien    = ");
  driver_.SetTextMode(mode);
  ShowNumber(47, 22, v_.lineCount);
  mouse_.SetCursor(kBusyCursor);
  if (!Follow()) writeError_ = true;
  ShowNumber(47, 22, v_.lineCount);
  if (!writeError_ && v_.lineCount != 0) {
    driver_.SetTextMode(3);
    dialogs_.MessageBox(21, 25, 38, 5, "Anzahl der Polylines = ");
    driver_.SetTextMode(mode);
    if (!Join()) writeError_ = true;
  }
  driver_.SetTextMode(3);
  if (writeError_) {
    dialogs_.MessageBox(21, 16, 38, 5, "Ein/Ausgabe-Fehler , Platte voll");
    dialogs_.Beep();
    // Zero lines is what the vector commands take as having no vector data, so they will not use
    // an incomplete file.
    v_.lineCount = v_.polylineCount = 0;
  }
  dialogs_.MessageBox(21, 25, 38, 5, "Anzahl der Polylines = ");
  dialogs_.MessageBox(33, 30, 14, 5, "FERTIG !");
  driver_.SetTextMode(mode);
  ShowNumber(47, 27, v_.polylineCount);
  if (v_.lineCount != 0) {
    v_.extentX = static_cast<int16_t>(maxX_ - minX_);
    v_.extentY = static_cast<int16_t>(maxY_ - minY_);
  } else {
    v_.extentX = v_.extentY = 0;
  }
  v_.minX = v_.minY = 0;
  mouse_.SetCursor(kArrowCursor);
  dialogs_.WaitClick();
  store_.LoadWindowAtOffset();
}

}  // namespace pixtra::editor
