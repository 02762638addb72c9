// DXF through dxflib. The writer gives R12 entities by default (LINE, ARC,
// CIRCLE, POLYLINE for the connected lines of an object, Bezier curves
// flattened into it) or R2000 (LWPOLYLINE, Beziers as SPLINE when asked);
// the reader takes LINE, ARC, CIRCLE, POLYLINE, LWPOLYLINE (with bulges)
// and SPLINE from the model space and from the blocks its INSERTs place.
// dxflib lives in a module (dxf/dxflib_module.cpp) loaded by the first run
// that reads or writes a DXF file, so other runs do not load it.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "drawing_builder.h"
#include "dxf_library_api.h"
#include "formats.h"
#include "number_text.h"
#include "output_sink.h"
#include "pen_path.h"
#include "platform/system_library.h"

namespace pixtra::convert {

namespace {

constexpr double kRadian = std::numbers::pi / 180;

const platform::ProgramModule<PixtraDxfLibrary>& Library() {
  return platform::CachedProgramModule<PixtraDxfLibrary>(kPixtraDxfModule, "pixtra_dxf_library",
                                                         kPixtraDxfAbi);
}

// The groups of a DXF file in dxflib's layout (code right-aligned in three
// columns, value on the next line), through the converter's buffered sink.
class GroupOutput {
 public:
  explicit GroupOutput(OutputSink& out) : out_(out) {}

  // The callbacks the module writes through.
  PixtraDxfOutput Callbacks() {
    return {this,
            [](void* c, int gc, double v) { Call(c, [&](GroupOutput& o) { o.Real(gc, v); }); },
            [](void* c, int gc, int v) { Call(c, [&](GroupOutput& o) { o.Int(gc, v); }); },
            [](void* c, int gc, const char* v, size_t n) {
              Call(c, [&](GroupOutput& o) { o.String(gc, std::string_view(v, n)); });
            }};
  }
  // What stopped a callback; empty while all went well.
  const std::string& failure() const { return failure_; }

  // Six decimals (a nanometre in millimetres), trailing zeros dropped but
  // one decimal kept, as dxflib writes reals.
  void Real(int gc, double value) {
    char* p = out_.Reserve(8 + kMaxFixedText);
    char* q = PutFixed<6>(PutCode(p, gc), value, true);
    *q++ = '\n';
    out_.Advance(q - p);
  }
  void Int(int gc, int value) {
    char* p = out_.Reserve(40);
    char* q = PutInt(PutCode(p, gc), value);
    *q++ = '\n';
    out_.Advance(q - p);
  }
  void String(int gc, std::string_view value) {
    if (value.size() > 256) {
      char* p = out_.Reserve(8);
      out_.Advance(PutCode(p, gc) - p);
      out_.Text(value);
      out_.Char('\n');
      return;
    }
    char* p = out_.Reserve(8 + 256 + 1);
    char* q = PutCode(p, gc);
    std::memcpy(q, value.data(), value.size());
    q[value.size()] = '\n';
    out_.Advance(q + value.size() + 1 - p);
  }

