// EPS, SVG and PDF through cairo, chosen with `pagewriter = cairo`: the
// page of page_layout.h, filled objects as one even-odd area, the rest
// stroked with round caps and joins. cairo works out
// the EPS bounding box from what is drawn, gives the SVG its viewBox and
// deflates the PDF content, a fifth of the size of our own writer's.

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "output_sink.h"
#include "page_layout.h"
#include "platform/system_library.h"

namespace pixtra::convert {

namespace {

// cairo and what it brings (pixman, fontconfig, freetype, X11) are loaded by
// the first page written with it, not at every program's start.
#define PIXTRA_CAIRO_FUNCTIONS(X)        \
  X(cairo_arc)                           \
  X(cairo_arc_negative)                  \
  X(cairo_close_path)                    \
  X(cairo_create)                        \
  X(cairo_curve_to)                      \
  X(cairo_destroy)                       \
  X(cairo_fill)                          \
  X(cairo_line_to)                       \
  X(cairo_move_to)                       \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_ps_surface_create_for_stream)  \
  X(cairo_ps_surface_dsc_comment)        \
  X(cairo_ps_surface_restrict_to_level)  \
  X(cairo_ps_surface_set_eps)            \
  X(cairo_restore)                       \
  X(cairo_save)                          \
  X(cairo_scale)                         \
  X(cairo_set_fill_rule)                 \
  X(cairo_set_line_cap)                  \
  X(cairo_set_line_join)                 \
  X(cairo_set_line_width)                \
  X(cairo_set_source_rgb)                \
  X(cairo_show_page)                     \
  X(cairo_status)                        \
  X(cairo_status_to_string)              \
  X(cairo_stroke)                        \
  X(cairo_surface_destroy)               \
  X(cairo_surface_finish)                \
  X(cairo_surface_status)                \
  X(cairo_svg_surface_create_for_stream)

PIXTRA_SYSTEM_LIBRARY_TABLE(CairoLibrary, PIXTRA_CAIRO_FUNCTIONS);
PIXTRA_DEFINE_SYSTEM_LIBRARY(CairoLibrary, Cairo, "libcairo.so.2", PIXTRA_CAIRO_FUNCTIONS)
#undef PIXTRA_CAIRO_FUNCTIONS

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<OutputSink*>(closure);
  out->Bytes(data, length);
  return out->failed() ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

class CairoPen {
 public:
  CairoPen(cairo_t* cr, OutputSink& out, UnitScale scale) : cr_(cr), out_(out), scale_(scale) {}

  bool failed() const { return out_.failed() || Cairo().cairo_status(cr_) != CAIRO_STATUS_SUCCESS; }

  // Filling needs every outline of an area in one path: no batches.
  void SetBatching(bool on) { batching_ = on; }

  void MoveTo(Point p) {
    if (batching_ && pending_ >= kStrokeBatch) Stroke();
    Cairo().cairo_move_to(cr_, p.x * scale_.x, p.y * scale_.y);
    ++pending_;
  }
  void LineTo(Point p) {
    Cairo().cairo_line_to(cr_, p.x * scale_.x, p.y * scale_.y);
    ++pending_;
  }
  void Arc(const PenArc& a) {
    // cairo's angles grow clockwise as seen (y down): ours negated.
    double s = -a.startAngle * kRadian, e = -(a.startAngle + a.sweep) * kRadian;
    Cairo().cairo_save(cr_);
    Cairo().cairo_scale(cr_, scale_.x, scale_.y);
    if (a.sweep > 0)
      Cairo().cairo_arc_negative(cr_, a.centre.x, a.centre.y, a.radius, s, e);
    else
      Cairo().cairo_arc(cr_, a.centre.x, a.centre.y, a.radius, s, e);
    Cairo().cairo_restore(cr_);
    ++pending_;
  }
  void Curve(const BezierSegment& b) {
    Cairo().cairo_curve_to(cr_, b.control1.x * scale_.x, b.control1.y * scale_.y,
                           b.control2.x * scale_.x, b.control2.y * scale_.y, b.to.x * scale_.x,
                           b.to.y * scale_.y);
    ++pending_;
  }
  void Close() { Cairo().cairo_close_path(cr_); }
  void Stroke() {
    if (pending_ > 0) Cairo().cairo_stroke(cr_);
    pending_ = 0;
  }
  void Fill() {
    Cairo().cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    if (pending_ > 0) Cairo().cairo_fill(cr_);
    pending_ = 0;
  }

