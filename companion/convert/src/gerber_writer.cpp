// Gerber RS-274X: one circular aperture of the line width, linear and
// circular interpolation (multi-quadrant arcs), coordinates in mm or inch
// with six decimals, y up.

#include <cmath>

#include "formats.h"
#include "output_sink.h"
#include "pen_path.h"

namespace pixtra::convert {

namespace {

constexpr double kMillion = 1e6;

class GerberPen {
 public:
  GerberPen(OutputSink& out, const Drawing& d, const ConvertSettings& s)
      : out_(out),
        scale_(ScaleFor(d, s, s.units == Units::Inch ? 1 / 25.4 : 1)),
        height_(d.height),
        tolerance_(FlatnessPixels(d, s)) {}

  bool failed() const { return out_.failed(); }

  void MoveTo(Point p) {
    Mode(1);
    Coordinates(p);
    out_.Text("D02*\n");
  }
  void LineTo(Point p) {
    Mode(1);
    Coordinates(p);
    out_.Text("D01*\n");
  }
  void Arc(const PenArc& a) {
    // Equal end points mean a full circle to a reader; a tiny arc is a line.
    if (std::fabs(a.sweep) < 360 && X(a.start) == X(a.end) && Y(a.start) == Y(a.end)) {
      LineTo(a.end);
      return;
    }
    Mode(a.sweep < 0 ? 2 : 3);
    Coordinates(a.end);
    long long sx = X(a.start), sy = Y(a.start);
    out_.Char('I');
    out_.Int(X(a.centre) - sx);
    out_.Char('J');
    out_.Int(Y(a.centre) - sy);
    out_.Text("D01*\n");
  }
  void Curve(const BezierSegment& b) {
    FlattenSegment(Segment{b}, tolerance_, [&](Point p) { LineTo(p); });
  }

 private:
  long long X(Point p) const { return std::llround(p.x * scale_.x * kMillion); }
  long long Y(Point p) const { return std::llround((height_ - p.y) * scale_.y * kMillion); }
  void Mode(int g) {  // G01 linear, G02 clockwise, G03 counterclockwise
    if (mode_ == g) return;
    out_.Text("G0");
    out_.Int(g);
    out_.Text("*\n");
    mode_ = g;
  }
  void Coordinates(Point p) {
    out_.Char('X');
    out_.Int(X(p));
    out_.Char('Y');
    out_.Int(Y(p));
  }

  OutputSink& out_;
  UnitScale scale_;
  double height_;
  double tolerance_;
  int mode_ = 0;
};

}  // namespace

Status WriteGerber(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  const ConvertSettings& s = c.settings;
  OutputSink out(file, c.cancel);
  bool inch = s.units == Units::Inch;
  out.Text("G04 Pixtra vector export*\n%FSLAX46Y46*%\n");
  out.Text(inch ? "%MOIN*%\n" : "%MOMM*%\n");
  out.Text("%LPD*%\n%ADD10C,");
  double width = std::max(s.lineWidth, 0.01);
  out.Fixed(inch ? width / 25.4 : width, 6);
  out.Text("*%\nD10*\nG75*\n");
  GerberPen pen(out, d, s);
  WalkPen(d, pen);
  out.Text("M02*\n");
  return out.Close();
}

}  // namespace pixtra::convert