 private:
  // The group code right-aligned in three columns and its line break.
  static char* PutCode(char* p, int gc) {
    if (gc >= 0 && gc < 100) {
      p[0] = ' ';
      p[1] = gc < 10 ? ' ' : static_cast<char>('0' + gc / 10);
      p[2] = static_cast<char>('0' + gc % 10);
      p[3] = '\n';
      return p + 4;
    }
    p = PutInt(p, gc);
    *p = '\n';
    return p + 1;
  }
  // No exception may unwind through the module, whose C++ library need not
  // be the program's: the first one ends the output.
  template <class Step>
  static void Call(void* closure, Step step) {
    auto& o = *static_cast<GroupOutput*>(closure);
    if (!o.failure_.empty()) return;
    try {
      step(o);
    } catch (const std::exception& e) {
      o.failure_ = std::string("DXF-Datei kann nicht geschrieben werden: ") + e.what();
    }
  }
  OutputSink& out_;
  std::string failure_;
};

// The standard DXF line weights in hundredths of a millimetre.
constexpr int kLineWeights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// The standard line weight nearest to `mm` (group 370 allows no others).
int LineWeightFor(double mm) {
  int best = kLineWeights[0];
  for (int w : kLineWeights) {
    if (std::fabs(w - mm * 100) < std::fabs(best - mm * 100)) best = w;
  }
  return best;
}

class DxfOut {
 public:
  DxfOut(const PixtraDxfLibrary& dxf, void* w, const Drawing& d, const ConvertSettings& s)
      : dxf_(dxf),
        w_(w),
        height_(d.height),
        scale_(ScaleFor(d, s, s.units == Units::Inch ? 1 / 25.4 : 1)),
        tolerance_(FlatnessPixels(d, s)),
        isotropic_(d.ppmX == d.ppmY),
        splines_(s.dxfCurves == DxfCurves::Spline && s.dxfVersion == DxfVersion::R2000) {}

  Point Map(Point p) const { return {p.x * scale_.x, (height_ - p.y) * scale_.y}; }

  // Vertices of the polyline being collected, in drawing pixels.
  void Vertex(Point p) {
    if (chain_.empty() || !(chain_.back() == p)) chain_.push_back(p);
  }
  void Flush() {
    if (chain_.size() == 2 && !chainHadCurve_) {
      Point a = Map(chain_[0]), b = Map(chain_[1]);
      dxf_.Line(w_, a.x, a.y, b.x, b.y);
    } else if (chain_.size() >= 2) {
      dxf_.Polyline(w_, int(chain_.size()));
      for (Point p : chain_) {
        Point q = Map(p);
        dxf_.Vertex(w_, q.x, q.y);
      }
      dxf_.PolylineEnd(w_);
    }
    chain_.clear();
    chainHadCurve_ = false;
  }

  void Line(const LineSegment& l, bool inObject) {
    if (!inObject) {
      Flush();
      Point a = Map(l.from), b = Map(l.to);
      dxf_.Line(w_, a.x, a.y, b.x, b.y);
      return;
    }
    Join(l.from);
    Vertex(l.from);
    Vertex(l.to);
  }

  void Arc(const ArcSegment& a) {
    Flush();
    if (!isotropic_) {  // circles turn into ellipses: drawn as a polyline
      Vertex(a.from);
      FlattenSegment(Segment{a}, tolerance_, [&](Point p) { Vertex(p); });
      chainHadCurve_ = true;
      Flush();
      return;
    }
    Point c = Map(a.centre);
    double r = a.radius * scale_.x;
    double sweep = ArcSweep(a);
    if (sweep >= 360 - 1e-9) {
      dxf_.Circle(w_, c.x, c.y, r);
    } else {
      double a1 = std::fmod(a.angle1, 360.0);
      if (a1 < 0) a1 += 360;
      double a2 = std::fmod(a1 + sweep, 360.0);
      dxf_.Arc(w_, c.x, c.y, r, a1, a2);
    }
  }

  void Bezier(const BezierSegment& b, bool inObject) {
    if (splines_) {
      Flush();
      double points[8];
      int i = 0;
      for (Point p : {b.from, b.control1, b.control2, b.to}) {
        Point q = Map(p);
        points[i++] = q.x;
        points[i++] = q.y;
      }
      dxf_.Bezier(w_, points);
      return;
    }
    if (!inObject) Flush();
    Join(b.from);
    Vertex(b.from);
    FlattenSegment(Segment{b}, tolerance_, [&](Point p) { Vertex(p); });
    chainHadCurve_ = true;
    if (!inObject) Flush();
  }

 private:
  void Join(Point from) {
    if (!chain_.empty() && std::hypot(chain_.back().x - from.x, chain_.back().y - from.y) > 1e-6) {
      Flush();
    }
  }

