// EPS, SVG and PDF: the drawing at its real size in points, stroked black
// with round caps and joins, arcs as Bezier curves of at most a quarter
// turn; filled objects (traced outlines) first, as one even-odd black area. The three share one
// path text (PostScript's operators, which PDF borrows, or SVG's path commands); the EPS bounding
// box is the ink's, the SVG viewBox and the PDF MediaBox are the image's.
//
// These writers are the default; cairo's (cairo_writers.cpp) remain for
// `pagewriter = cairo`. On a dense page cairo spends most of its time in
// printf for every coordinate and in replaying its recording surface (and,
// for PDF, in deflating the content), five to ten times slower than these.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "number_text.h"
#include "output_sink.h"
#include "page_layout.h"

namespace pixtra::convert {

namespace {

constexpr double kRadian = std::numbers::pi / 180;

enum class Dialect { PostScript, Svg };

// Extremes of a cubic Bezier along one axis: where its derivative
// (a t^2 + b t + c, times 3) is zero inside (0, 1).
template <class F>
void CurveExtremes(double p0, double p1, double p2, double p3, F&& at) {
  double d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2;
  double a = d0 - 2 * d1 + d2, b = 2 * (d1 - d0), c = d0;
  auto root = [&](double t) {
    if (t > 0 && t < 1) at(t);
  };
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) root(-c / b);
    return;
  }
  double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  double s = std::sqrt(disc);
  root((-b + s) / (2 * a));
  root((-b - s) / (2 * a));
}

// A WalkPen sink writing path text in points (y downwards, as the drawing);
// with `trackBox` it also gathers the box of the ink's centre line.
class PagePen {
 public:
  PagePen(OutputSink& out, UnitScale scale, Dialect dialect, bool trackBox)
      : out_(out), scale_(scale), dialect_(dialect), trackBox_(trackBox) {}

  bool failed() const { return out_.failed(); }
  const Box& box() const { return box_; }

  // Filling needs every outline of an area in one path: no batches.
  void SetBatching(bool on) { batching_ = on; }

  void MoveTo(Point p) {
    if (batching_ && pending_ >= kStrokeBatch) Stroke();
    if (!open_) Open();
    Put('M', 'm', Map(p));
    ++pending_;
  }
  void LineTo(Point p) {
    Put('L', 'l', Map(p));
    ++pending_;
  }
  void Curve(const BezierSegment& b) {
    CurveTo(Map(b.control1), Map(b.control2), Map(b.to));
    ++pending_;
  }
  void Arc(const PenArc& a) {
    // Pieces of at most 90 degrees, each within 0.03 % of the radius.
    int n = std::max(1, int(std::ceil(std::fabs(a.sweep) / 90 - 1e-9)));
    double step = a.sweep / n * kRadian;
    double k = 4.0 / 3 * std::tan(step / 4) * a.radius;
    double t0 = a.startAngle * kRadian;
    // On the drawing's circle (y down): (cx + r cos t, cy - r sin t).
    Point p0{a.centre.x + a.radius * std::cos(t0), a.centre.y - a.radius * std::sin(t0)};
    for (int i = 1; i <= n; ++i) {
      double t1 = t0 + step;
      double s0 = std::sin(t0), c0 = std::cos(t0), s1 = std::sin(t1), c1 = std::cos(t1);
      Point p1{a.centre.x + a.radius * c1, a.centre.y - a.radius * s1};
      CurveTo(Map({p0.x - k * s0, p0.y - k * c0}), Map({p1.x + k * s1, p1.y + k * c1}), Map(p1));
      p0 = p1;
      t0 = t1;
    }
    ++pending_;
  }
  void Close() { out_.Text(dialect_ == Dialect::Svg ? "Z\n" : "h\n"); }
  void Stroke() { End("S\n"); }
  // Fills the path so far with the even-odd rule.
  void Fill() { End("f*\n"); }

 private:
  Point Map(Point p) const { return {p.x * scale_.x, p.y * scale_.y}; }

