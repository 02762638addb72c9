/*
 * Carries out the menu commands on traced vectors: thinning, rotating, drawing, showing
 * information and exporting to VAF. Except for ShowVafFile, which reads a trace file, the drawings
 * come from the polyline file, while the counts, extents and factors live in the shared
 * VectorState. Commands that change the polylines read the whole file, work in memory, write the
 * scratch file and then put it in the place of the old one. A lineCount of 0 means that there are
 * no vectors, and packing, drawing and rotating stop at once in that case.
 */
#include "editor/vector_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/byte_order.h"

namespace pixtra::editor {

using platform::AppendLe16;
using platform::AppendLe32;
using platform::LoadLe16;
using platform::LoadLeInt16;

namespace {

// Coordinates are stored as signed 16-bit values in the polyline file as well as in VAF records.
constexpr long kMostCoordinate = 32767;

double Length(double dx, double dy) {
  const double q = dx * dx + dy * dy;
  return q > 0 ? std::sqrt(q) : 0.0;
}

// The polyline file takes the scratch file's place once it is complete.
bool Replace(pc::Dos& dos, const std::string& scratch, const std::string& target) {
  // DOS will not rename onto an existing name, so the old file has to go first. The result is
  // ignored, since the target may not exist yet; what counts is the rename.
  dos.Delete(target);
  return dos.Rename(scratch, target) == 0;
}

}  // namespace

// Distance of the middle point M from the line between A and J. With A (0,0), M (3,1) and J (6,0),
// the foot of the perpendicular is p = (36 + 10 - 10) / 12 = 3 from A, and the height is the root
// of 10 - 9, so 1. If J is at most one pixel from M on both axes the result is 0. It is 1.0 if J
// coincides with A, or if the squared height does not come out positive.
double PackDistance(std::pair<int, int> A, std::pair<int, int> M, std::pair<int, int> J) {
  if (std::abs(J.first - M.first) <= 1 && std::abs(J.second - M.second) <= 1) return 0.0;
  const double c = Length(J.first - M.first, J.second - M.second);
  const double b = Length(M.first - A.first, M.second - A.second);
  const double a = Length(J.first - A.first, J.second - A.second);
  if (a * a == 0) return 1.0;
  const double p = (a * a + b * b - c * c) / (2 * a);
  const double h2 = b * b - p * p;
  return h2 > 0 ? std::sqrt(h2) : 1.0;
}

// Starting at a kept point a, moves the end point j onwards as long as all points between them are
// within the threshold, and then drops those points. If j = 2 and 3 pass from point 0 but 4 fails,
// the output gets points 0 and 3, and the search goes on from point 4. The first failing j ends
// the attempt, so later points are not tried. Lists of up to two points come back unchanged.
std::vector<std::pair<int16_t, int16_t>> PackPoints(
    const std::vector<std::pair<int16_t, int16_t>>& pts, double threshold) {
  std::vector<std::pair<int16_t, int16_t>> out;
  const int n = static_cast<int>(pts.size());
  auto at = [&](int i) {
    return std::pair<int, int>(pts[static_cast<size_t>(i)].first,
                               pts[static_cast<size_t>(i)].second);
  };
  for (int a = 0; a < n; ++a) {
    out.push_back(pts[static_cast<size_t>(a)]);
    int last = -1;
    // The first candidate is two points on, as there has to be at least one point between to leave
    // out.
    for (int j = a + 2; j < n; ++j) {
      bool within = true;
      for (int m = a + 1; m < j && within; ++m)
        within = PackDistance(at(a), at(m), at(j)) <= threshold;
      if (!within) break;
      last = j;
    }
    if (last >= 0) {
      out.push_back(pts[static_cast<size_t>(last)]);
      a = last;
    }
  }
  return out;
}

// Message boxes are drawn in text mode 3; the caller's mode is put back afterwards, so this can be
// called at any point of a command.
void VectorCommands::Box(int column, int row, int w, const char* text) {
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  dialogs_.MessageBox(column, row, w, 5, text);
  driver_.SetTextMode(mode);
}

// Thins all polylines and replaces the file. lineCount has already been lowered when writing
// begins, so it is not valid after a failure, and Pack then sets it to 0.
bool VectorCommands::PackPass(double threshold) {
  std::vector<Polyline> lines;
  if (!ReadPolylineFile(pc_.dos, polylines_, lines)) return false;
  for (Polyline& p : lines) {
    if (p.points.empty()) continue;
    const size_t n = p.points.size();
    p.points = PackPoints(p.points, threshold);
    // Each dropped point merges two segments into one, so the line count falls by the number of
    // points removed.
    v_.lineCount -= static_cast<int32_t>(n - p.points.size());
  }
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const Polyline& p) { return p.points.empty(); }),
              lines.end());
  if (!WritePolylineFile(pc_.dos, scratch_, lines)) {
    pc_.dos.Delete(scratch_);
    return false;
  }
  return Replace(pc_.dos, scratch_, polylines_);
}