  const PixtraDxfLibrary& dxf_;
  void* w_;
  double height_;
  UnitScale scale_;
  double tolerance_;
  bool isotropic_;
  bool splines_;
  std::vector<Point> chain_;
  bool chainHadCurve_ = false;
};

// The model-space entities of a DXF file, into a DrawingBuilder.
class DxfIn {
 public:
  explicit DxfIn(DrawingBuilder& b) : main_(b), b_(&b) {}

  // The callbacks the module reads into.
  PixtraDxfEntities Callbacks() {
    return {
        this,
        [](void* c, const char* name, double x, double y) {
          Call(c, [&](DxfIn& in) { in.Block(name, x, y); });
        },
        [](void* c) { Call(c, [](DxfIn& in) { in.EndBlock(); }); },
        [](void* c, const char* name, double x, double y, double sx, double sy, double angle,
           int cols, int rows, double colSp, double rowSp, bool mirrored) {
          Call(c, [&](DxfIn& in) {
            in.AddInsert(name, {x, y}, sx, sy, angle, cols, rows, colSp, rowSp, mirrored);
          });
        },
        [](void* c, double x1, double y1, double x2, double y2, bool m) {
          Call(c, [&](DxfIn& in) { in.Line(x1, y1, x2, y2, m); });
        },
        [](void* c, double cx, double cy, double r, double a1, double a2, bool m) {
          Call(c, [&](DxfIn& in) { in.Arc(cx, cy, r, a1, a2, m); });
        },
        [](void* c, double cx, double cy, double r, bool m) {
          Call(c, [&](DxfIn& in) { in.Circle(cx, cy, r, m); });
        },
        [](void* c, int flags, bool m) { Call(c, [&](DxfIn& in) { in.Polyline(flags, m); }); },
        [](void* c, double x, double y, double bulge, bool m) {
          Call(c, [&](DxfIn& in) { in.Vertex(x, y, bulge, m); });
        },
        [](void* c) { Call(c, [](DxfIn& in) { in.FinishPolyline(); }); },
        [](void* c, int degree) { Call(c, [&](DxfIn& in) { in.Spline(degree); }); },
        [](void* c, double x, double y, bool m) {
          Call(c, [&](DxfIn& in) { in.ControlPoint(x, y, m); });
        },
        [](void* c, double k) { Call(c, [&](DxfIn& in) { in.Knot(k); }); },
        [](void* c, double x, double y, bool m) {
          Call(c, [&](DxfIn& in) { in.FitPoint(x, y, m); });
        },
        [](void* c, const char* key, int value) {
          Call(c, [&](DxfIn& in) { in.VariableInt(key, value); });
        },
        [](void* c, const char* key, double v1, double v2) {
          Call(c, [&](DxfIn& in) { in.VariableVector(key, v1, v2); });
        },
    };
  }
  // What stopped a callback (out of memory); empty while all went well.
  const std::string& failure() const { return failure_; }

  // Block definitions are collected in their own coordinates and drawn
  // where an INSERT of the model space places them. The layout blocks
  // (*Model_Space, *Paper_Space...) hold nothing of the model.
  void Block(std::string_view name, double baseX, double baseY) {
    FinishAll();
    if (name.empty() || name[0] == '*' || blocks_.size() >= kMaxBlocks) {
      skipping_ = true;
      return;
    }
    BlockDefinition& block = blocks_.try_emplace(std::string(name)).first->second;
    block.base = {baseX, baseY};
    block.inserts.clear();
    current_ = &block;
    b_ = &block.geometry;
  }
  void EndBlock() {
    FinishAll();
    skipping_ = false;
    current_ = nullptr;
    b_ = &main_;
  }

