// The engine's geometry into a drawing: what the VAF reader would make of
// the same records, without the rounding.

#include <gtest/gtest.h>

#include "convert/drawing_sink.h"

namespace pixtra::convert {
namespace {

namespace vx = pixtra::vectoriser;

TEST(DrawingSink, TakesRecordsObjectsAndCountsAsTheVafReaderWould) {
  DrawingSink sink;
  sink.StartDrawing({40, 30, 0, 3937, true});
  // Outlines come half a pixel in: (0, 0) is the centre of pixel (0, 0).
  sink.Line({0, -0.25}, {9.5, -0.25});
  sink.BeginObject();
  sink.Bezier({{9.5, -0.25}, {11.5, 0.5}, {13.5, 2.5}, {15, 5.5}});
  sink.Arc({{15, 5.5}, {5, 5.5}, {10, 5.5}, 5, 0, 180});
  sink.EndObject();
  sink.BeginObject();  // an object without segments is dropped
  sink.EndObject();
  sink.BeginObject();
  sink.Line({0.5, 0.5}, {1.5, 1.5});
  sink.FinishDrawing();  // closes the open object

  const Drawing& d = sink.drawing();
  EXPECT_EQ(d.width, 40);
  EXPECT_EQ(d.height, 30);
  EXPECT_EQ(d.ppmX, kDefaultPixelsPerMetre);  // the bitmap names none
  EXPECT_EQ(d.ppmY, 3937);
  ASSERT_EQ(d.segments.size(), 4u);
  EXPECT_EQ(d.segments[0], (Segment{LineSegment{{0.5, 0.25}, {10, 0.25}}}));
  EXPECT_EQ(d.segments[1], (Segment{BezierSegment{{10, 0.25}, {12, 1}, {14, 3}, {15.5, 6}}}));
  EXPECT_EQ(d.segments[2], (Segment{ArcSegment{{10.5, 6}, 5, 0, 180, {15.5, 6}, {5.5, 6}}}));
  EXPECT_EQ(d.objects, (std::vector<ObjectRange>{{1, 3, true}, {3, 4, true}}));  // outline mode
  EXPECT_EQ(sink.counters(), (vx::RunCounters{2, 1, 3, 1}));

  sink.StartDrawing({5, 5, 100, 100, false});  // a new run starts empty
  EXPECT_TRUE(sink.drawing().segments.empty());
  EXPECT_EQ(sink.counters(), vx::RunCounters{});
  sink.Line({1, 2}, {3, 4});  // centre lines stay where the VAF file has them
  EXPECT_EQ(sink.drawing().segments[0], (Segment{LineSegment{{1, 2}, {3, 4}}}));
  EXPECT_TRUE(sink.drawing().objects.empty() || !sink.drawing().objects[0].filled);
}

}  // namespace
}  // namespace pixtra::convert
