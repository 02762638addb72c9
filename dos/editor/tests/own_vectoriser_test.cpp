// The editor's own vectoriser: chains of small line pictures into
// polylines, the join pass, the shift to 0 and what is erased.
#include <gtest/gtest.h>

#include "editor/own_vectoriser.h"
#include "editor_rig.h"
#include "picture.h"

namespace pixtra::editor {
namespace {

using test::FromRows;
using test::Load;
using test::ReadBack;
using test::Rig;
using test::Show;
using Points = std::vector<std::pair<int16_t, int16_t>>;

struct VecRun {
  Rig rig;
  VectorState v;
  OwnVectoriser vec;
  std::vector<Polyline> lines;
  bool fileRead = false;
  VecRun(const std::vector<std::string>& rows, Region r = {0, 0, 10000, 10000})
      : rig(),
        vec(rig.pc, rig.editor.Driver(), rig.editor.Mouse(), rig.editor.Dialog(),
            rig.editor.Store(), v) {
    rig.Boot(3);
    vec.SetFiles("C:\\PXT$$$$3.PXT", "C:\\PXT$$$$4.PXT");
    EXPECT_TRUE(Load(rig, FromRows(rows)));
    std::string message;
    EXPECT_TRUE(rig.presenter.AddScript("polls 5000\nclick left\n", message));
    vec.Run(r);
    fileRead = ReadPolylineFile(rig.pc.dos, "C:\\PXT$$$$3.PXT", lines);
  }
};

TEST(OwnVectoriser, SinglePixelLeavesNoPolylines) {
  VecRun r({".....", "..#..", "....."});
  EXPECT_EQ(r.v.lineCount, 0);
  EXPECT_EQ(r.v.polylineCount, 0);
  EXPECT_FALSE(r.fileRead);  // the join pass did not run
  EXPECT_EQ(Show(ReadBack(r.rig)), Show(FromRows({".....", ".....", "....."})));
}

TEST(OwnVectoriser, ChainsOfSmallPictures) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int lines;
    std::vector<Points> points;
  };
  const Case cases[] = {
      {"line at the left border", {"##########", ".........."}, 1, {{{0, 0}, {9, 0}}}},
      {"upside-down V",
       {"...#...", "..#.#..", ".#...#.", "#.....#"},
       2,
       {{{0, 3}, {3, 0}, {6, 3}}}},
      {"L", {"#....", "#....", "#....", "#####"}, 2, {{{0, 0}, {0, 3}, {4, 3}}}},
      // A square is one closed chain from its top-left corner: right, down,
      // left, up and back onto the start, which is still black.
      {"closed square",
       {"#####", "#...#", "#...#", "#...#", "#####"},
       4,
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}},
  };
  for (const Case& c : cases) {
    VecRun r(c.rows);
    EXPECT_EQ(r.v.lineCount, c.lines) << c.name;
    ASSERT_TRUE(r.fileRead) << c.name;
    ASSERT_EQ(r.lines.size(), c.points.size()) << c.name;
    for (size_t i = 0; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].points, c.points[i]) << c.name;
    EXPECT_EQ(r.v.polylineCount, static_cast<int>(c.points.size())) << c.name;
    // Every followed pixel is erased.
    const auto after = ReadBack(r.rig);
    EXPECT_EQ(std::count(after.px.begin(), after.px.end(), true), 0) << c.name;
  }
}

TEST(OwnVectoriser, CrossAndShiftToZero) {
  // A cross away from the origin: the coordinates come out shifted so that
  // the smallest x and y are 0; every arm is followed.
  VecRun r({"..........", "......#...", "......#...", "....#####.", "......#...", "......#..."});
  ASSERT_TRUE(r.fileRead);
  int16_t minX = 100, minY = 100, maxX = 0, maxY = 0;
  size_t points = 0;
  for (const Polyline& p : r.lines)
    for (auto [x, y] : p.points) {
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
      ++points;
    }
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxX, 4);
  EXPECT_EQ(maxY, 4);
  EXPECT_EQ(r.v.extentX, 4);
  EXPECT_EQ(r.v.extentY, 4);
  EXPECT_GE(points, 4u);
  const auto after = ReadBack(r.rig);
  EXPECT_LE(std::count(after.px.begin(), after.px.end(), true), 1);
}

TEST(OwnVectoriser, AFailedWriteSaysSoAndKeepsNoCounts) {
  Rig rig;
  rig.Boot(3);
  VectorState v;
  OwnVectoriser vec(rig.pc, rig.editor.Driver(), rig.editor.Mouse(), rig.editor.Dialog(),
                    rig.editor.Store(), v);
  vec.SetFiles("C:\\PXT$$$$3.PXT", "C:\\PXT$$$$4.PXT");
  ASSERT_TRUE(Load(rig, FromRows({"#####", "....."})));
  // The scratch file cannot be made: a directory holds its name.
  std::filesystem::create_directory(rig.dir / "PXT$$$$4.PXT");
  std::string notice, message;
  ASSERT_TRUE(rig.presenter.AddScript("polls 50\n", message));
  rig.presenter.Call([&] { notice = rig.TextAt(24, 18, 32); });
  ASSERT_TRUE(rig.presenter.AddScript("click left\n", message));
  vec.Run({0, 0, 4, 1});
  EXPECT_EQ(notice, "Ein/Ausgabe-Fehler , Platte voll");
  EXPECT_EQ(v.lineCount, 0);
  EXPECT_EQ(v.polylineCount, 0);
}

TEST(OwnVectoriser, ALongChainIsWrittenInPieces) {
  // A zigzag over two rows turns at every pixel: 9000 points do not fit one
  // 35000-byte chain buffer, so the chain goes on in a second record that
  // starts where the first one ends.
  std::vector<std::string> rows(2, std::string(9000, '.'));
  for (int x = 0; x < 9000; ++x) rows[static_cast<size_t>(x % 2)][static_cast<size_t>(x)] = '#';
  VecRun r(rows, {0, 0, 8999, 1});
  ASSERT_TRUE(r.fileRead);
  EXPECT_EQ(r.v.lineCount, 8999);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.v.polylineCount, 2);
  EXPECT_LE(16 + 4 * r.lines[0].points.size(), 34964u);
  EXPECT_EQ(r.lines[0].points.back(), r.lines[1].points.front());
  EXPECT_EQ(r.lines[0].points.size() + r.lines[1].points.size(), 9001u);
  EXPECT_EQ(r.lines[1].points.back(), (std::pair<int16_t, int16_t>{8999, 1}));
}

TEST(OwnVectoriser, PixelsOutsideTheRegionStay) {
  VecRun r({"##########", ".........."}, {2, 0, 6, 1});
  ASSERT_TRUE(r.fileRead);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].points, (Points{{0, 0}, {4, 0}}));
  EXPECT_EQ(Show(ReadBack(r.rig)), Show(FromRows({"##.....###", ".........."})));
}

}  // namespace
}  // namespace pixtra::editor