  void AddInsert(const char* name, Point at, double sx, double sy, double angle, int cols, int rows,
                 double colSp, double rowSp, bool mirrored) {
    FinishAll();
    if (Skip()) return;
    Insert ref{
        name,  at,    sx,      sy, angle, std::clamp(cols, 1, 1000), std::clamp(rows, 1, 1000),
        colSp, rowSp, mirrored};
    if (current_) {
      if (current_->inserts.size() < kMaxBlocks) current_->inserts.push_back(ref);
    } else {
      Expand(ref, Matrix{}, 0);
    }
  }
  bool overflowed() const { return overflowed_; }

  void Line(double x1, double y1, double x2, double y2, bool mirrored) {
    FinishAll();
    if (Skip()) return;
    b_->Line(P(x1, y1, mirrored), P(x2, y2, mirrored));
  }
  void Arc(double cx, double cy, double radius, double a1, double a2, bool mirrored) {
    FinishAll();
    if (Skip()) return;
    if (mirrored) {  // seen from below: x mirrored, the arc runs the other way
      double m1 = 180 - a2, m2 = 180 - a1;
      a1 = m1, a2 = m2;
    }
    b_->Arc(P(cx, cy, mirrored), radius, a1, a2);
  }
  void Circle(double cx, double cy, double radius, bool mirrored) {
    FinishAll();
    if (Skip()) return;
    b_->Arc(P(cx, cy, mirrored), radius, 0, 360);
  }
  void Polyline(int flags, bool mirrored) {
    FinishAll();
    if (Skip()) return;
    polyline_ = true;
    closed_ = (flags & 1) != 0;
    polylineMirrored_ = mirrored;
    vertices_.clear();
  }
  void Vertex(double x, double y, double bulge, bool mirrored) {
    if (!polyline_) return;
    if (vertices_.size() > kMaxVertices) return;
    vertices_.push_back({P(x, y, mirrored), bulge});
  }

  void Spline(int degree) {
    FinishAll();
    if (Skip()) return;
    spline_ = true;
    degree_ = static_cast<unsigned>(degree);
    control_.clear();
    knots_.clear();
    fit_.clear();
  }
  void ControlPoint(double x, double y, bool mirrored) {
    if (spline_ && control_.size() < kMaxVertices) control_.push_back(P(x, y, mirrored));
  }
  void Knot(double k) {
    if (spline_ && knots_.size() < kMaxVertices) knots_.push_back(k);
  }
  void FitPoint(double x, double y, bool mirrored) {
    if (spline_ && fit_.size() < kMaxVertices) fit_.push_back(P(x, y, mirrored));
  }

  // dxflib ends every entity (each VERTEX of an R12 POLYLINE too) and calls
  // endSection at each of them: a polyline or spline is complete only when
  // the next entity or block starts, or the file ends.
  void FinishAll() {
    FinishPolyline();
    FinishSpline();
  }

  void VariableInt(std::string_view key, int value) {
    if (key == "$INSUNITS") insUnits_ = value;
  }
  void VariableVector(std::string_view key, double v1, double v2) {
    if (key == "$LIMMIN") limMin_ = Point{v1, v2};
    if (key == "$LIMMAX") limMax_ = Point{v1, v2};
  }

  std::optional<int> insUnits() const { return insUnits_; }
  std::optional<Box> limits() const {
    if (!limMin_ || !limMax_) return std::nullopt;
    Box b;
    b.Add(*limMin_);
    b.Add(*limMax_);
    if (!(b.maxX > b.minX && b.maxY > b.minY)) return std::nullopt;
    return b;
  }

 private:
  static constexpr size_t kMaxVertices = 1 << 20;
  struct PolylineVertex {
    Point p;
    double bulge;
  };

  bool Skip() const { return skipping_; }

  struct Insert {
    std::string name;
    Point at;
    double sx, sy, angle;
    int cols, rows;
    double colSpacing, rowSpacing;
    bool mirrored;
  };
  struct BlockDefinition {
    DrawingBuilder geometry{1, true};
    Point base;
    std::vector<Insert> inserts;
  };

