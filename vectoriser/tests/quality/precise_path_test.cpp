// The sub-pixel path against the VAF path: the generated pages traced once
// into a VAF file and once into a sink that takes the unrounded geometry.
// Both must give the same records in the same objects; end points agree
// within the rounding the VAF writer does, control points within rounding
// plus the truncation of the whole-pixel joint pass.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "app/sample_drawings.h"
#include "trace_bitmap_fixture.h"
#include "vectoriser/geometry_sink.h"

namespace pixtra::vectoriser {
namespace {

namespace sample = pixtra::sample;

enum class Kind { kLine, kArc, kBezier, kBegin, kEnd };

struct Record {
  Kind kind;
  std::vector<FitPoint> ends;      // on-curve points
  std::vector<FitPoint> controls;  // Bezier control points, arc centre
};

// Records everything as a sub-pixel sink; `inkEdge` false keeps outlines on
// the boundary pixels' centres so they can be set against the VAF file.
class RecordingSink : public GeometrySink {
 public:
  explicit RecordingSink(bool inkEdge) : inkEdge_(inkEdge) {}
  bool subPixel() const override { return true; }
  bool outlinesOnInkEdge() const override { return inkEdge_; }
  void StartDrawing(const DrawingFrame& f) override { frame = f; }
  void Line(FitPoint a, FitPoint b) override {
    ++counters_.lineCount;
    records.push_back({Kind::kLine, {a, b}, {}});
  }
  void Arc(const RealArc& a) override {
    ++counters_.arcCount;
    records.push_back({Kind::kArc, {a.start, a.end}, {a.centre}});
  }
  void Bezier(const RealBezier& b) override {
    ++counters_.bezierCount;
    records.push_back({Kind::kBezier, {b.start, b.end}, {b.control1, b.control2}});
  }
  void BeginObject() override {
    ++counters_.objectCount;
    records.push_back({Kind::kBegin, {}, {}});
  }
  void EndObject() override { records.push_back({Kind::kEnd, {}, {}}); }
  void FinishDrawing() override { finished = true; }
  const RunCounters& counters() const override { return counters_; }
  bool failed() const override { return false; }

  DrawingFrame frame;
  std::vector<Record> records;
  bool finished = false;

 private:
  bool inkEdge_;
  RunCounters counters_;
};

FitPoint Real(VafPoint p) { return {double(p.x), double(p.y)}; }

std::vector<Record> FromVaf(const VafDocument& doc) {
  std::vector<Record> out;
  for (const VafElement& e : doc.elements) {
    if (const auto* l = std::get_if<VafLine>(&e)) {
      out.push_back({Kind::kLine, {Real(l->from), Real(l->to)}, {}});
    } else if (const auto* a = std::get_if<VafArc>(&e)) {
      out.push_back({Kind::kArc, {Real(a->start), Real(a->end)}, {Real(a->centre)}});
    } else if (const auto* b = std::get_if<VafBezier>(&e)) {
      out.push_back(
          {Kind::kBezier, {Real(b->start), Real(b->end)}, {Real(b->control1), Real(b->control2)}});
    } else if (std::holds_alternative<VafObjectBegin>(e)) {
      out.push_back({Kind::kBegin, {}, {}});
    } else {
      out.push_back({Kind::kEnd, {}, {}});
    }
  }
  return out;
}

std::vector<std::vector<int>> TracePixels(const sample::SampleCanvas& canvas) {
  std::vector<std::vector<int>> rows(size_t(canvas.height), std::vector<int>(size_t(canvas.width)));
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) rows[size_t(y)][size_t(x)] = canvas.At(x, y) ? 0 : 1;
  }
  return rows;
}

double Gap(FitPoint a, FitPoint b) { return std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)); }

struct PageRow {
  const char* name;
  bool outlines;
};

class PrecisePath : public ::testing::TestWithParam<PageRow> {};