  void Open() {
    if (dialect_ == Dialect::Svg) out_.Text("<path d=\"");
    open_ = true;
  }
  void End(const char* postScript) {
    if (!open_) return;
    out_.Text(dialect_ == Dialect::Svg ? "\"/>\n" : postScript);
    open_ = false;
    pending_ = 0;
  }
  void Put(char svg, char ps, Point p) {
    char* start = out_.Reserve(4 + 2 * kMaxFixedText);
    char* q = start;
    if (dialect_ == Dialect::Svg) *q++ = svg, *q++ = ' ';
    q = PutFixed<3>(q, p.x, false);
    *q++ = ' ';
    q = PutFixed<3>(q, p.y, false);
    if (dialect_ == Dialect::PostScript) *q++ = ' ', *q++ = ps;
    *q++ = '\n';
    out_.Advance(q - start);
    if (trackBox_) box_.Add(p);
    pen_ = p;
  }
  void CurveTo(Point c1, Point c2, Point to) {
    char* start = out_.Reserve(4 + 6 * kMaxFixedText);
    char* q = start;
    if (dialect_ == Dialect::Svg) *q++ = 'C', *q++ = ' ';
    for (Point p : {c1, c2, to}) {
      q = PutFixed<3>(q, p.x, false);
      *q++ = ' ';
      q = PutFixed<3>(q, p.y, false);
      *q++ = ' ';
    }
    if (dialect_ == Dialect::PostScript)
      *q++ = 'c';
    else
      --q;
    *q++ = '\n';
    out_.Advance(q - start);
    if (trackBox_) {
      Point from = pen_;
      box_.Add(to);
      auto at = [&](double t) {
        double u = 1 - t;
        double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        box_.Add(Point{w0 * from.x + w1 * c1.x + w2 * c2.x + w3 * to.x,
                       w0 * from.y + w1 * c1.y + w2 * c2.y + w3 * to.y});
      };
      CurveExtremes(from.x, c1.x, c2.x, to.x, at);
      CurveExtremes(from.y, c1.y, c2.y, to.y, at);
    }
    pen_ = to;
  }

  OutputSink& out_;
  UnitScale scale_;
  Dialect dialect_;
  bool trackBox_;
  Box box_;
  Point pen_;
  bool open_ = false;
  bool batching_ = true;
  int pending_ = 0;
};

// Text written around the two parts of a page's paths.
struct PathWrapping {
  std::string beforeFill, afterFill, beforeStroke, afterStroke;
};

// The filled objects as one even-odd area, then everything else stroked;
// the wrapping of the filled part only when there is one.
void WritePaths(const Drawing& d, const ConvertSettings& s, PagePen& pen, const PathWrapping& wrap,
                OutputSink& out) {
  const std::string& beforeFill = wrap.beforeFill;
  const std::string& afterFill = wrap.afterFill;
  std::vector<bool> filled = FilledSegments(d, s.fillOutlines);
  bool anyFilled = std::find(filled.begin(), filled.end(), true) != filled.end();
  if (anyFilled) {
    out.Text(beforeFill);
    pen.SetBatching(false);
    WalkFilled(d, pen);
    pen.Fill();
    pen.SetBatching(true);
    out.Text(afterFill);
  }
  out.Text(wrap.beforeStroke);
  WalkPen(d, pen, anyFilled ? &filled : nullptr);
  pen.Stroke();
  out.Text(wrap.afterStroke);
}

// The text of a number for headers and attributes.
std::string Num(double v, bool keepPoint = false) {
  char text[kMaxFixedText];
  return std::string(text, PutFixed<6>(text, v, keepPoint));
}
std::string Num3(double v) {
  char text[kMaxFixedText];
  return std::string(text, PutFixed<3>(text, v, false));
}

constexpr const char* kEpsProlog =
    "%%BeginProlog\n"
    "50 dict begin\n"
    "/q { gsave } bind def\n"
    "/Q { grestore } bind def\n"
    "/cm { 6 array astore concat } bind def\n"
    "/w { setlinewidth } bind def\n"
    "/J { setlinecap } bind def\n"
    "/j { setlinejoin } bind def\n"
    "/M { setmiterlimit } bind def\n"
    "/g { setgray } bind def\n"
    "/m { moveto } bind def\n"
    "/l { lineto } bind def\n"
    "/c { curveto } bind def\n"
    "/S { stroke } bind def\n"
    "/h { closepath } bind def\n"
    "/f* { eofill } bind def\n"
    "%%EndProlog\n";

// The bounding box lines are written blank and filled in once the ink is
// known; a DSC line may end in spaces.
constexpr size_t kBoxLine = 100;

std::string BoxLine(const char* key, const std::string& value) {
  std::string line = std::string(key) + value;
  line.resize(std::max(line.size(), kBoxLine - 1), ' ');
  return line + "\n";
}

}  // namespace

