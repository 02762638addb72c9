// HP-GL plot files: the writer draws with one pen in plotter units
// (0.025 mm, y up), arcs as AA, Bezier curves flattened; the reader takes
// the common instructions back (IN, SP, PU, PD, PA, PR, AA, AR, CI) and
// skips the rest.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "drawing_builder.h"
#include "formats.h"
#include "output_sink.h"
#include "pen_path.h"

namespace pixtra::convert {

namespace {

// Both directions depend on this: the writer scales by it and the reader hands its inverse, 0.025,
// to the builder.
constexpr double kPlotterUnitsPerMm = 40;

// Consecutive lines share one PD instruction: a move to 0,0 and two lines give
// "PU0,0;PD40,0,40,40", and the semicolon waits until the next move, arc or Finish.
class HpglPen {
 public:
  HpglPen(OutputSink& out, const Drawing& d, const ConvertSettings& s)
      : out_(out),
        scale_(ScaleFor(d, s, kPlotterUnitsPerMm)),
        height_(d.height),
        tolerance_(FlatnessPixels(d, s)) {}

  bool failed() const { return out_.failed(); }

  void MoveTo(Point p) {
    EndDown();
    out_.Text("PU");
    Coordinates(p);
    out_.Char(';');
    down_ = false;
  }
  void LineTo(Point p) {
    if (!pdOpen_) {
      out_.Text("PD");
      pdOpen_ = true;
    } else {
      out_.Char(',');
    }
    Coordinates(p);
    down_ = true;
  }
  // AA carries only centre and sweep, so the pen must already stand at the arc's start. It draws
  // only with the pen down, hence the bare PD when the last instruction was a move.
  void Arc(const PenArc& a) {
    EndDown();
    if (!down_) out_.Text("PD;");
    down_ = true;
    out_.Text("AA");
    Coordinates(a.centre);
    out_.Char(',');
    out_.Fixed(a.sweep, 2);
    out_.Char(';');
  }
  void Curve(const BezierSegment& b) {
    // The chords go through LineTo and so extend a PD list that is already open.
    FlattenSegment(Segment{b}, tolerance_, [&](Point p) { LineTo(p); });
  }
  void Finish() { EndDown(); }

 private:
  void EndDown() {
    if (pdOpen_) out_.Char(';');
    pdOpen_ = false;
  }
  void Coordinates(Point p) {
    out_.Int(std::llround(p.x * scale_.x));
    out_.Char(',');
    // Flips y before scaling: with height 10 and scale 40, y = 2.5 becomes 300. Each absolute
    // position is rounded on its own, so rounding errors do not add up along a path.
    out_.Int(std::llround((height_ - p.y) * scale_.y));
  }