void VectorCommands::Pack() {
  if (v_.lineCount == 0) {
    Box(24, 20, 35, "Keine Vektordaten vorhanden!");
    dialogs_.WaitClick();
    return;
  }
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  int result = 0;
  for (;;) {
    dialogs_.MessageBox(24, 14, 32, 5, "  Schwellenwert = ");
    char text[16];
    std::snprintf(text, sizeof text, "%6.3f", v_.packThreshold);
    std::string field = text;
    // The format pads to six places: " 0.500" has to become "0.500" before it can be edited in the
    // field.
    field.erase(0, field.find_first_not_of(' '));
    result = dialogs_.InputField(FieldKind::Real, 45, 16, field);
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // The text counts as a number only if strtod used all of it, so an entry such as "1.5x" falls
    // back to 0.5.
    const bool number = !field.empty() && *end == 0;
    v_.packThreshold = number ? value : 0.5;
    // A value outside 0 to 10 is replaced by 10 and the question is asked again, so the user sees
    // the limit before it is used.
    if (v_.packThreshold < 0 || v_.packThreshold > 10) {
      v_.packThreshold = 10.0;
      continue;
    }
    break;
  }
  char shown[16];
  std::snprintf(shown, sizeof shown, "%6.3f", v_.packThreshold);
  mouse_.Hide();
  driver_.Text(45, 16, shown);
  mouse_.Show();
  // Waits until the mouse button is released, so that the same click is not taken as the answer to
  // the next box.
  while (mouse_.Poll().buttons != 0) {
  }
  driver_.SetTextMode(mode);
  // A threshold of 0 passes the input loop but means that nothing is to be packed. The entered
  // value stays in the state even if the dialog was not confirmed.
  if (v_.packThreshold <= 0 || result != 1) return;
  int probe = -1;
  if (pc_.dos.Open(polylines_, pc::Dos::Access::Read, probe)) {
    Box(20, 26, 40, "Fehler beim Öffnen der Dateien");
    dialogs_.WaitClick();
    return;
  }
  pc_.dos.Close(probe);
  Box(18, 20, 44, "Verbleibende Linien = ________, ______");
  dialogs_.ShowNumber(43, 22, v_.lineCount, 8);
  // Kept because PackPass lowers lineCount directly; the difference is the number of lines saved.
  const int32_t before = v_.lineCount;
  mouse_.SetCursor(kBusyCursor);
  if (!PackPass(v_.packThreshold)) {
    Box(21, 12, 38, "Ein/Ausgabe-Fehler , Platte voll !");
    dialogs_.Beep();
    // The polyline file can no longer be relied on, and a count of 0 makes the other commands
    // refuse it.
    v_.lineCount = 0;
  }
  dialogs_.ShowNumber(43, 22, v_.lineCount, 8);
  dialogs_.ShowNumber(53, 22, before - v_.lineCount, 6);
  if (v_.lineCount == before) Box(20, 26, 40, "Keine weitere Optimierung möglich!");
  Box(33, 32, 14, "FERTIG !");
  mouse_.SetCursor(kArrowCursor);
  dialogs_.WaitClick();
}

void VectorCommands::ShowPolylines(bool step) {
  if (v_.lineCount == 0) {
    Box(24, 20, 34, "Keine Vektordaten vorhanden!");
    dialogs_.WaitClick();
    return;
  }
  mouse_.Hide();
  driver_.FillPage(255);
  const int pen = driver_.PenMode();
  driver_.SetPenMode(0);
  std::vector<Polyline> lines;
  // The result is not checked: polylines read before an error are still drawn, and with no file
  // the page stays blank.
  ReadPolylineFile(pc_.dos, polylines_, lines);
  const double s = store_.Scale();
  const int shift = driver_.Hercules() ? 40 : 0;
  auto sx = [&](int x) { return static_cast<int>(std::lround(x * s)) + shift; };
  auto sy = [&](int y) { return static_cast<int>(std::lround(y * s)); };
  for (const Polyline& p : lines)
    for (size_t i = 1; i < p.points.size(); ++i) {
      driver_.Line(sx(p.points[i - 1].first), sy(p.points[i - 1].second), sx(p.points[i].first),
                   sy(p.points[i].second));
      // step is passed by reference. When the user ends stepping it turns false, and the rest of
      // the drawing runs through without waiting.
      StepAfterSegment(step);
    }
  driver_.SetPenMode(pen);
  mouse_.Show();
  dialogs_.Beep();
  dialogs_.WaitClick();
}