TEST_P(PrecisePath, GivesTheVafRecordsUnrounded) {
  const auto canvas = sample::SampleByName(GetParam().name);
  ASSERT_TRUE(canvas);
  const auto bmp = testing::TempPath(std::string("precise-") + GetParam().name + ".bmp");
  testing::WriteBytes(
      bmp, testing::TraceBitmapBytes(canvas->width, canvas->height, TracePixels(*canvas)));
  VectoriserOptions options;
  options.opt_dtp_vek = GetParam().outlines;

  const auto vafPath = testing::TempPath(std::string("precise-") + GetParam().name + ".vaf");
  RecordingSink sink(false);
  EngineState engine;
  engine.options = options;
  SilentFrontEnd frontEnd;
  ShellValues shell;
  for (bool precise : {false, true}) {
    RasterRowSource image;
    ASSERT_EQ(image.Open(bmp, engine.rowCacheBudget, &frontEnd), 0);
    if (precise) {
      TraceRun run(engine, image, frontEnd, shell, sink);
      ScanImage(run);
    } else {
      ASSERT_TRUE(engine.vaf.Open(vafPath));
      TraceRun run(engine, image, frontEnd, shell);
      ScanImage(run);
      engine.vaf.Close();
    }
    image.Close(false);
  }
  EXPECT_TRUE(sink.finished);
  EXPECT_EQ(sink.frame.width, canvas->width);
  EXPECT_EQ(sink.frame.outlines, GetParam().outlines);

  const VafReadResult read = ReadVafFile(vafPath);
  ASSERT_TRUE(read.ok) << read.message;
  const std::vector<Record> vaf = FromVaf(read.document);
  ASSERT_EQ(sink.records.size(), vaf.size());
  EXPECT_EQ(sink.counters().objectCount, engine.vaf.counters().objectCount);
  EXPECT_EQ(sink.counters().arcCount, engine.vaf.counters().arcCount);
  int kindsDiffer = 0;
  for (size_t i = 0; i < vaf.size(); ++i) {
    const Record& p = sink.records[i];
    const Record& v = vaf[i];
    if (p.kind == Kind::kBegin || p.kind == Kind::kEnd || v.kind == Kind::kBegin ||
        v.kind == Kind::kEnd) {
      ASSERT_EQ(int(p.kind), int(v.kind)) << "record " << i;
      continue;
    }
    // A curve whose control points lie within a hundredth of a pixel of its
    // chord is a line; rounding can move them across that line either way.
    if (p.kind != v.kind) ++kindsDiffer;
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_LE(Gap(p.ends[k], v.ends[k]), 0.5 + 1e-9) << "record " << i << " " << p.ends[k];
    }
    if (p.kind == Kind::kArc) {
      EXPECT_LE(Gap(p.controls[0], v.controls[0]), 0.5 + 1e-9);
    }
    if (p.kind == Kind::kBezier && v.kind == Kind::kBezier) {
      for (size_t k = 0; k < 2; ++k)
        EXPECT_LE(Gap(p.controls[k], v.controls[k]), 1.5 + 1e-9) << "record " << i;
    }
  }
  EXPECT_LE(kindsDiffer, int(vaf.size() / 50)) << "line or curve decided differently too often";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PrecisePath,
    ::testing::Values(PageRow{"drawing", false}, PageRow{"drawing", true},
                      PageRow{"shapes-letters", false}, PageRow{"shapes-letters", true},
                      PageRow{"shapes-circle", false}, PageRow{"shapes-ring", true}),
    [](const auto& info) {
      std::string name = std::string(info.param.name) + (info.param.outlines ? "_dtp" : "_cad");
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

// On the ink's edge the outlines are fitted piece by piece and the pieces'
// segments joined over the whole outline: each object still runs as one
// unbroken chain back to where it started.
class InkEdgeOutlines : public ::testing::TestWithParam<const char*> {};

TEST_P(InkEdgeOutlines, EveryObjectIsOneClosedChain) {
  const auto canvas = sample::SampleByName(GetParam());
  ASSERT_TRUE(canvas);
  const auto bmp = testing::TempPath(std::string("ink-edge-") + GetParam() + ".bmp");
  testing::WriteBytes(
      bmp, testing::TraceBitmapBytes(canvas->width, canvas->height, TracePixels(*canvas)));
  EngineState engine;
  engine.options.opt_dtp_vek = true;
  SilentFrontEnd frontEnd;
  ShellValues shell;
  RecordingSink sink(true);
  RasterRowSource image;
  ASSERT_EQ(image.Open(bmp, engine.rowCacheBudget, &frontEnd), 0);
  {
    TraceRun run(engine, image, frontEnd, shell, sink);
    ScanImage(run);
  }
  image.Close(false);
  ASSERT_GT(sink.counters().objectCount, 0);
  size_t first = 0;  // the object's first record
  for (size_t i = 0; i < sink.records.size(); ++i) {
    const Record& r = sink.records[i];
    if (r.kind == Kind::kBegin) {
      first = i + 1;
    } else if (r.kind == Kind::kEnd) {
      ASSERT_LT(first, i) << "empty object before record " << i;
      EXPECT_LE(Gap(sink.records[i - 1].ends[1], sink.records[first].ends[0]), 1e-9)
          << "object ending at record " << i << " is not closed";
    } else if (i > first) {
      EXPECT_LE(Gap(sink.records[i - 1].ends[1], r.ends[0]), 1e-9) << "gap before record " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, InkEdgeOutlines,
                         ::testing::Values("drawing", "shapes-letters", "shapes-ring",
                                           "shapes-x-junction"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace pixtra::vectoriser
