// The in-place number text of the text formats: rounding, signs, trailing
// zeros and the values beyond the fast path.

#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pixtra::convert {
namespace {

// One value with its expected text at two precisions, so that a case can round to zero in one and
// keep its digits in the other: -0.0001 stays itself at six decimals and becomes a plain 0,
// without sign, at three.
struct FixedCase {
  double value;
  const char* six;    // six decimals, point kept (DXF)
  const char* three;  // three decimals, point dropped (EPS, SVG, PDF)
};
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.six; }

class PutFixedText : public ::testing::TestWithParam<FixedCase> {};

TEST_P(PutFixedText, RoundsAndTrims) {
  const FixedCase& c = GetParam();
  char text[kMaxFixedText];
  // PutFixed returns the end of what it wrote, and the string is built from that range, so no
  // terminating zero is needed.
  EXPECT_EQ(std::string(text, PutFixed<6>(text, c.value, true)), c.six);
  EXPECT_EQ(std::string(text, PutFixed<3>(text, c.value, false)), c.three);
}

// 0.0625 is exact in binary, so 0.063 shows that ties round away from zero. 999.9999996 carries
// through every digit. Times a million, 9e12 still fits a signed 64-bit integer and 1e13 does not.
// NaN and infinity are written as zero.
INSTANTIATE_TEST_SUITE_P(
    Values, PutFixedText,
    ::testing::Values(FixedCase{0, "0.0", "0"}, FixedCase{2, "2.0", "2"},
                      FixedCase{-0.0000001, "0.0", "0"}, FixedCase{-0.0001, "-0.0001", "0"},
                      FixedCase{1.5, "1.5", "1.5"}, FixedCase{0.0625, "0.0625", "0.063"},
                      FixedCase{-0.0625, "-0.0625", "-0.063"},
                      FixedCase{295.233257, "295.233257", "295.233"},
                      FixedCase{-12.3456789, "-12.345679", "-12.346"},
                      FixedCase{999.9999996, "1000.0", "1000"},
                      FixedCase{12345.678, "12345.678", "12345.678"},
                      FixedCase{9e12 + 0.5, "9000000000000.5", "9000000000000.5"},
                      FixedCase{-1e13, "-10000000000000.0", "-10000000000000"},
                      FixedCase{std::numeric_limits<double>::quiet_NaN(), "0.0", "0"},
                      FixedCase{INFINITY, "0.0", "0"}));

// The largest double has 309 digits before the point, which makes it the longest whole part a
// buffer of kMaxFixedText must hold, here with a sign as well.
TEST(PutFixedText, LargestDoubleFits) {
  char text[kMaxFixedText];
  char* end = PutFixed<9>(text, -std::numeric_limits<double>::max(), true);
  ASSERT_LE(end - text, kMaxFixedText);
  EXPECT_EQ(text[0], '-');
  EXPECT_EQ(std::string(end - 2, end), ".0");
}

}  // namespace
}  // namespace pixtra::convert