  // Draws block `ref.name` into the model, nested inserts included, within
  // the depth and segment budgets (blocks inserting each other would
  // otherwise multiply without end).
  void Expand(const Insert& ref, const Matrix& outer, int depth) {
    auto it = blocks_.find(ref.name);
    if (it == blocks_.end() || overflowed_) return;
    if (depth >= kMaxDepth) {
      overflowed_ = true;
      return;
    }
    const BlockDefinition& block = it->second;
    double sx = ref.sx == 0 ? 1 : ref.sx, sy = ref.sy == 0 ? 1 : ref.sy;
    double r = ref.angle * kRadian, cs = std::cos(r), sn = std::sin(r);
    for (int row = 0; row < ref.rows; ++row) {
      for (int col = 0; col < ref.cols; ++col) {
        if (budget_ == 0) {  // every placement counts, empty ones too
          overflowed_ = true;
          return;
        }
        --budget_;
        Point offset{col * ref.colSpacing, row * ref.rowSpacing};
        Point at{ref.at.x + cs * offset.x - sn * offset.y,
                 ref.at.y + sn * offset.x + cs * offset.y};
        Matrix m = Matrix{1, 0, 0, 1, -block.base.x, -block.base.y}
                       .Then(Matrix{sx, 0, 0, sy, 0, 0})
                       .Then(Matrix{cs, sn, -sn, cs, at.x, at.y});
        if (ref.mirrored) m = m.Then(Matrix{-1, 0, 0, 1, 0, 0});
        m = m.Then(outer);
        if (!main_.AppendMapped(block.geometry, m, budget_)) {
          overflowed_ = true;
          return;
        }
        for (const Insert& nested : block.inserts) {
          Expand(nested, m, depth + 1);
          if (overflowed_) return;
        }
      }
    }
  }
  // No exception may unwind through the module, whose C++ library need not
  // be the program's: the first one ends the reading.
  template <class Step>
  static void Call(void* closure, Step step) {
    auto& in = *static_cast<DxfIn*>(closure);
    if (!in.failure_.empty()) return;
    try {
      step(in);
    } catch (const std::exception& e) {
      in.failure_ = e.what();
    }
  }
  static Point P(double x, double y, bool mirrored) { return {mirrored ? -x : x, y}; }

  void FinishPolyline() {
    if (!polyline_) return;
    polyline_ = false;
    size_t n = vertices_.size();
    if (n < 2) return;
    b_->BeginObject();
    size_t edges = closed_ ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
      const PolylineVertex& v = vertices_[i];
      Point to = vertices_[(i + 1) % n].p;
      if (v.p == to) continue;
      Edge(v.p, to, polylineMirrored_ ? -v.bulge : v.bulge);
    }
    b_->EndObject();
  }

  // A polyline edge; a bulge is tan(sweep / 4), positive counterclockwise.
  void Edge(Point a, Point b, double bulge) {
    if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-9) {
      b_->Line(a, b);
      return;
    }
    double sweep = 4 * std::atan(bulge);
    double chord = std::hypot(b.x - a.x, b.y - a.y);
    double r = chord / (2 * std::sin(std::fabs(sweep) / 2));
    // Centre: from the chord's middle along its normal.
    double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    double h = r * std::cos(sweep / 2);  // signed distance towards the left for ccw
    double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
    double sign = sweep > 0 ? 1 : -1;
    Point c{mx + sign * nx * h, my + sign * ny * h};
    double as = std::atan2(a.y - c.y, a.x - c.x) / kRadian;
    double ae = std::atan2(b.y - c.y, b.x - c.x) / kRadian;
    if (sweep > 0) {
      b_->Arc(c, r, as, ae < as ? ae + 360 : ae, false);
    } else {
      b_->Arc(c, r, ae, as < ae ? as + 360 : as, true);
    }
  }

