// convert.inf: every key, comments and case, and lines that are ignored
// with a warning while the rest still applies.

#include <gtest/gtest.h>

#include "convert/settings.h"
#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

// `expected` is compared as a whole, so a field changed by a line that should be ignored fails the
// case too. `warnings` holds only how many are expected, not their text.
struct SettingsCase {
  const char* name;
  const char* text;
  ConvertSettings expected;
  size_t warnings;
};
// GoogleTest finds this by its name and prints the case name instead of the bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Starts from the default settings, so a case also asserts that each field it doesn't set kept its
// default. `change` is a plain function pointer: the lambdas passed in can't capture anything.
ConvertSettings With(void (*change)(ConvertSettings&)) {
  ConvertSettings s;
  change(s);
  return s;
}

class SettingsFile : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, Parses) {
  SettingsRead read = ParseSettings(GetParam().text);
  EXPECT_EQ(read.settings, GetParam().expected);
  EXPECT_EQ(read.warnings.size(), GetParam().warnings) << ::testing::PrintToString(read.warnings);
}

// BadLinesIgnored has eight lines: seven are refused with one warning each, and the linewidth at
// the end must still apply. LastPageWriterWins expects plain defaults, which holds only while
// Direct is the default page writer. In the last case "300dpi" is refused for its tail, while
// "1e-2" is read as 0.01.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        SettingsCase{"Empty", "", {}, 0},
        SettingsCase{"AllKeys",
                     "[convert]\nunits = inch\nscale = 2.5\nlinewidth = 0.5\npen = 4\n"
                     "flatness = 0.01\ndxfversion = R2000\ndxfcurves = Spline\nlayer = KONTUR\n"
                     "dpi = 600\npagewriter = Cairo\n",
                     With([](ConvertSettings& s) {
                       s.units = Units::Inch, s.scale = 2.5, s.lineWidth = 0.5, s.pen = 4;
                       s.flatness = 0.01, s.dxfVersion = DxfVersion::R2000;
                       s.dxfCurves = DxfCurves::Spline, s.layer = "KONTUR", s.dpi = 600;
                       s.pageWriter = PageWriter::Cairo;
                     }),
                     0},
        SettingsCase{"CommentsCaseAndCrLf", "; Plotter\r\n  PEN=2   # Stift 2\r\n\r\n",
                     With([](ConvertSettings& s) { s.pen = 2; }), 0},
        SettingsCase{"BadLinesIgnored",
                     "pen = 0\nscale = -1\nunits = yards\ncolour = red\nno equals sign\n"
                     "layer = two words\npagewriter = ghostscript\nlinewidth = 0.35\n",
                     With([](ConvertSettings& s) { s.lineWidth = 0.35; }), 7},
        SettingsCase{"LastPageWriterWins", "pagewriter = cairo\npagewriter = DIRECT\n", {}, 0},
        SettingsCase{"NumbersMustBeWhole", "dpi = 300dpi\nflatness = 1e-2\n",
                     With([](ConvertSettings& s) { s.flatness = 0.01; }), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, MissingFileMeansDefaults) {
  testing::TempDir dir;
  // Nothing has put a convert.inf into the directory. That is an ordinary state, so not even a
  // warning may come of it.
  SettingsRead read = ReadSettingsFile(dir / "convert.inf");
  EXPECT_EQ(read.settings, ConvertSettings{});
  EXPECT_TRUE(read.warnings.empty());
}

}  // namespace
}  // namespace pixtra::convert