 private:
  static constexpr double kRadian = 3.14159265358979323846 / 180;
  cairo_t* cr_;
  OutputSink& out_;
  UnitScale scale_;
  int pending_ = 0;
  bool batching_ = true;
};

enum class CairoKind { Eps, Svg, Pdf };

// cairo flattens every curve at 0.1 points to find what its stroke covers
// (a larger tolerance drops strokes thinner than it), and keeps the
// vertices until the page is finished: a circle of radius r points costs
// it about 2 pi sqrt(r / 0.2) of them, some 30 bytes each. Drawings whose
// curves would take more than this are refused before cairo starts.
constexpr double kMostCairoVertices = 8e6;

double CairoVerticesFor(double radiusPoints, double sweepDegrees) {
  return std::fabs(sweepDegrees) / 360 * 2 * 3.14159265358979323846 *
         std::sqrt(std::max(radiusPoints, 0.0) / 0.2);
}

// The vertices cairo would make of the drawing's arcs and Bezier curves.
double CairoVertices(const Drawing& d, UnitScale scale) {
  const double s = std::max(std::fabs(scale.x), std::fabs(scale.y));
  double total = 0;
  for (const Segment& seg : d.segments) {
    if (const auto* a = std::get_if<ArcSegment>(&seg)) {
      total += CairoVerticesFor(a->radius * s, ArcSweep(*a)) + 1;
    } else if (const auto* b = std::get_if<BezierSegment>(&seg)) {
      // As a half circle over the length of its control polygon.
      auto gap = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
      double polygon =
          gap(b->from, b->control1) + gap(b->control1, b->control2) + gap(b->control2, b->to);
      total += CairoVerticesFor(polygon * s / 3.14159265358979323846, 180) + 1;
    } else {
      total += 1;
    }
  }
  return total;
}

Status WriteWithCairo(CairoKind kind, const Drawing& d, const WriteContext& c,
                      const std::filesystem::path& file) {
  Page page = PageOf(d, c.settings);
  double w = page.width, h = page.height;
  const double vertices = CairoVertices(d, page.scale);
  if (!(vertices <= kMostCairoVertices)) {
    return Status::Fail("Zeichnung zu gross fuer pagewriter = cairo (etwa " +
                        std::to_string(static_cast<long long>(std::min(vertices, 1e18)) / 1000000) +
                        " Millionen Kurvenpunkte, hoechstens " +
                        std::to_string(static_cast<long long>(kMostCairoVertices / 1000000)) +
                        " Millionen); pagewriter = direct schreibt sie");
  }
  if (Status ready = PageWriterReady(c.settings); !ready.ok()) return ready;
  OutputSink out(file, c.cancel);
  cairo_surface_t* surface = nullptr;
  switch (kind) {
    case CairoKind::Eps:
      surface = Cairo().cairo_ps_surface_create_for_stream(WriteToSink, &out, w, h);
      Cairo().cairo_ps_surface_set_eps(surface, true);
      Cairo().cairo_ps_surface_restrict_to_level(surface, CAIRO_PS_LEVEL_2);
      Cairo().cairo_ps_surface_dsc_comment(surface, "%%Title: Pixtra vector export");
      break;
    case CairoKind::Svg:
      surface = Cairo().cairo_svg_surface_create_for_stream(WriteToSink, &out, w, h);
      break;
    case CairoKind::Pdf:
      surface = Cairo().cairo_pdf_surface_create_for_stream(WriteToSink, &out, w, h);
      break;
  }
  std::unique_ptr<cairo_surface_t, decltype(Cairo().cairo_surface_destroy)> surfaceOwner(
      surface, Cairo().cairo_surface_destroy);
  if (Cairo().cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    (void)out.Close();
    return Status::Fail("Zieldatei kann nicht angelegt werden");
  }
  cairo_t* cr = Cairo().cairo_create(surface);
  std::unique_ptr<cairo_t, decltype(Cairo().cairo_destroy)> crOwner(cr, Cairo().cairo_destroy);
  Cairo().cairo_set_source_rgb(cr, 0, 0, 0);
  Cairo().cairo_set_line_width(cr, page.lineWidth);
  Cairo().cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Cairo().cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  CairoPen pen(cr, out, page.scale);
  std::vector<bool> filled = FilledSegments(d, c.settings.fillOutlines);
  const bool anyFilled = std::find(filled.begin(), filled.end(), true) != filled.end();
  if (anyFilled) {
    pen.SetBatching(false);
    WalkFilled(d, pen);
    pen.Fill();
    pen.SetBatching(true);
  }
  WalkPen(d, pen, anyFilled ? &filled : nullptr);
  pen.Stroke();
  Cairo().cairo_show_page(cr);
  cairo_status_t drawn = Cairo().cairo_status(cr);
  crOwner.reset();
  Cairo().cairo_surface_finish(surface);
  cairo_status_t finished = Cairo().cairo_surface_status(surface);
  surfaceOwner.reset();
  Status closed = out.Close();
  if (!closed.ok()) return closed;
  if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
    return Status::Fail(
        std::string("Fehler beim Erzeugen der Ausgabe: ") +
        Cairo().cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished));
  }
  return {};
}

}  // namespace

Status PageWriterReady(const ConvertSettings& s) {
  if (s.pageWriter != PageWriter::Cairo || Cairo().error.empty()) return {};
  return Status::Fail("pagewriter = cairo: " + Cairo().error);
}

Status WriteEpsWithCairo(const Drawing& d, const WriteContext& c,
                         const std::filesystem::path& file) {
  return WriteWithCairo(CairoKind::Eps, d, c, file);
}

Status WriteSvgWithCairo(const Drawing& d, const WriteContext& c,
                         const std::filesystem::path& file) {
  return WriteWithCairo(CairoKind::Svg, d, c, file);
}

Status WritePdfWithCairo(const Drawing& d, const WriteContext& c,
                         const std::filesystem::path& file) {
  return WriteWithCairo(CairoKind::Pdf, d, c, file);
}

}  // namespace pixtra::convert