  void FinishSpline() {
    if (!spline_) return;
    spline_ = false;
    const auto& cp = control_;
    if (cp.size() < 2) {
      if (fit_.size() >= 2) {
        b_->BeginObject();
        for (size_t i = 1; i < fit_.size(); ++i) b_->Line(fit_[i - 1], fit_[i]);
        b_->EndObject();
      }
      return;
    }
    unsigned p = degree_;
    if (p == 3 && cp.size() == 4) {
      b_->Bezier(cp[0], cp[1], cp[2], cp[3]);
      return;
    }
    if (p < 1 || p > 10 || knots_.size() != cp.size() + p + 1) {
      b_->BeginObject();  // no usable knots: the control polygon
      for (size_t i = 1; i < cp.size(); ++i) b_->Line(cp[i - 1], cp[i]);
      b_->EndObject();
      return;
    }
    // Sample the B-spline with de Boor's algorithm, 16 points per knot span.
    b_->BeginObject();
    Point last = cp.front();
    bool have = false;
    std::vector<Point> d(p + 1);
    for (size_t span = p; span < cp.size(); ++span) {
      double t0 = knots_[span], t1 = knots_[span + 1];
      if (!(t1 > t0)) continue;
      for (int k = 0; k <= 16; ++k) {
        double t = t0 + (t1 - t0) * k / 16;
        for (unsigned j = 0; j <= p; ++j) d[j] = cp[span - p + j];
        for (unsigned r = 1; r <= p; ++r) {
          for (unsigned j = p; j >= r; --j) {
            size_t i = span - p + j;
            double den = knots_[i + p - r + 1] - knots_[i];
            double alpha = den > 0 ? (t - knots_[i]) / den : 0;
            d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x,
                    (1 - alpha) * d[j - 1].y + alpha * d[j].y};
          }
        }
        if (have && !(d[p] == last)) b_->Line(last, d[p]);
        last = d[p];
        have = true;
      }
    }
    b_->EndObject();
  }

  static constexpr size_t kMaxBlocks = 100000;
  static constexpr int kMaxDepth = 16;
  DrawingBuilder& main_;
  DrawingBuilder* b_;  // where entities go: the model or the block being defined
  BlockDefinition* current_ = nullptr;
  std::map<std::string, BlockDefinition> blocks_;
  size_t budget_ = size_t{1} << 22;  // placements and segments that inserts may add
  bool overflowed_ = false;
  bool skipping_ = false;
  bool polyline_ = false, closed_ = false, polylineMirrored_ = false;
  std::vector<PolylineVertex> vertices_;
  bool spline_ = false;
  unsigned degree_ = 3;
  std::vector<Point> control_, fit_;
  std::vector<double> knots_;
  std::optional<int> insUnits_;
  std::optional<Point> limMin_, limMax_;
  std::string failure_;
};

// Whether `value` suits group code `group`: real and integer groups hold
// numbers dxflib can convert, counts no larger than the file could hold.
bool ValueFits(int group, std::string_view value, size_t fileSize) {
  auto trimmed = value;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
    trimmed.remove_prefix(1);
  }
  const char* b = trimmed.data();
  const char* e = b + trimmed.size();
  if (b != e && *b == '+') ++b;
  bool real = (group >= 10 && group <= 59) || (group >= 110 && group <= 149) ||
              (group >= 210 && group <= 239) || (group >= 460 && group <= 469) ||
              (group >= 1010 && group <= 1059);
  bool integer = (group >= 60 && group <= 99) || (group >= 170 && group <= 179) ||
                 (group >= 270 && group <= 289) || (group >= 370 && group <= 389) ||
                 (group >= 400 && group <= 409) || (group >= 420 && group <= 429) ||
                 (group >= 440 && group <= 459) || (group >= 1060 && group <= 1071);
  if (real) {
    double v = 0;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
  }
  if (integer) {
    long long v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || v < INT32_MIN || v > INT32_MAX) return false;
    // dxflib allocates by the counts of groups 72-74 and 90-98 before reading the items.
    bool count = (group >= 72 && group <= 74) || (group >= 90 && group <= 98);
    long long limit = std::max<long long>(static_cast<long long>(fileSize), 1 << 20);
    return !count || (v >= 0 && v <= limit);
  }
  return true;
}