// Point at radius r for an angle t in tenths of a degree, from 0 to 3600, with y pointing up. The
// four axis angles are answered directly, so they carry no rounding error. Others are worked out
// in the first quadrant and then turned: r = 100 and t = 1100 gives 20 degrees, rx = 93 and ry =
// 34, and so (-34, 93). Truncating before the turn makes all quadrants come out alike.
std::pair<int, int> PolarPoint(int r, int t) {
  if (t == 0 || t == 3600) return {r, 0};
  if (t == 900) return {0, r};
  if (t == 1800) return {-r, 0};
  if (t == 2700) return {0, -r};
  const double u = (t % 900) / 10.0 * 0.017453292;
  const int rx = static_cast<int>(r * std::cos(u)), ry = static_cast<int>(r * std::sin(u));
  if (t > 900 && t < 1800) return {-ry, rx};
  if (t > 1800 && t < 2700) return {-rx, -ry};
  if (t > 2700 && t < 3600) return {ry, -rx};
  return {rx, ry};
}

// Returns whether it waited. The mouse pointer is visible only during the wait and is hidden again
// because drawing goes on. Button 2 or Esc ends stepping by clearing step.
bool VectorCommands::StepAfterSegment(bool& step) {
  if (!step) return false;
  mouse_.Show();
  const Click c = dialogs_.WaitClick();
  mouse_.Hide();
  if (c.button == 2 || (c.button == 0 && c.key == 27)) step = false;
  return true;
}

// Walks through the records of a VAF file, each made of a type byte, a 16-bit length and the data.
// Lines, arcs and curves go to the line callback as scaled segments, and step is called after each
// of these elements. The counts in v start again from 0, and a type 9 record also sets its origin
// and extents. Lines of type 2 are counted, but the segments of arcs and curves are not.
void DrawTraceVaf(const uint8_t* data, size_t size, double s, VectorState& v,
                  const std::function<void(int, int, int, int)>& line,
                  const std::function<void()>& step) {
  v.lineCount = v.polylineCount = 0;
  auto X = [&](double x) { return static_cast<int>(std::lround(x * s)); };
  auto Y = [&](double y) { return static_cast<int>(std::lround(y * s)); };
  auto get = [&](size_t at) { return LoadLeInt16(data + at); };
  for (size_t at = 0; at + 3 <= size;) {
    const uint8_t type = data[at];
    const size_t length = LoadLe16(data + at + 1);
    const size_t p = at + 3;
    // A record that claims more data than is left ends the walk; what came before it has been
    // drawn.
    if (length > size - p) break;
    // Moved on before the data is looked at, so unknown types and records too short for their type
    // are simply passed over.
    at = p + length;
    if (type == 2 && length >= 8) {
      line(X(get(p)), Y(get(p + 2)), X(get(p + 4)), Y(get(p + 6)));
      ++v.lineCount;
      step();
    } else if (type == 4 && length >= 20) {
      const int cx = get(p + 8), cy = get(p + 10), r = get(p + 12);
      int a1 = get(p + 16), a2 = get(p + 18);
      // Keeps the end angle above the start when the arc crosses zero: 3500 to 100 becomes 3500 to
      // 3700. The lambda below brings each angle back under 3600.
      if (a2 < a1) a2 += 3600;
      auto point = [&](int t) {
        t %= 3600;
        if (t < 0) t += 3600;
        const auto [rx, ry] = PolarPoint(r, t);
        // PolarPoint counts y upwards while the drawing counts it downwards, hence the minus.
        return std::pair<int, int>(cx + rx, cy - ry);
      };
      std::pair<int, int> last = point(a1);
      // Goes round in steps of one degree. The end angle is left to the last segment after the
      // loop, so the arc stops exactly there even if it is not a whole number of steps long.
      for (int t = a1 + 10; t < a2; t += 10) {
        const auto next = point(t);
        line(X(last.first), Y(last.second), X(next.first), Y(next.second));
        last = next;
      }
      const auto end = point(a2);
      line(X(last.first), Y(last.second), X(end.first), Y(end.second));
      step();
    } else if (type == 6 && length >= 16) {
      // Stored start, end, first control, second control.
      const double px[4] = {double(get(p)), double(get(p + 8)), double(get(p + 12)),
                            double(get(p + 4))};
      const double py[4] = {double(get(p + 2)), double(get(p + 10)), double(get(p + 14)),
                            double(get(p + 6))};
      double lx = px[0], ly = py[0];
      // Twenty segments approximate the curve. For each t the four points are interpolated
      // pairwise to three, two and then one, which is left in bx[0] and by[0].
      for (int i = 1; i <= 20; ++i) {
        double bx[4], by[4];
        std::copy(px, px + 4, bx);
        std::copy(py, py + 4, by);
        const double t = i * 0.05;
        for (int k = 3; k > 0; --k)
          for (int j = 0; j < k; ++j) {
            bx[j] += (bx[j + 1] - bx[j]) * t;
            by[j] += (by[j + 1] - by[j]) * t;
          }
        // The last segment takes the stored end point itself, so rounding in t cannot leave a gap
        // to the next element.
        const double nx = i == 20 ? px[3] : bx[0], ny = i == 20 ? py[3] : by[0];
        line(X(lx), Y(ly), X(nx), Y(ny));
        lx = nx;
        ly = ny;
      }
      step();
    } else if (type == 7) {
      ++v.polylineCount;
    } else if (type == 9 && length >= 12) {
      v.minX = get(p + 4);
      v.minY = get(p + 6);
      v.extentX = get(p + 8);
      v.extentY = get(p + 10);
    }
  }
}

