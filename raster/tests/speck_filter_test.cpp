// Speck removal: islands of ink and holes in it up to a size go, anything
// larger, anything touching the edge (holes) and diagonal joins (ink) stay.

#include <gtest/gtest.h>

#include "ascii_bitmap.h"
#include "raster/speck_filter.h"

namespace pixtra::raster {
namespace {

using testing::FromAscii;
using testing::ToAscii;

struct SpeckCase {
  const char* name;
  int maxPixels;
  const char* before;
  const char* after;
  SpeckCounts counts;
};
void PrintTo(const SpeckCase& c, std::ostream* os) { *os << c.name; }

class Specks : public ::testing::TestWithParam<SpeckCase> {};

TEST_P(Specks, GoUpToTheSize) {
  const SpeckCase& c = GetParam();
  RasterImage image = FromAscii(c.before);
  EXPECT_EQ(RemoveSpecks(image, c.maxPixels), c.counts);
  EXPECT_EQ(ToAscii(image), ToAscii(FromAscii(c.after)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Specks,
    ::testing::Values(SpeckCase{"IslandsUpToTheSizeGo",
                                2,
                                "*--------**\n"
                                "------**--*\n"
                                "-*----**---\n"
                                "-*---------\n",
                                "---------**\n"  // three pixels, joined at a corner
                                "------**--*\n"
                                "------**---\n"
                                "-----------\n",
                                {2, 0}},
                      // Two pixels touching at a corner are one island of two.
                      SpeckCase{"DiagonalNeighboursAreOneIsland",
                                1,
                                "--------\n"
                                "-*------\n"
                                "--*---*-\n"
                                "--------\n",
                                "--------\n"
                                "-*------\n"
                                "--*-----\n"
                                "--------\n",
                                {1, 0}},
                      SpeckCase{"SmallHolesAreFilledLargeOnesAndTheEdgeStay",
                                2,
                                "*********\n"
                                "*-**---**\n"
                                "*****-***\n"
                                "***-*****\n"
                                "-********\n",
                                "*********\n"
                                "****---**\n"  // four pixels with the one below
                                "*****-***\n"
                                "*********\n"
                                "-********\n",
                                {0, 2}},
                      SpeckCase{"SizeZeroChangesNothing", 0, "*-\n-*\n", "*-\n-*\n", {0, 0}},
                      SpeckCase{"AllInkStays", 3, "***\n***\n", "***\n***\n", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::raster
