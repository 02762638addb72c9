// The neighbourhood operations against a plain per-pixel evaluation of
// their rules, the rules' own edge cases and the command with a scripted
// mouse.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "editor/neighbourhood.h"
#include "editor_rig.h"
#include "picture.h"

namespace pixtra::editor {
namespace {

using test::FromRows;
using test::Picture;
using test::ReadBack;
using test::Rig;
using test::Show;
using Type = NeighbourhoodType;

// The rules written out pixel by pixel, straight from their description.
bool RuleSaysBlack(Type t, const bool n[3][3]) {
  const bool centre = n[1][1];
  int black = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) black += n[r][c];
  const bool axes = n[0][1] && n[1][0] && n[1][2] && n[2][1];
  const bool diagonal = n[0][0] || n[0][2] || n[2][0] || n[2][2];
  auto onlySide = [&](int side) {  // 0 top, 1 bottom, 2 left, 3 right
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const bool onSide = (side == 0 && r == 0) || (side == 1 && r == 2) ||
                            (side == 2 && c == 0) || (side == 3 && c == 2);
        if (n[r][c] != (onSide || (r == 1 && c == 1))) return false;
      }
    return true;
  };
  switch (t) {
    case Type::Contour:
      return centre && !(axes && diagonal);
    case Type::Thicken:
      return centre || black > 0;
    case Type::Thin:
      return centre && black == 9;
    case Type::SimpleFilter:
      if (centre && (onlySide(0) || onlySide(1) || onlySide(2) || onlySide(3))) return false;
      if (centre && black == 1) return false;
      if (centre && black < 3) return false;
      if (!centre && black > 6) return true;
      return centre;
  }
  return centre;
}

Picture Reference(Type t, const Picture& in, const Region& r) {
  Picture out = in;
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) {
      bool n[3][3];
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          // The row above the region's first row counts as white.
          n[dy + 1][dx + 1] = (dy == -1 && y == r.y1) ? false : in.At(x + dx, y + dy);
      out.px[static_cast<size_t>(y) * in.w + x] = RuleSaysBlack(t, n);
    }
  return out;
}

Picture RunPass(Type t, const Picture& in, const Region& r) {
  Rig rig;
  rig.Boot(3);
  EXPECT_TRUE(rig.Image(in.w, in.h, [&](int x, int y) { return in.At(x, y); }));
  EXPECT_TRUE(NeighbourhoodPass(t, rig.pc.dos, rig.editor.Store(), r, {}));
  return ReadBack(rig);
}

Picture Random(int w, int h, unsigned seed, int percent) {
  std::mt19937 g(seed);
  Picture p{w, h, {}};
  for (int i = 0; i < w * h; ++i) p.px.push_back(static_cast<int>(g() % 100) < percent);
  return p;
}

TEST(Neighbourhood, EveryCodeDecidesAsTheRulesSay) {
  for (Type t : {Type::Contour, Type::Thicken, Type::Thin, Type::SimpleFilter})
    for (unsigned c = 0; c < 512; ++c) {
      bool n[3][3];
      for (int i = 0; i < 9; ++i) n[i / 3][i % 3] = (c >> (8 - i)) & 1;
      EXPECT_EQ(NeighbourhoodDecision(t, c), RuleSaysBlack(t, n))
          << "type " << static_cast<int>(t) << " code " << c;
    }
}

TEST(Neighbourhood, PassesMatchThePerPixelRules) {
  struct Case {
    int w, h, percent;
    Region r;
  };
  // Regions inside one byte, across bytes, at the image edges, with a first
  // row inside the image; widths not a multiple of 8; an image so wide that
  // the buffer holds only four rows, and one tall enough to be read in
  // several blocks.
  const Case cases[] = {
      {13, 9, 50, {0, 0, 12, 8}},
      {13, 9, 70, {2, 3, 5, 6}},
      {40, 30, 40, {7, 1, 17, 28}},
      {40, 30, 85, {0, 10, 39, 29}},
      {9, 1, 60, {0, 0, 8, 0}},
      {1, 1, 100, {0, 0, 0, 0}},
      {65528, 7, 50, {65500, 0, 65527, 6}},
      {300, 400, 55, {3, 2, 290, 399}},
  };
  unsigned seed = 1;
  for (const Case& c : cases)
    for (Type t : {Type::Contour, Type::Thicken, Type::Thin, Type::SimpleFilter}) {
      const Picture in = Random(c.w, c.h, seed++, c.percent);
      const Picture got = RunPass(t, in, c.r), want = Reference(t, in, c.r);
      EXPECT_TRUE(got == want) << "type " << static_cast<int>(t) << " " << c.w << "x" << c.h
                               << (c.w < 64 ? "\n" + Show(got) + "want\n" + Show(want) : "");
    }
}