// An open failure is not reported: the buffer stays empty, the page stays blank and DrawTraceVaf
// sets both counts to 0.
void VectorCommands::ShowVafFile(bool step) {
  mouse_.Hide();
  driver_.FillPage(255);
  const int pen = driver_.PenMode();
  driver_.SetPenMode(0);
  std::vector<uint8_t> file;
  int handle = -1;
  if (!pc_.dos.Open(trace_, pc::Dos::Access::Read, handle)) {
    uint8_t block[4096];
    // DOS signals the end of a file by a successful read of 0 bytes.
    for (size_t got = 0; pc_.dos.Read(handle, block, got) == 0 && got > 0;)
      file.insert(file.end(), block, block + got);
    pc_.dos.Close(handle);
  }
  const int shift = driver_.Hercules() ? 40 : 0;
  DrawTraceVaf(
      file.data(), file.size(), store_.Scale(), v_,
      [&](int x1, int y1, int x2, int y2) { driver_.Line(x1 + shift, y1, x2 + shift, y2); },
      [&] { StepAfterSegment(step); });
  driver_.SetPenMode(pen);
  mouse_.Show();
  dialogs_.Beep();
  dialogs_.WaitClick();
}

// Turns the drawing about the origin and moves it back into positive coordinates. A box of 100 by
// 50 turned by 90 degrees has corners from -49 to 0 in x and 0 to 99 in y, so everything moves
// right by 49 and the new extents are 50 by 100.
bool VectorCommands::RotatePass(int degrees) {
  std::vector<Polyline> lines;
  if (!ReadPolylineFile(pc_.dos, polylines_, lines)) return false;
  const double theta = degrees * 0.017453292, c = std::cos(theta), s = std::sin(theta);
  auto turn = [&](long x, long y, long& tx, long& ty) {
    tx = std::lround(x * c - y * s);
    ty = std::lround(x * s + y * c);
  };
  const long X = v_.extentX, Y = v_.extentY;
  long minX = 0, maxX = 0, minY = 0, maxY = 0;
  // Corners are pixel positions, so the far ones are at extent - 1, and the new extent adds the 1
  // again.
  const long xs[4] = {0, X - 1, X - 1, 0}, ys[4] = {0, 0, Y - 1, Y - 1};
  for (int i = 0; i < 4; ++i) {
    long tx = 0, ty = 0;
    turn(xs[i], ys[i], tx, ty);
    minX = std::min(minX, tx);
    maxX = std::max(maxX, tx);
    minY = std::min(minY, ty);
    maxY = std::max(maxY, ty);
  }
  long extentX = maxX - minX + 1, extentY = maxY - minY + 1;
  // The minima start at 0 and can only fall, so their absolute value is the distance to move.
  const long ox = std::labs(minX), oy = std::labs(minY);
  // Turn every point first, then check: a coordinate beyond 16 bits must not wrap.
  std::vector<std::vector<std::pair<long, long>>> turned(lines.size());
  long smallestX = 20000, smallestY = 20000, largest = 0;
  for (size_t k = 0; k < lines.size(); ++k)
    for (auto [x, y] : lines[k].points) {
      long tx = 0, ty = 0;
      turn(x, y, tx, ty);
      tx = std::labs(tx + ox);
      ty = std::labs(ty + oy);
      turned[k].emplace_back(tx, ty);
      smallestX = std::min(smallestX, tx);
      smallestY = std::min(smallestY, ty);
      largest = std::max({largest, tx, ty});
    }
  // Checked before anything is written, so a drawing that grows too large leaves both the file and
  // the extents unchanged.
  if (largest > kMostCoordinate || extentX > kMostCoordinate || extentY > kMostCoordinate)
    return false;
  // The turned box can be larger than the drawing inside it. In that case the points are moved up
  // to the edges, and the extents shrink by the same amount further down.
  const bool shift = smallestX > 0 || smallestY > 0;
  if (!shift) smallestX = smallestY = 0;
  if (smallestX == 20000) smallestX = smallestY = 0;  // no points at all
  for (size_t k = 0; k < lines.size(); ++k)
    for (size_t i = 0; i < turned[k].size(); ++i)
      lines[k].points[i] = {static_cast<int16_t>(std::labs(turned[k][i].first - smallestX)),
                            static_cast<int16_t>(std::labs(turned[k][i].second - smallestY))};
  if (shift) {
    extentX = std::labs(extentX - smallestX);
    extentY = std::labs(extentY - smallestY);
  }
  if (!WritePolylineFile(pc_.dos, scratch_, lines)) {
    pc_.dos.Delete(scratch_);
    return false;
  }
  if (!Replace(pc_.dos, scratch_, polylines_)) return false;
  // The extents change only once the new file is in place, so that they always belong to the
  // stored points.
  v_.extentX = static_cast<int16_t>(extentX);
  v_.extentY = static_cast<int16_t>(extentY);
  return true;
}

