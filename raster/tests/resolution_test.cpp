/*
 * Checks the conversions between dots per inch and pixels per metre against tables of whole
 * numbers, where the dropped fraction decides the result.
 */
#include "raster/resolution.h"

#include <gtest/gtest.h>

namespace pixtra::raster {
namespace {

struct Case {
  int32_t in;
  int32_t out;
};

TEST(ResolutionTest, DpiToPpmTruncatesTheExtendedProduct) {
  // 300 × 39.37 lies just below 11811 in extended precision.
  for (Case c : {Case{300, 11810}, Case{0, 0}, Case{1, 39}, Case{72, 2834}, Case{600, 23621},
                 Case{1200, 47243}, Case{96, 3779}}) {
    EXPECT_EQ(DpiToPpm(c.in), c.out) << c.in << " dpi";
  }
}

// 11810 / 39.37 is about 299.97 and gives 299. Negative input is cut towards zero: -25536 gives
// -648, not -649.
TEST(ResolutionTest, PpmToDpiTruncates) {
  for (Case c :
       {Case{11810, 299}, Case{11811, 300}, Case{11800, 299}, Case{11764, 298}, Case{0, 0},
        Case{39, 0}, Case{40, 1}, Case{47244, 1200}, Case{47243, 1199}, Case{-25536, -648}}) {
    EXPECT_EQ(PpmToDpi(c.in), c.out) << c.in << " ppm";
  }
}

TEST(ResolutionTest, BatchRuleUses3936) {
  for (Case c : {Case{300, 11807}, Case{0, 0}, Case{600, 23615}, Case{100, 3935}}) {
    EXPECT_EQ(DpiToPpmBatch(c.in), c.out) << c.in << " dpi";
  }
}

}  // namespace
}  // namespace pixtra::raster