TEST(Neighbourhood, EdgeCasesOfTheRules) {
  struct Case {
    Type t;
    std::vector<std::string> in, out;
    Region r;
  };
  const Case cases[] = {
      // Contour of a filled square: its border stays; a plus keeps its centre.
      {Type::Contour,
       {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
       {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."},
       {0, 0, 6, 6}},
      {Type::Contour,
       {".....", "..#..", ".###.", "..#..", "....."},
       {".....", "..#..", ".###.", "..#..", "....."},
       {0, 0, 4, 4}},
      // A one-pixel line goes under thin, and grows to three under thicken.
      {Type::Thin,
       {".......", ".#####.", "......."},
       {".......", ".......", "......."},
       {0, 0, 6, 2}},
      {Type::Thicken,
       {".......", "...#...", "...#...", "...#...", "......."},
       {"..###..", "..###..", "..###..", "..###..", "..###.."},
       {0, 0, 6, 4}},
      // The filter: a lone pixel, a bump on an edge, a hole.
      {Type::SimpleFilter, {".....", "..#..", "....."}, {".....", ".....", "....."}, {0, 0, 4, 2}},
      {Type::SimpleFilter,
       {"......", "...#..", "######", "######"},
       {"......", "......", "######", "######"},
       {0, 0, 5, 3}},
      {Type::SimpleFilter, {"####", "#.##", "####"}, {"####", "####", "####"}, {0, 0, 3, 2}},
      // A region below the first row: the row above is white for it, the row
      // below the region is not.
      {Type::Thicken,
       {"..#..", ".....", ".....", ".....", "..#.."},
       {"..#..", ".....", ".....", ".###.", "..#.."},
       {0, 1, 4, 3}},
      // Outside the image is white: thin takes the outer columns of a black area.
      {Type::Thin,
       {"##########", "##########", "##########"},
       {"..........", ".########.", ".........."},
       {0, 0, 9, 2}},
  };
  for (const Case& c : cases) {
    const Picture in = FromRows(c.in), want = FromRows(c.out);
    const Picture got = RunPass(c.t, in, c.r);
    EXPECT_EQ(Show(got), Show(want)) << "type " << static_cast<int>(c.t) << "\n" << Show(in);
  }
}

TEST(Neighbourhood, CommandFramesRegionsUntilCancelled) {
  Rig rig;
  rig.Boot(3);
  const Picture in = FromRows({"....................", "....#.........#.....",
                               "....................", "...................."});
  ASSERT_TRUE(rig.Image(in.w, in.h, [&](int x, int y) { return in.At(x, y); }));
  std::string message;
  // Two regions (each around one pixel), then a cancel.
  ASSERT_TRUE(rig.presenter.AddScript(
      "move 2 0\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 7 3\npolls 4\n"
      "press left\npolls 4\nrelease\npolls 4\n"
      "move 12 0\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 17 3\npolls 4\n"
      "press left\npolls 4\nrelease\npolls 4\npress right\npolls 4\nrelease\n",
      message))
      << message;
  rig.editor.Dispatch(10);
  EXPECT_EQ(Show(ReadBack(rig)), Show(FromRows({"...###.......###....", "...###.......###....",
                                                "...###.......###....", "...................."})));
  EXPECT_TRUE(rig.editor.Store().FullOutdated());
  // The window view shows the result.
  const auto& view = rig.editor.Store().WindowView();
  EXPECT_EQ(view[0], 0xE3);
}

TEST(Neighbourhood, EscapeStopsAfterTheRowInWork) {
  Rig rig;
  rig.Boot(3);
  ASSERT_TRUE(rig.Image(16, 10, [](int, int) { return true; }));
  int rows = 0;
  EXPECT_TRUE(NeighbourhoodPass(Type::Thin, rig.pc.dos, rig.editor.Store(), {0, 0, 15, 9},
                                [&] { return ++rows == 3; }));
  const Picture got = ReadBack(rig);
  EXPECT_FALSE(got.At(5, 0));  // rows 0..2 changed
  EXPECT_TRUE(got.At(5, 1));
  EXPECT_FALSE(got.At(0, 2));
  EXPECT_TRUE(got.At(0, 3));  // row 3 not reached
}

TEST(Neighbourhood, MissingWorkFileFails) {
  Rig rig;
  rig.Boot(3);
  ASSERT_TRUE(rig.Image(16, 4, [](int, int) { return true; }));
  std::filesystem::remove(rig.dir / "PXT$$$$1.PXT");
  EXPECT_FALSE(NeighbourhoodPass(Type::Thin, rig.pc.dos, rig.editor.Store(), {0, 0, 15, 3}, {}));
}

}  // namespace
}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

TEST(Neighbourhood, ContourAndFilterFromTheirMenus) {
  struct Case {
    int code;
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      {15,
       {"........", ".#####..", ".#####..", ".#####..", "........"},
       {"........", ".#####..", ".#...#..", ".#####..", "........"}},
      {14,
       {"........", "...#....", "........", "........", "........"},
       {"........", "........", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    test::Rig rig;
    rig.Boot(3);
    const test::Picture in = test::FromRows(c.in);
    ASSERT_TRUE(test::Load(rig, in));
    std::string message;
    // Answer 1 of the menu, the whole image framed, then a cancel.
    ASSERT_TRUE(rig.presenter.AddScript(
        "polls 4\nclick left\npolls 10\nmove 0 0\npolls 4\npress left\npolls 4\nrelease\n"
        "polls 4\nmove 7 4\npolls 4\npress left\npolls 4\nrelease\npolls 4\npress right\n"
        "polls 4\nrelease\n",
        message))
        << message;
    rig.editor.Dispatch(c.code);
    EXPECT_EQ(test::Show(test::ReadBack(rig)), test::Show(test::FromRows(c.out))) << c.code;
  }
}

}  // namespace
}  // namespace pixtra::editor