void VectorCommands::RotatePolylines() {
  if (v_.lineCount == 0) {
    Box(24, 20, 34, "Keine Vektordaten vorhanden!");
    dialogs_.WaitClick();
    return;
  }
  if (!dialogs_.AskRotationAngle(angle_)) return;
  mouse_.SetCursor(kBusyCursor);
  if (!RotatePass(angle_)) {
    // Turned points beyond the 16-bit range would wrap: the vectors stay.
    mouse_.SetCursor(kArrowCursor);
    dialogs_.Notice(14, 20, 52, "Drehung nicht möglich: Koordinaten über 32767 !");
    return;
  }
  mouse_.SetCursor(kArrowCursor);
}

// Shows the vector data and lets the user edit the two factors in turn. The whole panel is drawn
// again after each entry, so a corrected value appears straight away.
void VectorCommands::Information(const std::string& fileName, const std::string& modeName) {
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  std::string name = fileName;
  const size_t cut = name.find_last_of("\\:");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  // Leaves the bare name: C:\BILD\PLAN.TIF is shown as PLAN. Without a dot the name stays whole.
  name = name.substr(0, name.find('.'));
  const ImageMetrics& m = store_.Metrics();
  auto fmt = [](const char* f, double v) {
    char t[32];
    std::snprintf(t, sizeof t, f, v);
    return std::string(t);
  };
  int field = 0;
  for (bool done = false; !done;) {
    mouse_.Hide();
    dialogs_.Box(21, 4, 40, 32);
    driver_.Text(27, 12, "***  Vektor-Information  ***");
    driver_.Text(26, 15, "Vektordatei  =  " + name);
    driver_.Text(26, 17, "X - Maxima   =  " + fmt("%6.0f", v_.extentX) + " Pixel");
    driver_.Text(26, 19, "Y - Maxima   =  " + fmt("%6.0f", v_.extentY) + " Pixel");
    driver_.Text(26, 21,
                 "Auflösung    =  " + fmt("%4.0f", m.dpiX) + " x " + fmt("%4.0f", m.dpiY) + " DPI");
    driver_.Text(26, 23, "Linienanzahl =  " + fmt("%6.0f", v_.lineCount));
    driver_.Text(26, 25, "Polygonzüge  =  " + fmt("%6.0f", v_.polylineCount));
    driver_.Text(26, 27, "X - Faktor   =  " + fmt("%6.2f", v_.xFactor));
    driver_.Text(26, 29, "Y - Faktor   =  " + fmt("%6.2f", v_.yFactor));
    driver_.Text(26, 31, "Grafikmodus  =  " + modeName);
    mouse_.Show();
    // A reference, so that the entry below goes directly into the factor of the active field.
    double& factor = field == 0 ? v_.xFactor : v_.yFactor;
    std::string text = fmt("%.2f", factor);
    dialogs_.InputField(FieldKind::Real, 42, field == 0 ? 27 : 29, text);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text that is not a number leaves the factor as it was, while a number of 0 or less, or above
    // 999.99, sets it to 1.
    if (!text.empty() && *end == 0) factor = (value <= 0 || value > 999.99) ? 1.0 : value;
    if (dialogs_.EndedByEnter()) {
      // Enter moves to the other field and keeps the panel open; ending the input in another way
      // closes it.
      field = 1 - field;
    } else {
      done = true;
      while (mouse_.Poll().buttons != 0) {
      }
    }
  }
  driver_.SetTextMode(mode);
}