// dxflib reads a line into a buffer of 1024 bytes and never gets past a
// longer one: it spins for good. The bytes before the line break (a CR
// counts) must leave room for the terminating zero.
constexpr size_t kDxfLongestLine = 1023;

// A DXF file is pairs of lines, a group code and its value, ending with the
// pair 0/EOF; dxflib reads whatever it gets, so a cut, garbled or over-long
// file is caught here.
Status CheckGroupPairs(std::string_view text) {
  size_t pos = 0, line = 0;
  bool sawSection = false, tooLong = false;
  std::string_view lastCode, lastValue;
  auto next = [&](std::string_view& out) {
    if (pos >= text.size()) return false;
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (end - pos > kDxfLongestLine) {
      tooLong = true;
      ++line;
      return false;
    }
    out = text.substr(pos, end - pos);
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ' || out.back() == '\t')) {
      out.remove_suffix(1);
    }
    pos = end + 1;
    ++line;
    return true;
  };
  auto tooLongLine = [&] {
    return Status::Fail("DXF-Datei: Zeile " + std::to_string(line) + " ist länger als " +
                        std::to_string(kDxfLongestLine) + " Zeichen");
  };
  std::string_view code, value;
  while (next(code)) {
    while (!code.empty() && (code.front() == ' ' || code.front() == '\t')) code.remove_prefix(1);
    if (code.empty() && pos >= text.size()) break;  // a last line break
    int group = -1;
    auto r = std::from_chars(code.data(), code.data() + code.size(), group);
    if (r.ec != std::errc() || r.ptr != code.data() + code.size() || group < 0 || group > 1071) {
      return Status::Fail("DXF-Datei: ungültiger Gruppencode in Zeile " + std::to_string(line));
    }
    if (!next(value)) {
      if (tooLong) return tooLongLine();
      return Status::Fail("DXF-Datei unvollständig: Wert fehlt nach Zeile " + std::to_string(line));
    }
    if (!ValueFits(group, value, text.size())) {
      return Status::Fail("DXF-Datei: ungültiger Wert in Zeile " + std::to_string(line));
    }
    if (group == 0 && value == "SECTION") sawSection = true;
    lastCode = code;
    lastValue = value;
  }
  if (tooLong) return tooLongLine();
  if (!sawSection) return Status::Fail("Keine DXF-Datei");
  if (lastCode != "0" || lastValue != "EOF")
    return Status::Fail("DXF-Datei unvollständig (EOF fehlt)");
  return {};
}

}  // namespace

Status DxfLibraryReady() {
  if (Library().table) return {};
  return Status::Fail(std::string("DXF-Bibliothek ") + kPixtraDxfModule +
                      " nicht ladbar: " + Library().error);
}

