// Centre-line mode against its input: one-pixel drawings are traced, the VAF
// output is drawn back into pixels, and both must cover each other within two
// pixels. The figures per drawing (and the primitives it took) are printed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/sample_drawings.h"
#include "raster/raster_operation.h"
#include "trace_bitmap_fixture.h"
#include "vaf_raster.h"

namespace pixtra::vectoriser {
namespace {

namespace sample = pixtra::sample;
using sample::Point;
using sample::SampleCanvas;

// The least share of pixels that must have a counterpart, applied in both directions: of 1000
// pixels at most 20 may lack one.
constexpr double kMinShare = 0.98;
constexpr int kTolerance = 2;

struct QualityRow {
  // The name goes into the file names and the test name, so it must be unique and use only
  // letters, digits and underscores.
  const char* name;
  std::function<SampleCanvas()> drawing;
};

void PrintTo(const QualityRow& row, std::ostream* os) { *os << row.name; }

Point Polar(Point c, double r, double deg) {
  // Angles run counterclockwise on screen because the sine is subtracted from a y that points
  // down. A negative radius gives the opposite point, which LinesAtManyAngles uses for the other
  // end of a line.
  const double a = deg * M_PI / 180;
  return {c.x + r * std::cos(a), c.y - r * std::sin(a)};
}

SampleCanvas LinesAtManyAngles() {
  SampleCanvas c(420, 300);
  for (int k = 0; k < 24; ++k) {
    const Point centre{35.0 + 70 * (k % 6), 37.0 + 75 * (k / 6)};
    // The angles run from 1.25 to 173.75 degrees. The offset of 1.25 keeps them off the exact
    // level, upright and diagonal directions, where pixel chains are perfectly regular.
    const double a = 7.5 * k + 1.25;
    sample::DrawLine(c, Polar(centre, -30, a), Polar(centre, 30, a));
  }
  return c;
}

SampleCanvas Circles() {
  SampleCanvas c(420, 290);
  double x = 10;
  for (double r : {4.0, 8.0, 15.0, 25.0, 40.0}) {
    sample::DrawCircle(c, {x + r, 50}, r);
    // x is the left edge of the next circle: one diameter on plus a gap of 12 pixels, so the
    // circles stay separate.
    x += 2 * r + 12;
  }
  sample::DrawCircle(c, {70, 190}, 60);
  sample::DrawCircle(c, {235, 190}, 90);
  return c;
}

SampleCanvas Arcs() {
  SampleCanvas c(440, 320);
  const double radii[] = {12, 25, 45, 70};
  const double sweeps[] = {45, 90, 180, 270};
  for (int i = 0; i < 4; ++i) {
    sample::DrawArc(c, {60.0 + 100 * i, 80}, radii[i] * 0.6, 15.0 * i, sweeps[i]);
    // The second row takes the radii in reverse and the sweeps shifted by one, with negative sign,
    // so it pairs other sizes with other angles: i = 0 has radius 70 and sweep -90.
    sample::DrawArc(c, {60.0 + 100 * i, 230}, radii[3 - i], 200, -sweeps[(i + 1) % 4]);
  }
  return c;
}

SampleCanvas Rectangles() {
  SampleCanvas c(400, 300);
  sample::DrawRectangle(c, {10, 10}, {190, 140});
  sample::DrawRectangle(c, {40, 40}, {160, 110});
  sample::DrawRectangle(c, {230, 20}, {380, 130});
  // squares turned by 20, 35 and 50 degrees
  for (int i = 0; i < 3; ++i) {
    std::vector<Point> corners;
    for (int k = 0; k < 4; ++k) {
      // Corners 90 degrees apart at radius 55 make a square with sides of about 78 pixels.
      corners.push_back(Polar({90.0 + 130 * i, 220}, 55, 20 + 15 * i + 90 * k));
    }
    sample::DrawPolyline(c, corners, 1, true);
  }
  return c;
}

SampleCanvas Junctions() {
  SampleCanvas c(480, 240);
  for (int i = 0; i < 4; ++i) {
    const Point x{60.0 + 120 * i, 60};
    const double a = 17.0 * i + 3;
    sample::DrawLine(c, Polar(x, 45, a), Polar(x, 45, a + 180));
    sample::DrawLine(c, Polar(x, 45, a + 90), Polar(x, 45, a + 270));
    const Point t{60.0 + 120 * i, 175};
    sample::DrawLine(c, Polar(t, 45, a), Polar(t, 45, a + 180));
    // The branch starts on the middle of the bar and leaves it at 90 degrees for even i and at 110
    // degrees for odd i.
    sample::DrawLine(c, t, Polar(t, 50, a + 90 + 20 * (i % 2)));
  }
  return c;
}

SampleCanvas Lettering() {
  SampleCanvas c(760, 180);
  sample::DrawText(c, {10, 10}, 60, "PIXTRA CAD");
  sample::DrawText(c, {10, 100}, 45, "0123456789 AEGKQRSW");
  return c;
}

// The drawing thinned to one pixel by the suite's own skeleton operation.
SampleCanvas Thinned(const SampleCanvas& thick) {
  // Rows are padded to whole 16-bit words: a width of 500 takes 32 words, or 64 bytes. The same
  // value has to be used for writing, for the operation and for reading back.
  const size_t bytesPerRow = (size_t(thick.width) + 15) / 16 * 2;
  // A set bit is blank and a cleared bit is ink, with the leftmost pixel in the highest bit. The
  // buffer starts out blank, padding included, and the loop clears the ink.
  std::vector<uint8_t> bits(bytesPerRow * size_t(thick.height), 0xff);
  for (int y = 0; y < thick.height; ++y) {
    for (int x = 0; x < thick.width; ++x) {
      if (thick.At(x, y))
        bits[size_t(y) * bytesPerRow + size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
    }
  }
  // rows only points into bits. The operation works on that buffer in place, so the result is read
  // from bits afterwards.
  raster::RasterRows rows{bits.data(), size_t(thick.width), size_t(thick.height), bytesPerRow};
  raster::RasterState state;
  EXPECT_TRUE(raster::RunRasterOperation(int(raster::RasterOp::kSkeleton), rows, state));
  SampleCanvas thin(thick.width, thick.height);
  for (int y = 0; y < thick.height; ++y) {
    for (int x = 0; x < thick.width; ++x) {
      if (!((bits[size_t(y) * bytesPerRow + size_t(x / 8)] >> (7 - x % 8)) & 1)) thin.Set(x, y);
    }
  }
  return thin;
}

SampleCanvas ThinnedDrawing() { return Thinned(sample::SampleDrawing()); }

SampleCanvas ThinnedStrokes() {
  SampleCanvas c(500, 300);
  for (int k = 0; k < 8; ++k) {
    const double a = 22.5 * k + 4;
    // The spokes begin 20 pixels from the hub, where neighbours are still about 8 pixels apart, so
    // they do not run together.
    sample::DrawLine(c, Polar({120, 150}, 20, a), Polar({120, 150}, 110, a), 5);
  }
  sample::DrawCircle(c, {360, 110}, 70, 4);
  sample::DrawArc(c, {360, 250}, 90, 20, 140, 6);
  sample::DrawText(c, {250, 200}, 40, "CAD", 4);
  return Thinned(c);
}

std::vector<std::vector<int>> TracePixels(const SampleCanvas& canvas) {
  std::vector<std::vector<int>> rows(size_t(canvas.height), std::vector<int>(size_t(canvas.width)));
  for (int y = 0; y < canvas.height; ++y) {
    // Ink is 0 and blank is 1, the same sense as the bits in Thinned.
    for (int x = 0; x < canvas.width; ++x) rows[size_t(y)][size_t(x)] = canvas.At(x, y) ? 0 : 1;
  }
  return rows;
}

class CentreLineQuality : public ::testing::TestWithParam<QualityRow> {};

TEST_P(CentreLineQuality, OutputCoversTheSkeletonAndNothingElse) {
  const SampleCanvas canvas = GetParam().drawing();
  const auto bmp = testing::TempPath(std::string("quality-") + GetParam().name + ".bmp");
  const auto vafPath = testing::TempPath(std::string("quality-") + GetParam().name + ".vaf");
  testing::WriteBytes(bmp,
                      testing::TraceBitmapBytes(canvas.width, canvas.height, TracePixels(canvas)));

  EngineState engine;
  SilentFrontEnd frontEnd;
  {
    RasterRowSource image;
    // 0 means the bitmap was opened; without it there is nothing to scan, so the test stops here.
    ASSERT_EQ(image.Open(bmp, engine.rowCacheBudget, &frontEnd), 0);
    ASSERT_TRUE(engine.vaf.Open(vafPath));
    TraceRun run(engine, image, frontEnd, ShellValues{});
    ScanImage(run);
    // The output has to be closed before ReadVafFile opens the same path below.
    engine.vaf.Close();
    image.Close(false);
  }
  const VafReadResult read = ReadVafFile(vafPath);
  ASSERT_TRUE(read.ok) << read.message;

  quality::InkMask skeleton(canvas.width, canvas.height);
  skeleton.ink = canvas.ink;
  quality::Primitives primitives;
  const quality::InkMask traced =
      quality::RenderVaf(read.document, canvas.width, canvas.height, &primitives);
  // The two calls differ only in the order of the masks. A stroke that was not traced lowers the
  // recall, and a line drawn where the input has none lowers the precision, so neither figure can
  // replace the other.
  const double recall = quality::CoveredShare(skeleton, traced, kTolerance);
  const double precision = quality::CoveredShare(traced, skeleton, kTolerance);
  std::printf("%-16s recall %.4f precision %.4f primitives %5d (lines %d, arcs %d, Beziers %d)\n",
              GetParam().name, recall, precision, primitives.total(), primitives.lines,
              primitives.arcs, primitives.beziers);
  // Recorded properties also appear in GoogleTest's XML report, so the figures can be compared
  // between runs without reading the printed lines.
  RecordProperty("recall", std::to_string(recall));
  RecordProperty("precision", std::to_string(precision));
  RecordProperty("primitives", primitives.total());
  // A file may look right when drawn and still carry wrong counts, so the stored count for each
  // key is compared with the records read back.
  for (uint8_t key : kVafCountKeys) {
    EXPECT_EQ(read.document.CountFor(key), read.document.RecordsOf(key)) << int(key);
  }
  EXPECT_GE(recall, kMinShare);
  EXPECT_GE(precision, kMinShare);
}

INSTANTIATE_TEST_SUITE_P(Drawings, CentreLineQuality,
                         ::testing::Values(QualityRow{"lines", LinesAtManyAngles},
                                           QualityRow{"circles", Circles}, QualityRow{"arcs", Arcs},
                                           QualityRow{"rectangles", Rectangles},
                                           QualityRow{"junctions", Junctions},
                                           QualityRow{"lettering", Lettering},
                                           QualityRow{"a4_line_art", sample::A4LineArt},
                                           QualityRow{"thinned_strokes", ThinnedStrokes},
                                           QualityRow{"thinned_drawing", ThinnedDrawing}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::vectoriser