// Exports the polyline file with the record layout that DrawTraceVaf reads. Sizes, resolution and
// counts come first, then each polyline as a type 7 record, its lines and a type 8 record. If
// clamped is given, it tells the caller that the image size did not fit and was limited to 32767.
bool VectorCommands::WriteVafFromPolylines(const std::string& target, bool* clamped) {
  std::vector<Polyline> lines;
  if (!ReadPolylineFile(pc_.dos, polylines_, lines)) return false;
  // Written under a name of its own beside the target, which it replaces
  // only once complete.
  std::string temp = target;
  const size_t cut = temp.find_last_of("\\:");
  // Keeps the drive and directory of the target, because a DOS rename cannot move a file to
  // another drive. A:PLAN.VAF, for example, gives A:PXTVAF$$.TMP.
  temp = (cut == std::string::npos ? std::string() : temp.substr(0, cut + 1)) + "PXTVAF$$.TMP";
  int handle = -1;
  if (pc_.dos.Create(temp, handle)) return false;
  std::vector<uint8_t> out;
  auto head = [&](uint8_t type, uint16_t length) {
    out.push_back(type);
    AppendLe16(out, length);
  };
  const ImageMetrics& m = store_.Metrics();
  const long w = std::min<long>(m.width, kMostCoordinate),
             h = std::min<long>(m.height, kMostCoordinate);
  if (clamped) *clamped = w != m.width || h != m.height;
  head(9, 12);
  AppendLe16(out, w);
  AppendLe16(out, h);
  AppendLe16(out, v_.minX);
  AppendLe16(out, v_.minY);
  AppendLe16(out, v_.extentX);
  AppendLe16(out, v_.extentY);
  head(10, 8);
  // 39.37 inches make a metre, so the resolution is stored in pixels per metre, without its
  // fraction.
  AppendLe32(out, static_cast<long>(m.dpiX * 39.37));
  AppendLe32(out, static_cast<long>(m.dpiY * 39.37));
  head(1, 5);
  // The first data byte names the record type being counted: 2 for lines here, 7 for polylines
  // below.
  out.push_back(2);
  AppendLe32(out, v_.lineCount);
  head(1, 5);
  out.push_back(7);
  AppendLe32(out, v_.polylineCount);
  for (const Polyline& p : lines) {
    if (p.points.empty()) continue;
    head(7, 0);
    // Every line record carries both of its ends, so n points give n - 1 records and inner points
    // are written twice. A polyline of one point leaves just its opening and closing records.
    for (size_t i = 1; i < p.points.size(); ++i) {
      head(2, 8);
      AppendLe16(out, p.points[i - 1].first);
      AppendLe16(out, p.points[i - 1].second);
      AppendLe16(out, p.points[i].first);
      AppendLe16(out, p.points[i].second);
    }
    head(8, 0);
  }
  size_t put = 0;
  // The file has been built in memory and goes out in one write; a short count means a full disk
  // and is treated as a failure.
  const bool ok = pc_.dos.Write(handle, {out.data(), out.size()}, put) == 0 && put == out.size();
  pc_.dos.Close(handle);
  if (!ok) {
    pc_.dos.Delete(temp);
    return false;
  }
  return Replace(pc_.dos, temp, target);
}

}  // namespace pixtra::editor
