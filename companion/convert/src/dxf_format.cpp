// DXF through dxflib. The writer gives R12 entities by default (LINE, ARC,
// CIRCLE, POLYLINE for the connected lines of an object, Bezier curves
// flattened into it) or R2000 (LWPOLYLINE, Beziers as SPLINE when asked);
// the reader takes LINE, ARC, CIRCLE, POLYLINE, LWPOLYLINE (with bulges)
// and SPLINE from the model space and from the blocks its INSERTs place.

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "drawing_builder.h"
#include "formats.h"
#include "number_text.h"
#include "output_sink.h"
#include "pen_path.h"

namespace pixtra::convert {

namespace {

constexpr double kRadian = std::numbers::pi / 180;

// dxflib's own writer flushes its stream after every line; this one keeps
// dxflib's layout of a group (code right-aligned in three columns, value on
// the next line) but goes through the converter's buffered sink. dxflib only
// takes a DL_WriterA, whose stream is opened on the null device and never used.
class BufferedDxfWriter : public DL_WriterA {
 public:
  BufferedDxfWriter(OutputSink& out, DL_Codes::version version)
      : DL_WriterA("/dev/null", version), out_(out) {}

  // Six decimals (a nanometre in millimetres), trailing zeros dropped but
  // one decimal kept, as dxflib writes reals.
  void dxfReal(int gc, double value) const override {
    char* p = out_.Reserve(8 + kMaxFixedText);
    char* q = PutFixed<6>(PutCode(p, gc), value, true);
    *q++ = '\n';
    out_.Advance(q - p);
  }
  void dxfInt(int gc, int value) const override {
    char* p = out_.Reserve(40);
    char* q = PutInt(PutCode(p, gc), value);
    *q++ = '\n';
    out_.Advance(q - p);
  }
  void dxfHex(int gc, int value) const override {
    char text[16];
    auto r = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16);
    for (char* c = text; c != r.ptr; ++c) *c = static_cast<char>(std::toupper(*c));
    std::string hex(text, r.ptr);
    dxfString(gc, hex);
    if (!trackOwners_) return;
    // dxflib's OBJECTS section names no owners, which CAD programs take
    // for a damaged file. Every dictionary comes before its entries, so
    // the entries (group 350) of the object last begun (group 5) are
    // known when their own records begin.
    if (gc == 5) {
      auto owner = owners_.find(hex);
      dxfString(330, owner == owners_.end() ? std::string("0") : owner->second);
      current_ = hex;
    } else if (gc == 350) {
      owners_.emplace(hex, current_);
    }
  }
  // Between these calls every object handle is followed by its owner.
  void BeginObjects() const { trackOwners_ = true; }
  void EndObjects() const { trackOwners_ = false; }
  void dxfString(int gc, const char* value) const override { String(gc, std::string_view(value)); }
  void dxfString(int gc, const std::string& value) const override {
    String(gc, std::string_view(value));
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
  void String(int gc, std::string_view value) const {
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
  OutputSink& out_;
  // dxflib's writers are const; the owner table is bookkeeping of the output.
  mutable bool trackOwners_ = false;
  mutable std::map<std::string, std::string> owners_;
  mutable std::string current_;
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
  DxfOut(DL_Dxf& dxf, DL_WriterA& w, const Drawing& d, const ConvertSettings& s)
      : dxf_(dxf),
        w_(w),
        height_(d.height),
        scale_(ScaleFor(d, s, s.units == Units::Inch ? 1 / 25.4 : 1)),
        attributes_(s.layer, 256, -1, "BYLAYER", 1.0),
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
      dxf_.writeLine(w_, DL_LineData(a.x, a.y, 0, b.x, b.y, 0), attributes_);
    } else if (chain_.size() >= 2) {
      dxf_.writePolyline(w_, DL_PolylineData(int(chain_.size()), 0, 0, 0), attributes_);
      for (Point p : chain_) {
        Point q = Map(p);
        dxf_.writeVertex(w_, DL_VertexData(q.x, q.y, 0, 0));
      }
      dxf_.writePolylineEnd(w_);
    }
    chain_.clear();
    chainHadCurve_ = false;
  }

  void Line(const LineSegment& l, bool inObject) {
    if (!inObject) {
      Flush();
      Point a = Map(l.from), b = Map(l.to);
      dxf_.writeLine(w_, DL_LineData(a.x, a.y, 0, b.x, b.y, 0), attributes_);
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
      dxf_.writeCircle(w_, DL_CircleData(c.x, c.y, 0, r), attributes_);
    } else {
      double a1 = std::fmod(a.angle1, 360.0);
      if (a1 < 0) a1 += 360;
      double a2 = std::fmod(a1 + sweep, 360.0);
      dxf_.writeArc(w_, DL_ArcData(c.x, c.y, 0, r, a1, a2), attributes_);
    }
  }