Status WriteEps(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  if (c.settings.pageWriter == PageWriter::Cairo) return WriteEpsWithCairo(d, c, file);
  Page page = PageOf(d, c.settings);
  // The page is a whole number of points high, its origin at the top left.
  double pageWidth = std::ceil(page.width), pageHeight = std::ceil(page.height);
  OutputSink out(file, c.cancel);
  out.Text(
      "%!PS-Adobe-3.0 EPSF-3.0\n"
      "%%Creator: Pixtra\n"
      "%%Title: Pixtra vector export\n"
      "%%Pages: 1\n"
      "%%DocumentData: Clean7Bit\n"
      "%%LanguageLevel: 2\n");
  uint64_t boxAt = out.position();
  std::string blank(kBoxLine - 1, ' ');
  out.Text(blank + "\n" + blank + "\n");
  out.Text("%%EndComments\n");
  out.Text(kEpsProlog);
  out.Text("%%Page: 1 1\nq\n1 0 0 -1 0 " + Num(pageHeight) + " cm\n0 g\n" + Num(page.lineWidth) +
           " w\n1 J\n1 j\n10 M\n");
  PagePen pen(out, page.scale, Dialect::PostScript, true);
  WritePaths(d, c.settings, pen, {}, out);
  out.Text("Q\nshowpage\n%%Trailer\nend\n%%EOF\n");

  // The ink: the centre line's box grown by half the line width, in
  // PostScript's y-up space, within the page.
  Box ink = pen.box();
  double half = page.lineWidth / 2;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!ink.empty()) {
    x0 = std::clamp(ink.minX - half, 0.0, pageWidth);
    x1 = std::clamp(ink.maxX + half, 0.0, pageWidth);
    y0 = std::clamp(pageHeight - (ink.maxY + half), 0.0, pageHeight);
    y1 = std::clamp(pageHeight - (ink.minY - half), 0.0, pageHeight);
  }
  std::string box =
      BoxLine("%%BoundingBox: ", Num(std::floor(x0)) + " " + Num(std::floor(y0)) + " " +
                                     Num(std::ceil(x1)) + " " + Num(std::ceil(y1))) +
      BoxLine("%%HiResBoundingBox: ", Num3(x0) + " " + Num3(y0) + " " + Num3(x1) + " " + Num3(y1));
  out.Patch(boxAt, box.data(), box.size());
  return out.Close();
}

Status WriteSvg(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  if (c.settings.pageWriter == PageWriter::Cairo) return WriteSvgWithCairo(d, c, file);
  Page page = PageOf(d, c.settings);
  std::string w = Num(page.width, true), h = Num(page.height, true);
  OutputSink out(file, c.cancel);
  out.Text(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "width=\"" +
      w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\" version=\"1.1\">\n");
  PagePen pen(out, page.scale, Dialect::Svg, false);
  WritePaths(d, c.settings, pen,
             {"<g fill=\"rgb(0%,0%,0%)\" fill-rule=\"evenodd\" stroke=\"none\">\n", "</g>\n",
              "<g fill=\"none\" stroke=\"rgb(0%,0%,0%)\" stroke-width=\"" + Num(page.lineWidth) +
                  "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
                  "stroke-miterlimit=\"10\">\n",
              "</g>\n"},
             out);
  out.Text("</svg>\n");
  return out.Close();
}

Status WritePdf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  if (c.settings.pageWriter == PageWriter::Cairo) return WritePdfWithCairo(d, c, file);
  Page page = PageOf(d, c.settings);
  OutputSink out(file, c.cancel);
  uint64_t offsets[6] = {};
  auto object = [&](int n) {
    offsets[n] = out.position();
    out.Text(std::to_string(n) + " 0 obj\n");
  };
  out.Text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  object(1);
  out.Text("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  object(2);
  out.Text("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
  object(3);
  out.Text("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(page.width) + " " +
           Num(page.height) + "] /Resources << >> /Contents 4 0 R >>\nendobj\n");
  object(4);
  out.Text("<< /Length 5 0 R >>\nstream\n");
  uint64_t streamStart = out.position();
  out.Text("q\n1 0 0 -1 0 " + Num(page.height) + " cm\n0 G\n0 g\n" + Num(page.lineWidth) +
           " w\n1 J\n1 j\n10 M\n");
  PagePen pen(out, page.scale, Dialect::PostScript, false);
  WritePaths(d, c.settings, pen, {}, out);
  out.Text("Q\n");
  uint64_t streamLength = out.position() - streamStart;
  out.Text("endstream\nendobj\n");
  object(5);
  out.Text(std::to_string(streamLength) + "\nendobj\n");
  uint64_t xref = out.position();
  out.Text("xref\n0 6\n0000000000 65535 f \n");
  for (int n = 1; n <= 5; ++n) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offsets[n]));
    out.Text(entry);
  }
  out.Text("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  return out.Close();
}

}  // namespace pixtra::convert
