// DXF files of the converter as ezdxf reads them: the entities the user
// expects (real ARC and CIRCLE entities, polylines for objects, SPLINE on
// request) at their true size, and a round trip D -> V -> D that keeps them.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

using namespace testing;

// ezdxf's listing of the model space (see dxf_entities.py), one line each.
std::vector<std::string> Entities(const std::filesystem::path& dxf, const TempDir& dir) {
  auto listing = dir / "entities.txt";
  std::string cmd =
      "/usr/bin/python3 " +
      Quote(std::filesystem::path(PIXTRA_SOURCE_DIR) / "companion/convert/tests/dxf_entities.py") +
      " " + Quote(dxf) + " > " + Quote(listing) + " 2>&1";
  EXPECT_EQ(RunCommand(cmd), 0) << ReadText(listing);
  std::vector<std::string> lines;
  std::istringstream in(ReadText(listing));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Convert(const std::string& code, const std::filesystem::path& from,
                    const std::filesystem::path& to, const std::string& settings,
                    const TempDir& dir) {
  std::string cmd = Quote(Program("convert")) + " " + code + " " + Quote(from) + " " + Quote(to);
  if (!settings.empty()) {
    std::ofstream(dir / "convert.inf") << settings;
    cmd += " -s:" + Quote(dir / "convert.inf");
  }
  int rc = RunCommand(cmd + " 2>" + Quote(dir / "err.txt"));
  return rc == 0 ? std::string() : "exit " + std::to_string(rc) + ": " + ReadText(dir / "err.txt");
}

struct DxfCase {
  const char* name;
  const char* settings;
  std::vector<std::string> expected;  // ezdxf's listing
};
void PrintTo(const DxfCase& c, std::ostream* os) { *os << c.name; }

class DxfByEzdxf : public ::testing::TestWithParam<DxfCase> {};

TEST_P(DxfByEzdxf, FindsEveryEntityAtItsSize) {
  TempDir dir;
  ASSERT_TRUE(WriteDrawing('V', SampleDrawing(), {}, dir / "in.vaf").ok());
  ASSERT_EQ(Convert("VD", dir / "in.vaf", dir / "out.dxf", GetParam().settings, dir), "");
  EXPECT_EQ(Entities(dir / "out.dxf", dir), GetParam().expected);
}

// The sample drawing at 100 dpi: pixel 80 is 20.32 mm, row 80 of 400 is 81.28 mm up.
INSTANTIATE_TEST_SUITE_P(
    Dialects, DxfByEzdxf,
    ::testing::Values(
        DxfCase{"R12Millimetres",
                "",
                {"POLYLINE 5", "LINE 20.3200 81.2802 76.2002 50.8001",
                 "LINE 20.3200 50.8001 76.2002 81.2802", "CIRCLE 106.6802 66.0401 15.2400",
                 "ARC 106.6802 66.0401 7.6200 30.000 150.000",
                 "ARC 38.1001 27.9401 12.7000 200.000 340.000", "POLYLINE 34",
                 "LINE 25.4001 17.7800 50.8001 17.7800",
                 "ARC 50.8001 25.4001 7.6200 270.000 90.000", "POLYLINE 15",
                 // R12 knows no line weights (-3: the default).
                 "units 4 layers PIXTRA:-3 on PIXTRA", "audit 0 0"}},
        DxfCase{
            "R2000InchSplines",
            "units = inch\ndxfversion = r2000\ndxfcurves = spline\n",
            {"LWPOLYLINE 5", "LINE 0.8000 3.2000 3.0000 2.0000", "LINE 0.8000 2.0000 3.0000 3.2000",
             "CIRCLE 4.2000 2.6000 0.6000", "ARC 4.2000 2.6000 0.3000 30.000 150.000",
             "ARC 1.5000 1.1000 0.5000 200.000 340.000", "SPLINE 4",
             "LINE 1.0000 0.7000 2.0000 0.7000", "ARC 2.0000 1.0000 0.3000 270.000 90.000",
             "SPLINE 4", "units 1 layers PIXTRA:25 on PIXTRA", "audit 0 0"}},
        // The layer's line weight is the standard weight nearest to linewidth.
        DxfCase{
            "R2000OwnLayerAndWeight",
            "dxfversion = r2000\nlayer = KONTUR\nlinewidth = 0.34\n",
            {"LWPOLYLINE 5", "LINE 20.3200 81.2802 76.2002 50.8001",
             "LINE 20.3200 50.8001 76.2002 81.2802", "CIRCLE 106.6802 66.0401 15.2400",
             "ARC 106.6802 66.0401 7.6200 30.000 150.000",
             "ARC 38.1001 27.9401 12.7000 200.000 340.000", "LWPOLYLINE 34",
             "LINE 25.4001 17.7800 50.8001 17.7800", "ARC 50.8001 25.4001 7.6200 270.000 90.000",
             "LWPOLYLINE 15", "units 4 layers KONTUR:35 on KONTUR", "audit 0 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything but the audit line, which depends on the dialect's tables.
std::vector<std::string> Drawn(std::vector<std::string> lines) {
  if (!lines.empty() && lines.back().rfind("audit", 0) == 0) lines.pop_back();
  return lines;
}

TEST(DxfRoundTrip, DxfToVafToDxfKeepsEveryLineAndArc) {
  for (const char* settings : {"", "dxfversion = r2000\ndxfcurves = spline\n"}) {
    TempDir dir;
    ASSERT_TRUE(WriteDrawing('V', SampleDrawing(), {}, dir / "in.vaf").ok());
    ASSERT_EQ(Convert("VD", dir / "in.vaf", dir / "first.dxf", settings, dir), "");
    ASSERT_EQ(Convert("DV", dir / "first.dxf", dir / "back.vaf", settings, dir), "");
    ASSERT_EQ(Convert("VD", dir / "back.vaf", dir / "second.dxf", settings, dir), "");
    EXPECT_EQ(Drawn(Entities(dir / "second.dxf", dir)), Drawn(Entities(dir / "first.dxf", dir)))
        << "settings: " << settings;
  }
}

// The dimension style of an R2000 file names its text style by that
// style's handle (dxflib would leave whatever its memory held there).
TEST(DxfTables, TheDimensionStyleRefersToTheTextStyleWritten) {
  TempDir dir;
  ConvertSettings settings;
  settings.dxfVersion = DxfVersion::R2000;
  ASSERT_TRUE(WriteDrawing('D', SampleDrawing(), settings, dir / "a.dxf").ok());
  // Each record: its group pairs after the 0 group that names it.
  std::vector<std::pair<std::string, std::multimap<int, std::string>>> records;
  std::istringstream in(ReadText(dir / "a.dxf"));
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    const int group = std::stoi(code);
    if (group == 0) {
      records.push_back({value, {}});
    } else if (!records.empty()) {
      records.back().second.emplace(group, value);
    }
  }
  auto field = [](const std::multimap<int, std::string>& r, int group) {
    auto it = r.find(group);
    return it == r.end() ? std::string("-") : it->second;
  };
  std::vector<std::string> textStyles, references;
  for (const auto& [type, r] : records) {
    if (type == "STYLE" && field(r, 2) != "-") textStyles.push_back(field(r, 5));
    if (type == "DIMSTYLE" && field(r, 2) != "-") references.push_back(field(r, 340));
  }
  ASSERT_EQ(textStyles.size(), 1u);
  EXPECT_EQ(references, std::vector<std::string>{textStyles[0]});
}

}  // namespace
}  // namespace pixtra::convert