Status WriteDxf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  if (Status ready = DxfLibraryReady(); !ready.ok()) return ready;
  const PixtraDxfLibrary& dxf = *Library().table;
  const ConvertSettings& s = c.settings;
  bool r2000 = s.dxfVersion == DxfVersion::R2000;
  OutputSink sink(file, c.cancel);
  GroupOutput groups(sink);
  const PixtraDxfOutput callbacks = groups.Callbacks();
  struct Close {
    const PixtraDxfLibrary& dxf;
    void* writer;
    ~Close() {
      if (writer) dxf.CloseWriter(writer);
    }
  } w{dxf, dxf.OpenWriter(&callbacks, r2000, s.layer.c_str())};
  if (!w.writer) {
    return Status::Fail("kein Speicher für die DXF-Datei");
  }
  dxf.Header(w.writer);
  bool inch = s.units == Units::Inch;
  groups.String(9, "$INSUNITS");
  groups.Int(70, inch ? 1 : 4);
  groups.String(9, "$MEASUREMENT");
  groups.Int(70, inch ? 0 : 1);
  UnitScale scale = ScaleFor(d, s, inch ? 1 / 25.4 : 1);
  groups.String(9, "$LIMMIN");
  groups.Real(10, 0.0);
  groups.Real(20, 0.0);
  groups.String(9, "$LIMMAX");
  groups.Real(10, d.width * scale.x);
  groups.Real(20, d.height * scale.y);
  dxf.Tables(w.writer, LineWeightFor(s.lineWidth));

  DxfOut out(dxf, w.writer, d, s);
  size_t object = 0;
  for (size_t i = 0; i < d.segments.size(); ++i) {
    if ((i & 0xFFF) == 0 && sink.failed()) break;
    while (object < d.objects.size() && d.objects[object].last <= i) ++object;
    bool inObject = object < d.objects.size() && d.objects[object].first <= i;
    if (inObject && d.objects[object].first == i) out.Flush();
    const Segment& seg = d.segments[i];
    if (const auto* l = std::get_if<LineSegment>(&seg))
      out.Line(*l, inObject);
    else if (const auto* a = std::get_if<ArcSegment>(&seg))
      out.Arc(*a);
    else
      out.Bezier(std::get<BezierSegment>(seg), inObject);
  }
  out.Flush();
  const bool finished = dxf.Finish(w.writer);
  Status closed = sink.Close();
  if (!closed.ok()) return closed;
  if (!groups.failure().empty()) return Status::Fail(groups.failure());
  if (!finished) return Status::Fail("kein Speicher für die DXF-Datei");
  return closed;
}

Result<Drawing> ReadDxf(Bytes bytes, const ConvertSettings& s) {
  // A DXF file is text in pairs of lines; a NUL byte means it is binary DXF or no DXF.
  for (uint8_t byte : bytes) {
    if (byte == 0) return Status::Fail("Keine DXF-Datei im Textformat");
  }
  std::string text(bytes.begin(), bytes.end());
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 mark some editors add
  Status shape = CheckGroupPairs(text);
  if (!shape.ok()) return shape;
  if (Status ready = DxfLibraryReady(); !ready.ok()) return ready;
  DrawingBuilder builder(s.units == Units::Inch ? 25.4 : 1, true);
  DxfIn reader(builder);
  const PixtraDxfEntities callbacks = reader.Callbacks();
  char message[256] = "";
  switch (Library().table->Read(text.data(), text.size(), &callbacks, message, sizeof message)) {
    case kPixtraDxfRead:
      break;
    case kPixtraDxfFailed:
      // dxflib converts numbers with the throwing standard functions; the
      // checks above should leave it nothing to throw on.
      return Status::Fail(std::string("DXF-Datei kann nicht gelesen werden: ") + message);
    default:
      return Status::Fail("DXF-Datei kann nicht gelesen werden");
  }
  if (!reader.failure().empty()) {
    return Status::Fail("DXF-Datei kann nicht gelesen werden: " + reader.failure());
  }
  reader.FinishAll();
  if (reader.overflowed()) {
    return Status::Fail("DXF-Datei: Blöcke zu tief verschachtelt oder zu groß");
  }
  if (auto u = reader.insUnits()) {
    switch (*u) {
      case 1:
        builder.SetUnit(25.4);
        break;
      case 2:
        builder.SetUnit(304.8);
        break;
      case 4:
        builder.SetUnit(1);
        break;
      case 5:
        builder.SetUnit(10);
        break;
      case 6:
        builder.SetUnit(1000);
        break;
      default:
        break;
    }
  }
  if (auto limits = reader.limits()) {
    Box extent = builder.WorldExtent();
    if (extent.empty() ||
        (extent.minX >= limits->minX - 1e-6 && extent.maxX <= limits->maxX + 1e-6 &&
         extent.minY >= limits->minY - 1e-6 && extent.maxY <= limits->maxY + 1e-6)) {
      builder.SetPage(*limits);
    }
  }
  return builder.Finish(s);
}

}  // namespace pixtra::convert