  void Bezier(const BezierSegment& b, bool inObject) {
    if (splines_) {
      Flush();
      dxf_.writeSpline(w_, DL_SplineData(3, 8, 4, 0, 8), attributes_);
      for (Point p : {b.from, b.control1, b.control2, b.to}) {
        Point q = Map(p);
        dxf_.writeControlPoint(w_, DL_ControlPointData(q.x, q.y, 0, 1));
      }
      for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) dxf_.writeKnot(w_, DL_KnotData(k));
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

  DL_Dxf& dxf_;
  DL_WriterA& w_;
  double height_;
  UnitScale scale_;
  DL_Attributes attributes_;
  double tolerance_;
  bool isotropic_;
  bool splines_;
  std::vector<Point> chain_;
  bool chainHadCurve_ = false;
};

void WriteTables(DL_Dxf& dxf, DL_WriterA& w, const ConvertSettings& s) {
  w.sectionTables();
  dxf.writeVPort(w);
  w.tableLinetypes(3);
  dxf.writeLinetype(w, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
  dxf.writeLinetype(w, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
  dxf.writeLinetype(w, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
  w.tableEnd();
  bool ownLayer = s.layer != "0";
  const int weight = LineWeightFor(s.lineWidth);
  w.tableLayers(ownLayer ? 2 : 1);
  dxf.writeLayer(w, DL_LayerData("0", 0), DL_Attributes("", 7, weight, "CONTINUOUS", 1.0));
  if (ownLayer) {
    dxf.writeLayer(w, DL_LayerData(s.layer, 0), DL_Attributes("", 7, weight, "CONTINUOUS", 1.0));
  }
  w.tableEnd();
  w.tableStyle(1);
  dxf.writeStyle(w, DL_StyleData("standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
  w.tableEnd();
  dxf.writeView(w);
  dxf.writeUcs(w);
  w.tableAppid(1);
  dxf.writeAppid(w, "ACAD");
  w.tableEnd();
  dxf.writeDimStyle(w, 1, 1, 1, 1, 1);
  if (s.dxfVersion == DxfVersion::R2000) {  // R12 has no BLOCK_RECORD table
    dxf.writeBlockRecord(w);
    w.tableEnd();
  }
  w.sectionEnd();
  w.sectionBlocks();
  dxf.writeBlock(w, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(w, "*Model_Space");
  dxf.writeBlock(w, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(w, "*Paper_Space");
  w.sectionEnd();
}

// The model-space entities of a DXF file, into a DrawingBuilder.
class DxfIn : public DL_CreationAdapter {
 public:
  explicit DxfIn(DrawingBuilder& b) : main_(b), b_(&b) {}

  // Block definitions are collected in their own coordinates and drawn
  // where an INSERT of the model space places them. The layout blocks
  // (*Model_Space, *Paper_Space...) hold nothing of the model.
  void addBlock(const DL_BlockData& data) override {
    FinishAll();
    if (data.name.empty() || data.name[0] == '*' || blocks_.size() >= kMaxBlocks) {
      skipping_ = true;
      return;
    }
    Block& block = blocks_.try_emplace(data.name).first->second;
    block.base = {data.bpx, data.bpy};
    block.inserts.clear();
    current_ = &block;
    b_ = &block.geometry;
  }
  void endBlock() override {
    FinishAll();
    skipping_ = false;
    current_ = nullptr;
    b_ = &main_;
  }

  void addInsert(const DL_InsertData& d) override {
    FinishAll();
    if (Skip()) return;
    Insert ref{d.name,
               Point{d.ipx, d.ipy},
               d.sx,
               d.sy,
               d.angle,
               std::clamp(d.cols, 1, 1000),
               std::clamp(d.rows, 1, 1000),
               d.colSp,
               d.rowSp,
               Mirrored()};
    if (current_) {
      if (current_->inserts.size() < kMaxBlocks) current_->inserts.push_back(ref);
    } else {
      Expand(ref, Matrix{}, 0);
    }
  }
  bool overflowed() const { return overflowed_; }

  void addLine(const DL_LineData& l) override {
    FinishAll();
    if (Skip()) return;
    b_->Line(P(l.x1, l.y1), P(l.x2, l.y2));
  }
  void addArc(const DL_ArcData& a) override {
    FinishAll();
    if (Skip()) return;
    double a1 = a.angle1, a2 = a.angle2;
    if (Mirrored()) {  // seen from below: x mirrored, the arc runs the other way
      double m1 = 180 - a2, m2 = 180 - a1;
      a1 = m1, a2 = m2;
    }
    b_->Arc(P(a.cx, a.cy), a.radius, a1, a2);
  }
  void addCircle(const DL_CircleData& c) override {
    FinishAll();
    if (Skip()) return;
    b_->Arc(P(c.cx, c.cy), c.radius, 0, 360);
  }
  void addPolyline(const DL_PolylineData& p) override {
    FinishAll();
    if (Skip()) return;
    polyline_ = true;
    closed_ = (p.flags & 1) != 0;
    polylineMirrored_ = Mirrored();
    vertices_.clear();
  }
  void addVertex(const DL_VertexData& v) override {
    if (!polyline_) return;
    if (vertices_.size() > kMaxVertices) return;
    vertices_.push_back({P(v.x, v.y), v.bulge});
  }
  void endSequence() override { FinishPolyline(); }

  void addSpline(const DL_SplineData& s) override {
    FinishAll();
    if (Skip()) return;
    spline_ = true;
    degree_ = s.degree;
    control_.clear();
    knots_.clear();
    fit_.clear();
  }
  void addControlPoint(const DL_ControlPointData& c) override {
    if (spline_ && control_.size() < kMaxVertices) control_.push_back(P(c.x, c.y));
  }
  void addKnot(const DL_KnotData& k) override {
    if (spline_ && knots_.size() < kMaxVertices) knots_.push_back(k.k);
  }
  void addFitPoint(const DL_FitPointData& f) override {
    if (spline_ && fit_.size() < kMaxVertices) fit_.push_back(P(f.x, f.y));
  }

  // dxflib ends every entity (each VERTEX of an R12 POLYLINE too) and calls
  // endSection at each of them: a polyline or spline is complete only when
  // the next entity or block starts, or the file ends.
  void FinishAll() {
    FinishPolyline();
    FinishSpline();
  }

  void setVariableInt(const std::string& key, int value, int) override {
    if (key == "$INSUNITS") insUnits_ = value;
  }
  void setVariableVector(const std::string& key, double v1, double v2, double, int) override {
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
  struct Vertex {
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
  struct Block {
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
    const Block& block = it->second;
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
  bool Mirrored() { return getExtrusion() && getExtrusion()->getDirection()[2] < 0; }
  Point P(double x, double y) { return {Mirrored() ? -x : x, y}; }

  void FinishPolyline() {
    if (!polyline_) return;
    polyline_ = false;
    size_t n = vertices_.size();
    if (n < 2) return;
    b_->BeginObject();
    size_t edges = closed_ ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
      const Vertex& v = vertices_[i];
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
  Block* current_ = nullptr;
  std::map<std::string, Block> blocks_;
  size_t budget_ = size_t{1} << 22;  // placements and segments that inserts may add
  bool overflowed_ = false;
  bool skipping_ = false;
  bool polyline_ = false, closed_ = false, polylineMirrored_ = false;
  std::vector<Vertex> vertices_;
  bool spline_ = false;
  unsigned degree_ = 3;
  std::vector<Point> control_, fit_;
  std::vector<double> knots_;
  std::optional<int> insUnits_;
  std::optional<Point> limMin_, limMax_;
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

Status WriteDxf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file) {
  const ConvertSettings& s = c.settings;
  bool r2000 = s.dxfVersion == DxfVersion::R2000;
  DL_Codes::version version = r2000 ? DL_Codes::AC1015 : DL_Codes::AC1009;
  DL_Dxf dxf;
  // out() is dxflib's only way to set the version its entity writers follow.
  std::unique_ptr<DL_WriterA>(dxf.out("/dev/null", version));
  OutputSink sink(file, c.cancel);
  auto w = std::make_unique<BufferedDxfWriter>(sink, version);
  dxf.writeHeader(*w);
  bool inch = s.units == Units::Inch;
  w->dxfString(9, "$INSUNITS");
  w->dxfInt(70, inch ? 1 : 4);
  w->dxfString(9, "$MEASUREMENT");
  w->dxfInt(70, inch ? 0 : 1);
  UnitScale scale = ScaleFor(d, s, inch ? 1 / 25.4 : 1);
  w->dxfString(9, "$LIMMIN");
  w->dxfReal(10, 0.0);
  w->dxfReal(20, 0.0);
  w->dxfString(9, "$LIMMAX");
  w->dxfReal(10, d.width * scale.x);
  w->dxfReal(20, d.height * scale.y);
  w->sectionEnd();
  WriteTables(dxf, *w, s);

  w->sectionEntities();
  DxfOut out(dxf, *w, d, s);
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
  w->sectionEnd();
  if (r2000) {
    w->BeginObjects();
    dxf.writeObjects(*w);
    dxf.writeObjectsEnd(*w);
    w->EndObjects();
  }
  w->dxfEOF();
  return sink.Close();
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
  DrawingBuilder builder(s.units == Units::Inch ? 25.4 : 1, true);
  DxfIn reader(builder);
  try {
    std::istringstream in(text);
    DL_Dxf dxf;
    if (!dxf.in(in, &reader)) return Status::Fail("DXF-Datei kann nicht gelesen werden");
  } catch (const std::exception& e) {
    // dxflib converts numbers with the throwing standard functions; the
    // checks above should leave it nothing to throw on.
    return Status::Fail(std::string("DXF-Datei kann nicht gelesen werden: ") + e.what());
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