  OutputSink& out_;
  UnitScale scale_;
  double height_;
  double tolerance_;
  // True while a PD list lacks its semicolon; down_ is then true as well, but down_ also stays
  // true after an arc, when no list is open.
  bool pdOpen_ = false;
  bool down_ = false;
};

// The instructions of an HP-GL file one at a time: a two-letter mnemonic
// and its numeric parameters.
class HpglScanner {
 public:
  explicit HpglScanner(Bytes bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // False at the end; `error` is set for text that is no HP-GL.
  bool Next(std::string& mnemonic, std::vector<double>& params, std::string& error) {
    params.clear();
    SkipSeparators();
    if (p_ == end_) return false;
    if (!std::isalpha(*p_) || end_ - p_ < 2 || !std::isalpha(p_[1])) {
      error = "Keine gültige HPGL-Anweisung an Position " + std::to_string(Offset());
      return false;
    }
    mnemonic = {char(std::toupper(p_[0])), char(std::toupper(p_[1]))};
    p_ += 2;
    // Label text may hold letters that would read as mnemonics, so it is skipped whole and the
    // instruction returns without parameters. With no terminator the rest of the file is consumed.
    if (mnemonic == "LB") {  // text up to the label terminator
      while (p_ != end_ && *p_ != 0x03) ++p_;
      if (p_ != end_) ++p_;
      return true;
    }
    for (;;) {
      while (p_ != end_ && (*p_ == ' ' || *p_ == ',' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n'))
        ++p_;
      // The ending character is left in place: SkipSeparators takes the semicolon, and a letter
      // starts the next mnemonic, so "PU0,0PD" splits without one.
      if (p_ == end_ || *p_ == ';' || std::isalpha(*p_) || *p_ == 0x1b) break;
      if (*p_ == '"') {  // a quoted string parameter (BP, LB of HP-GL/2): skipped
        ++p_;
        while (p_ != end_ && *p_ != '"') ++p_;
        if (p_ != end_) ++p_;
        continue;
      }
      const char* s = reinterpret_cast<const char*>(p_);
      const char* e = reinterpret_cast<const char*>(end_);
      // std::from_chars accepts a minus sign but no plus.
      if (*s == '+') ++s;
      double v = 0;
      auto r = std::from_chars(s, e, v);
      // Text that is no number fails here instead of looping without progress. The isfinite test
      // matters because from_chars also accepts "-inf".
      if (r.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 1e9) {
        error = "Ungültiger HPGL-Parameter an Position " + std::to_string(Offset());
        return false;
      }
      params.push_back(v);
      if (params.size() > 1000000) {
        error = "HPGL-Anweisung zu lang an Position " + std::to_string(Offset());
        return false;
      }
      p_ = reinterpret_cast<const uint8_t*>(r.ptr);
    }
    return true;
  }

 private:
  // Each branch that continues has moved p_ forward, so the loop ends; anything unknown is left
  // for Next to report.
  void SkipSeparators() {
    while (p_ != end_) {
      uint8_t c = *p_;
      if (c == 0x1b) {
        ++p_;
        if (p_ != end_ && *p_ == '.') {  // device control: ESC . letter parameters ':'
          ++p_;
          if (p_ != end_) ++p_;
          while (p_ != end_ && !std::isalpha(*p_) && *p_ != ':' && *p_ != 0x1b) ++p_;
          if (p_ != end_ && *p_ == ':') ++p_;
        } else if (p_ != end_ && *p_ == '%') {  // language switch: ESC % number letter
          ++p_;
          while (p_ != end_ && (std::isdigit(*p_) || *p_ == '-' || *p_ == '+')) ++p_;
          if (p_ != end_ && std::isalpha(*p_)) ++p_;
        } else if (p_ != end_ && std::isalpha(*p_)) {  // ESC E: printer reset
          ++p_;
        }
        continue;
      }
      if (c == '@' && end_ - p_ >= 4 && std::equal(p_, p_ + 4, "@PJL")) {  // job language line
        while (p_ != end_ && *p_ != '\n') ++p_;
        continue;
      }
      if (c == ';' || std::isspace(c) || c == ',' || c == 0x03 || c == 0x1a || c == 0) {
        ++p_;
        continue;
      }
      break;
    }
  }
  size_t Offset() const { return static_cast<size_t>(p_ - start_); }

  const uint8_t* p_;
  const uint8_t* end_;
  // Must stay declared after p_: members are initialised in declaration order, and this copies p_
  // before it moves.
  const uint8_t* start_ = p_;
};

}  // namespace

Status WriteHpgl(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  OutputSink out(file, c.cancel);
  out.Text("IN;SP");
  out.Int(c.settings.pen);
  out.Text(";PA;\n");
  HpglPen pen(out, d, c.settings);
  WalkPen(d, pen);
  // Ends a PD list still open after the last line, before the closing instructions follow.
  pen.Finish();
  out.Text("\nPU;SP0;\n");
  return out.Close();
}

Result<Drawing> ReadHpgl(Bytes bytes, const ConvertSettings& s) {
  DrawingBuilder builder(1.0 / kPlotterUnitsPerMm, true);
  HpglScanner scanner(bytes);
  std::string mnemonic, error;
  std::vector<double> params;
  Point pen;
  bool down = false, relative = false, inObject = false;
  size_t instructions = 0;
  // An object is opened only by the first real stroke, so a PD without movement leaves no empty
  // object. The position is updated with the pen up too.
  auto stroke = [&](Point to) {
    if (down) {
      if (!inObject) builder.BeginObject();
      inObject = true;
      builder.Line(pen, to);
    }
    pen = to;
  };
  auto lift = [&] {
    if (inObject) builder.EndObject();
    inObject = false;
  };
  while (scanner.Next(mnemonic, params, error)) {
    ++instructions;
    const std::string& m = mnemonic;
    if (m == "PU" || m == "PD" || m == "PA" || m == "PR") {
      if (m == "PU") {
        // Pen state changes before the coordinates are walked, so those of PU only move and those
        // of PD draw. PA and PR keep the current state.
        down = false;
        lift();
      }
      if (m == "PD") down = true;
      if (m == "PA") relative = false;
      if (m == "PR") relative = true;
      if (params.size() % 2 != 0) {
        return Status::Fail("HPGL: ungerade Anzahl von Koordinaten bei " + m);
      }
      for (size_t i = 0; i < params.size(); i += 2) {
        Point to{params[i], params[i + 1]};
        // Each pair counts from the point before it, since stroke has already moved the pen:
        // PR10,0,10,0 from the origin visits 10,0 and 20,0.
        if (relative) to = {pen.x + to.x, pen.y + to.y};
        stroke(to);
      }
    } else if (m == "AA" || m == "AR") {
      if (params.size() < 3) return Status::Fail("HPGL: zu wenige Parameter bei " + m);
      Point centre{params[0], params[1]};
      if (m == "AR") centre = {pen.x + centre.x, pen.y + centre.y};
      double sweep = std::clamp(params[2], -360.0, 360.0);
      double radius = std::hypot(pen.x - centre.x, pen.y - centre.y);
      // The arc starts at the pen's angle around the centre. With the pen at 10,0, AA0,0,90 gives
      // radius 10, start 0 and end 90, leaving the pen at 0,10.
      double start = std::atan2(pen.y - centre.y, pen.x - centre.x) * 180 / 3.14159265358979323846;
      double endAngle = start + sweep;
      Point end{centre.x + radius * std::cos(endAngle * 3.14159265358979323846 / 180),
                centre.y + radius * std::sin(endAngle * 3.14159265358979323846 / 180)};
      if (down && radius > 0 && sweep != 0) {
        if (!inObject) builder.BeginObject();
        inObject = true;
        // A clockwise arc is passed with its angles swapped and the last argument true: start 90
        // with sweep -90 becomes 0 to 90.
        if (sweep > 0)
          builder.Arc(centre, radius, start, endAngle, false);
        else
          builder.Arc(centre, radius, endAngle, start, true);
      }
      // After a full turn the old position is kept, as the computed end could differ from it by
      // rounding.
      pen = std::fabs(sweep) >= 360 ? pen : end;
    } else if (m == "CI") {
      if (params.empty()) return Status::Fail("HPGL: Radius fehlt bei CI");
      // A circle is an object of its own, drawn whether the pen is up or down. The pen stays at
      // the centre and down is unchanged, so a later stroke opens a new object.
      if (params[0] != 0) {
        lift();
        builder.BeginObject();
        builder.Arc(pen, std::fabs(params[0]), 0, 360);
        builder.EndObject();
      }
    } else if (m == "IN") {
      lift();
      down = relative = false;
      pen = {};
    }
  }
  // Next returns false both at the end and on bad text; only the error string tells them apart.
  if (!error.empty()) return Status::Fail(error);
  if (instructions == 0) return Status::Fail("Keine HPGL-Anweisungen in der Quelldatei");
  // A file may end with the pen down, leaving its last object open.
  lift();
  return builder.Finish(s);
}

}  // namespace pixtra::convert
