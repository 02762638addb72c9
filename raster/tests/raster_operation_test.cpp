// The engine against a plain per-pixel evaluation of the operations' rules,
// written here from the rules themselves (not from the tables), plus the
// drawings whose result is known by heart.

#include "raster/raster_operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

#include "op_test_image.h"
#include "raster/raster_wait.h"

namespace pixtra::raster {
namespace {

using optest::ByteStride;
using optest::EvenStride;
using optest::FromAscii;
using optest::InkImage;
using optest::Pack;
using optest::Unpack;

// The reference: each rule evaluated on the pixel and its eight neighbours.

// The eight neighbours, clockwise from north: N NE E SE S SW W NW.
struct Ring {
  // Indexed by the enum N to NW below; true is black. Ring, enum and RingAt must keep the same
  // clockwise order, because WhiteToBlack walks the array as a circle.
  std::array<bool, 8> v{};
  bool n() const { return v[0]; }
  bool ne() const { return v[1]; }
  bool e() const { return v[2]; }
  bool se() const { return v[3]; }
  bool s() const { return v[4]; }
  bool sw() const { return v[5]; }
  bool w() const { return v[6]; }
  bool nw() const { return v[7]; }
  int Black() const {
    int b = 0;
    for (bool x : v) b += x;
    return b;
  }
  // An exact match: the listed neighbours are black and the remaining ones white. Only({N, S})
  // fails as soon as NE is black too.
  bool Only(std::initializer_list<int> which) const {
    std::array<bool, 8> want{};
    for (int i : which) want[i] = true;
    return want == v;
  }
};

enum { N, NE, E, SE, S, SW, W, NW };

// Rows count downwards, so north is y - 1. For a pixel on the edge this asks for coordinates of -1
// or equal to the width or height, which At has to accept.
Ring RingAt(const InkImage& g, int x, int y) {
  Ring r;
  r.v = {g.At(x, y - 1), g.At(x + 1, y - 1), g.At(x + 1, y), g.At(x + 1, y + 1),
         g.At(x, y + 1), g.At(x - 1, y + 1), g.At(x - 1, y), g.At(x - 1, y - 1)};
  return r;
}

// The flag deleted is set by the two thinning rules alone and drives the repetition in
// ReferenceOperation; the other rules leave it false even where they turn a pixel white.
struct Outcome {
  bool black;
  bool deleted = false;
};

// True for exactly two black neighbours facing each other, that is, a white pixel here would be a
// one-pixel gap in a straight or diagonal line.
bool Opposite(const Ring& r) {
  return r.Only({N, S}) || r.Only({W, E}) || r.Only({NW, SE}) || r.Only({NE, SW});
}

// A black pixel goes only when it stands alone. A white one is filled as a pinhole or a line gap:
// in the row **-** the middle pixel sees just W and E and turns black.
Outcome Filter1(bool p, const Ring& r) {
  if (p) return {r.Black() != 0};
  return {r.Black() == 8 || Opposite(r)};
}

Outcome Filter2(bool p, const Ring& r) {
  const int b = r.Black();
  if (p) {
    // Black neighbours on just one full side mean that the pixel is a bump on a straight edge, so
    // it is removed like a pixel with fewer than two black neighbours.
    const bool side =
        r.Only({NW, N, NE}) || r.Only({NE, E, SE}) || r.Only({SE, S, SW}) || r.Only({SW, W, NW});
    return {!(b < 2 || side)};
  }
  // Two facing neighbours plus both corners on one side, such as N, S, NE and SE: the pixel is a
  // gap in a line that has ink diagonally beside it.
  const bool four = r.Only({N, S, NE, SE}) || r.Only({N, S, NW, SW}) || r.Only({W, E, NW, NE}) ||
                    r.Only({W, E, SW, SE});
  // With six black neighbours there are exactly two white ones, and they must face each other: W
  // and E white means that the full rows above and below enclose the pixel.
  const bool six = b == 6 && ((!r.w() && !r.e()) || (!r.n() && !r.s()));
  return {b >= 7 || Opposite(r) || four || six};
}

// Erosion and dilation both work on the 3 x 3 window: a 3 x 3 square erodes to its centre, and a
// single pixel dilates to a 3 x 3 square.
Outcome Erode(bool p, const Ring& r) { return {p && r.Black() == 8}; }
Outcome Dilate(bool p, const Ring& r) { return {p || r.Black() > 0}; }

Outcome Contour(bool p, const Ring& r) {
  if (!p) return {false};
  // Seven black neighbours including N, E, S and W leave only a corner white. Such a pixel counts
  // as inside, which keeps the contour from thickening at inward corners.
  const bool inner = r.Black() == 8 || (r.Black() == 7 && r.n() && r.e() && r.s() && r.w());
  return {!inner};
}

// Removes ink that is one pixel thick. The first two rules catch a pixel with ink on two opposite
// sides and none across; the other eight catch line ends, one for each direction of the single
// attached neighbour. A lone pixel matches none of the ten and stays.
Outcome Thickness(bool p, const Ring& r) {
  if (!p) return {false};
  const bool rules[10] = {
      (r.nw() || r.w() || r.sw()) && !r.n() && !r.s() && (r.ne() || r.e() || r.se()),
      (r.nw() || r.n() || r.ne()) && !r.e() && !r.w() && (r.sw() || r.s() || r.se()),
      r.e() && !r.ne() && !r.se() && !r.n() && !r.s(),
      r.ne() && !r.n() && !r.e(),
      r.n() && !r.nw() && !r.ne() && !r.w() && !r.e(),
      r.nw() && !r.w() && !r.n(),
      r.w() && !r.sw() && !r.nw() && !r.n() && !r.s(),
      r.sw() && !r.s() && !r.w(),
      r.s() && !r.se() && !r.sw() && !r.w() && !r.e(),
      r.se() && !r.e() && !r.s(),
  };
  for (bool rule : rules) {
    if (rule) return {false};
  }
  return {true};
}

// Counts the steps from white to black on one clockwise round, with the modulo closing the circle
// from NW to N. One step means the black neighbours form a single run, so removing the pixel does
// not part them; N, NE and S black give 2. A ring of one colour gives 0.
int WhiteToBlack(const Ring& r) {
  int a = 0;
  for (int i = 0; i < 8; ++i) a += !r.v[i] && r.v[(i + 1) % 8];
  return a;
}

Outcome ThinZ(bool p, const Ring& r, bool second) {
  if (!p) return {false};
  const int b = r.Black();
  // The lower bound of 3 keeps line ends and the middle of thin lines, the upper bound of 6 keeps
  // pixels that are still nearly surrounded.
  bool del = b >= 3 && b <= 6 && WhiteToBlack(r) == 1;
  // The two steps eat from opposite sides. Multiplied out, the first needs E or S white, or both N
  // and W; the second needs N or W white, or both E and S. Done in a single parallel step, a
  // stroke two pixels thick could lose both its sides at once.
  if (!second) {
    del = del && !(r.n() && r.e() && r.s()) && !(r.e() && r.s() && r.w());
  } else {
    del = del && !(r.n() && r.e() && r.w()) && !(r.n() && r.s() && r.w());
  }
  return {!del, del};
}

Outcome ThinG(bool p, const Ring& r, bool second) {
  if (!p) return {false};
  auto any = [&](int i, int j) { return int(r.v[i] || r.v[j]); };
  // Counts the white direct neighbours that are followed clockwise by black in one of the next two
  // places. A value of 1 means the ink around the pixel hangs together without it.
  const int c = (!r.n() && any(NE, E)) + (!r.e() && any(SE, S)) + (!r.s() && any(SW, W)) +
                (!r.w() && any(NW, N));
  // Two ways of pairing up the ring, shifted by one place; the smaller count of pairs with ink
  // must be 2 or 3, which spares line ends and pixels deep inside.
  const int n1 = any(NW, N) + any(NE, E) + any(SE, S) + any(SW, W);
  const int n2 = any(N, NE) + any(E, SE) + any(S, SW) + any(W, NW);
  const int m = n1 < n2 ? n1 : n2;
  // A T junction of thin lines. With only N, E and S black, c is 1, m is 3 and W is white, so the
  // second step would delete the pixel and tear the junction apart.
  const bool stem = !r.nw() && !r.ne() && !r.se() && !r.sw() && r.n() + r.e() + r.s() + r.w() == 3;
  // The condition of the second step is that of the first turned by 180 degrees.
  const bool side = second ? ((!r.s() && !r.sw() && r.nw()) || !r.w())
                           : ((!r.n() && !r.ne() && r.se()) || !r.e());
  const bool del = !stem && side && c == 1 && m >= 2 && m <= 3;
  return {!del, del};
}

using Rule = Outcome (*)(bool, const Ring&);

// One parallel pass: every pixel from the values before the pass.
bool ReferencePass(InkImage& g, const std::function<Outcome(bool, const Ring&)>& rule) {
  // Results go into a copy while the neighbours are read from g; written in place, a pixel would
  // see neighbours that this pass had already changed. The return value reports thinning
  // deletions, not changes in general.
  InkImage out = g;
  bool changed = false;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const Outcome o = rule(g.At(x, y), RingAt(g, x, y));
      out.Set(x, y, o.black);
      changed |= o.deleted;
    }
  }
  g = out;
  return changed;
}

// Applies operation `op` by the rules; returns the number of passes.
int ReferenceOperation(int op, InkImage& g) {
  int passes = 0;
  auto pass = [&](const std::function<Outcome(bool, const Ring&)>& rule) {
    ++passes;
    return ReferencePass(g, rule);
  };
  // An unknown operation makes no pass and returns 0, as the known case with operation 10 expects
  // of the engine.
  switch (op) {
    case 1:
      pass(Filter1);
      break;
    case 2:
      pass(Filter2);
      break;
    case 3:
      // Erosion first removes ink without a 3 x 3 core, and dilation then restores the rest to
      // size. Operation 4 reverses the order and closes narrow gaps instead.
      pass(Erode);
      pass(Dilate);
      break;
    case 4:
      pass(Dilate);
      pass(Erode);
      break;
    case 5:
      pass(Dilate);
      break;
    case 6:
      pass(Erode);
      break;
    case 7:
      pass(Contour);
      break;
    case 9:
      pass(Thickness);
      break;
    case 8: {
      bool changed = true;
      // A cycle is two passes, and the loop ends after one that deletes nothing. That last cycle
      // counts too: a line that is already thin takes 2 passes here and 2 closing ones, 4
      // together.
      while (changed) {
        changed = pass([](bool p, const Ring& r) { return ThinZ(p, r, false); });
        // The call must stand left of the ||. The other way round, a deletion in the first step
        // would short-circuit the second step away.
        changed = pass([](bool p, const Ring& r) { return ThinZ(p, r, true); }) || changed;
      }
      pass([](bool p, const Ring& r) { return ThinG(p, r, false); });
      pass([](bool p, const Ring& r) { return ThinG(p, r, true); });
      break;
    }
    default:
      break;
  }
  return passes;
}

// The engine on a packed copy of an ink image.

struct EngineRun {
  InkImage image;
  int passes = 0;
  bool ok = false;
};

// A set bit is white in the packed rows, so the default padding of 0xFF is white and 0x00 is
// black. The result is unpacked from the same rows that went in, whether or not the engine worked
// in place.
EngineRun RunEngine(int op, const InkImage& in, std::size_t stride, RowLoop loop = RowLoop::kFast,
                    uint8_t padding = 0xFF, bool inPlace = false) {
  auto packed = Pack(in, stride, padding);
  RasterState state;
  RasterOpOptions options;
  options.loop = loop;
  options.inPlace = inPlace;
  EngineRun run;
  run.ok = RunRasterOperation(op, packed.rows, state, options);
  run.image = Unpack(packed.rows);
  run.passes = state.rasterOp.passCounter;
  return run;
}

TEST(RasterOperationTest, RandomDrawingsMatchTheRules) {
  // The fixed seed makes a failing drawing come up again in the next run.
  std::mt19937 rng(20261222);
  // Widths of 7, 9, 31, 65 and 129 lie just beside byte and word limits, and single rows and
  // columns have neighbours missing on two opposite sides.
  const int sizes[][2] = {{1, 1},   {1, 9},    {7, 1},    {9, 3},    {13, 17}, {31, 5},
                          {67, 45}, {129, 33}, {203, 71}, {65, 129}, {601, 37}};
  for (int op = 1; op <= 9; ++op) {
    for (const auto& size : sizes) {
      for (double noise : {0.0, 0.05, 0.4}) {
        const InkImage in = optest::RandomDrawing(size[0], size[1], rng, noise);
        InkImage expected = in;
        const int expectedPasses = ReferenceOperation(op, expected);
        // Each drawing goes through eight runs: two strides, two loops, copy and in place. The
        // larger stride shows whether rows are addressed by the stride and not by the width.
        for (std::size_t stride : {ByteStride(in.width), EvenStride(in.width) + 2}) {
          for (RowLoop loop : {RowLoop::kFast, RowLoop::kPerPixel}) {
            for (bool inPlace : {false, true}) {
              // Black padding must not leak into the result.
              const EngineRun run = RunEngine(op, in, stride, loop, 0x00, inPlace);
              ASSERT_TRUE(run.ok);
              ASSERT_EQ(run.image, expected)
                  << "op " << op << " noise " << noise << " stride " << stride << " loop "
                  << int(loop) << " in place " << inPlace << "\ninput:\n"
                  << in;
              ASSERT_EQ(run.passes, expectedPasses) << "op " << op;
            }
          }
        }
      }
    }
  }
}

TEST(RasterOperationTest, ThickShapesNeedSeveralThinningCycles) {
  std::mt19937 rng(7);
  InkImage in(151, 97);
  for (int y = 10; y < 80; ++y) {
    // An ellipse about 120 pixels wide and 60 high around (70, 45), which lies wholly inside the
    // loops' range.
    for (int x = 5; x < 140; ++x) in.Set(x, y, (x - 70) * (x - 70) / 4 + (y - 45) * (y - 45) < 900);
  }
  in.Set(70, 45, false);  // a hole keeps a ring
  InkImage expected = in;
  const int passes = ReferenceOperation(8, expected);
  // Guards the test itself: a shape that thinned in a few passes would not exercise the repeated
  // cycles.
  EXPECT_GT(passes, 20);
  const EngineRun run = RunEngine(8, in, EvenStride(in.width));
  EXPECT_EQ(run.image, expected);
  EXPECT_EQ(run.passes, passes);
}

// The word form of the thinning tables, for all 512 windows at
// once: window code c sits in bit c % 64 of word c / 64.
TEST(RasterOperationTest, ThinningWordRulesAgreeWithTheirTables) {
  for (ThinningStep step :
       {ThinningStep::kZ1, ThinningStep::kZ2, ThinningStep::kG1, ThinningStep::kG2}) {
    const WordRule rule = ThinningWordRule(step);
    ASSERT_NE(rule, nullptr);
    const NeighbourhoodTable table = BuildThinningTable(step);
    // 8 words of 64 bits cover the 512 codes; word 2, bit 5 is code 133. One call of the rule
    // decides 64 unrelated windows.
    for (unsigned word = 0; word < 8; ++word) {
      uint64_t in[9] = {};  // black as 1 bits, in the order of the code's bits NW .. SE
      const unsigned order[9] = {kBitNW, kBitN, kBitNE, kBitW, kBitP, kBitE, kBitSW, kBitS, kBitSE};
      for (unsigned bit = 0; bit < 64; ++bit) {
        const unsigned code = word * 64 + bit;
        for (int i = 0; i < 9; ++i) {
          // A clear bit in the code means black, whereas the rule wants black as 1, hence the
          // inversion.
          if (((code >> order[i]) & 1u) == 0) in[i] |= uint64_t{1} << bit;
        }
      }
      const uint64_t deleted = rule(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8]);
      for (unsigned bit = 0; bit < 64; ++bit) {
        const unsigned code = word * 64 + bit;
        // Only kDeleted may set a result bit; any other table entry, such as that of a pixel which
        // stays, must give 0.
        EXPECT_EQ((deleted >> bit) & 1u, table[code] == kDeleted ? 1u : 0u)
            << "step " << int(step) << " " << DecodeNeighbourhood(code);
      }
    }
  }
}

// Thick shapes across word and row ends take many cycles whose passes only
// visit what the last ones changed; the per-pixel loop visits everything.
TEST(RasterOperationTest, SparseThinningPassesMatchThePerPixelLoop) {
  std::mt19937 rng(2112);
  // Widths of 130 and 257 run just past two and four 64-bit words, and 64 fills one exactly.
  for (const auto& size :
       {std::array<int, 2>{130, 140}, std::array<int, 2>{257, 61}, std::array<int, 2>{64, 200}}) {
    InkImage in(size[0], size[1]);
    for (int blob = 0; blob < 12; ++blob) {
      const int cx = int(rng() % unsigned(size[0])), cy = int(rng() % unsigned(size[1]));
      const int r = 5 + int(rng() % 30);
      for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) {
          // Every third blob is a square, the others are discs. Centres may lie near the edge, so
          // the parts outside are clipped.
          if (x >= 0 && y >= 0 && x < size[0] && y < size[1] &&
              (blob % 3 == 0 || (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)) {
            in.Set(x, y, true);
          }
        }
      }
    }
    // White dots punch holes into the blobs, so that the thinning also works outwards from inside
    // the ink.
    for (int dot = 0; dot < 40; ++dot) {
      in.Set(int(rng() % unsigned(size[0])), int(rng() % unsigned(size[1])), false);
    }
    const EngineRun fast = RunEngine(8, in, EvenStride(in.width) + 8);
    // The reference is the engine's own per-pixel loop, which RandomDrawingsMatchTheRules ties to
    // the written rules.
    const EngineRun reference = RunEngine(8, in, ByteStride(in.width), RowLoop::kPerPixel);
    EXPECT_GT(reference.passes, 20);
    EXPECT_EQ(fast.image, reference.image) << "input:\n" << in;
    EXPECT_EQ(fast.passes, reference.passes);
  }
}

// Sparse passes keep one bit per tile in 64-bit words per row of tiles and
// per 64 rows of tiles: blobs around pixel 512 and around row 512 reach across
// those words.
TEST(RasterOperationTest, SparseThinningAcrossTheBitSetWords) {
  std::mt19937 rng(64);
  for (int image = 0; image < 24; ++image) {
    const bool across = image % 2 == 0;  // else down
    InkImage in(across ? 560 : 40, across ? 40 : 560);
    // With a spread of 40 the long coordinate falls between 492 and 531. Tiles are 8 pixels wide,
    // so pixel 512 opens tile 64, the first bit of the second word.
    const auto place = [&](int spread) {
      const int along = 512 - spread / 2 + int(rng() % unsigned(spread)), side = int(rng() % 40u);
      return across ? std::array<int, 2>{along, side} : std::array<int, 2>{side, along};
    };
    for (int blob = 0; blob < 5; ++blob) {
      const auto [cx, cy] = place(40);
      // A radius of at most 16 keeps the blobs between 476 and 547 along the image, inside its
      // length of 560; only the short side needs clipping.
      const int r = 3 + int(rng() % 14u);
      for (int y = std::max(cy - r, 0); y <= std::min(cy + r, in.height - 1); ++y) {
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, in.width - 1); ++x) {
          if (blob % 2 == 0 || (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
            in.Set(x, y, true);
        }
      }
    }
    for (int dot = 0; dot < 20; ++dot) {
      const auto [x, y] = place(40);
      in.Set(x, y, false);
    }
    const EngineRun fast = RunEngine(8, in, EvenStride(in.width));
    const EngineRun reference = RunEngine(8, in, ByteStride(in.width), RowLoop::kPerPixel);
    ASSERT_EQ(fast.image, reference.image) << "image " << image << "\ninput:\n" << in;
  }
}

// Drawings (found by searching random ones) where, in the two passes before
// a later one, a pixel's tile and the pixels around the tile changed only in
// one pixel diagonally beside the tile's corner, and that pixel's change
// decides. At every position within the 8 x 8 tiles each drawing comes once
// where the two lie in diagonal tiles.
TEST(RasterOperationTest, SparseThinningSeesChangesAcrossTileCorners) {
  const char* const drawings[] = {
      "*****-**********\n"
      "******-**-******\n"
      "****************\n"
      "****************\n"
      "-*-*************\n"
      "**********-*****\n"
      "****************\n"
      "****************\n"
      "****************\n"
      "****************\n"
      "********-*******\n"
      "---***********-*\n"
      "---***********--\n"
      "---****-******--\n"
      "---******-****--\n"
      "---***********--\n",
      "-*-**********\n"
      "-**-*********\n"
      "-***********-\n"
      "-************\n"
      "-************\n"
      "-*******-**-*\n"
      "-*-**********\n"
      "-************\n"
      "--***********\n"
      "-****-*******\n"
      "-************\n"
      "-***-********\n"
      "-************\n",
  };
  for (const char* art : drawings) {
    const InkImage drawing = FromAscii(art);
    for (int dy = 0; dy < 8; ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        // The drawing starts at 4 to 11 in both directions, which gives all 64 positions within a
        // tile and still leaves at least 5 white pixels on each side.
        InkImage in(drawing.width + 16, drawing.height + 16);
        for (int y = 0; y < drawing.height; ++y) {
          for (int x = 0; x < drawing.width; ++x) in.Set(x + 4 + dx, y + 4 + dy, drawing.At(x, y));
        }
        const EngineRun fast = RunEngine(8, in, EvenStride(in.width));
        const EngineRun reference = RunEngine(8, in, ByteStride(in.width), RowLoop::kPerPixel);
        ASSERT_EQ(fast.image, reference.image) << "at " << dx << "," << dy << "\n" << drawing;
        ASSERT_EQ(fast.passes, reference.passes) << "at " << dx << "," << dy << "\n" << drawing;
      }
    }
  }
}

// The name also becomes the test's name, so it must be unique and made of letters, digits or
// underscores. A negative number of passes leaves the count unchecked.
struct KnownCase {
  const char* name;
  int op;
  const char* input;
  const char* expected;
  int passes;
};

// Lets a failure show the case by its name; otherwise gtest would print the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const KnownCase& c) { return out << c.name; }

class KnownResultTest : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownResultTest, GivesTheKnownImage) {
  const KnownCase& c = GetParam();
  const InkImage in = FromAscii(c.input);
  const EngineRun run = RunEngine(c.op, in, EvenStride(in.width));
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.image, FromAscii(c.expected));
  if (c.passes >= 0) {
    EXPECT_EQ(run.passes, c.passes);
  }
}

// The expected images follow from the rules above. Operation 10 is unknown and still has to report
// success, because the test asserts ok for each case.
INSTANTIATE_TEST_SUITE_P(
    Drawings, KnownResultTest,
    ::testing::Values(
        KnownCase{"DilateInTheCorner", 5, "*---\n----\n----\n", "**--\n**--\n----\n", 1},
        KnownCase{"DilateSinglePixel", 5, "-----\n-----\n--*--\n-----\n-----\n",
                  "-----\n-***-\n-***-\n-***-\n-----\n", 1},
        KnownCase{"ErodeSquareLeavesCentre", 6, "-----\n-***-\n-***-\n-***-\n-----\n",
                  "-----\n-----\n--*--\n-----\n-----\n", 1},
        KnownCase{"ErodeDilateRemovesDot", 3, "------\n-***--\n-***-*\n-***--\n------\n",
                  "------\n-***--\n-***--\n-***--\n------\n", 2},
        KnownCase{"DilateErodeFillsGap", 4, "-------\n-**-**-\n-**-**-\n-------\n",
                  "-------\n-*****-\n-*****-\n-------\n", 2},
        KnownCase{"Filter1RemovesIsolatedPoint", 1, "---\n-*-\n---\n", "---\n---\n---\n", 1},
        KnownCase{"Filter1FillsPinhole", 1, "***\n*-*\n***\n", "***\n***\n***\n", 1},
        KnownCase{"Filter1ClosesLineGap", 1, "-----\n**-**\n-----\n", "-----\n*****\n-----\n", 1},
        KnownCase{"ContourOfSquare", 7,
                  "-------\n-*****-\n-*****-\n-*****-\n-*****-\n-*****-\n-------\n",
                  "-------\n-*****-\n-*---*-\n-*---*-\n-*---*-\n-*****-\n-------\n", 1},
        KnownCase{"ThicknessHorizontalLine", 9, "------\n-****-\n------\n",
                  "------\n------\n------\n", 1},
        KnownCase{"ThicknessVerticalLine", 9, "---\n-*-\n-*-\n-*-\n---\n",
                  "---\n---\n---\n---\n---\n", 1},
        KnownCase{"ThicknessDiagonalLine", 9, "*---\n-*--\n--*-\n---*\n",
                  "----\n----\n----\n----\n", 1},
        KnownCase{"ThicknessKeepsBar", 9, "-----\n-***-\n-***-\n-***-\n-***-\n-----\n",
                  "-----\n-***-\n-***-\n-***-\n-***-\n-----\n", 1},
        KnownCase{"ThicknessKeepsLonePixel", 9, "---\n-*-\n---\n", "---\n-*-\n---\n", 1},
        KnownCase{"ThinningOfThinLineTakesFourPasses", 8, "-------\n-*****-\n-------\n",
                  "-------\n-*****-\n-------\n", 4},
        KnownCase{"OneRowImage", 5, "--*--\n", "-***-\n", 1},
        KnownCase{"UnknownOperationChangesNothing", 10, "-*-\n**-\n", "-*-\n**-\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RasterOperationTest, ThinningRectangleGivesSixteenPixelLine) {
  InkImage in(24, 9);
  for (int y = 2; y < 7; ++y) {
    for (int x = 2; x < 22; ++x) in.Set(x, y, true);
  }
  const EngineRun run = RunEngine(8, in, EvenStride(in.width));
  // The rectangle is 20 x 5 pixels. Its ends are eaten along with its long sides, so the line
  // comes out 4 pixels shorter than the rectangle.
  EXPECT_EQ(run.image.Count(), 16) << run.image;
  int rowsWithInk = 0;
  for (int y = 0; y < run.image.height; ++y) {
    bool any = false;
    for (int x = 0; x < run.image.width; ++x) any |= run.image.At(x, y);
    rowsWithInk += any;
  }
  EXPECT_EQ(rowsWithInk, 1) << run.image;
}

// Pixels reachable from the first ink pixel through 8-neighbours.
int ConnectedInk(const InkImage& g) {
  std::vector<std::pair<int, int>> todo;
  InkImage seen(g.width, g.height);
  // Stops at the first ink pixel in row order. Without ink the list stays empty and the result is
  // 0.
  for (int i = 0; i < g.width * g.height && todo.empty(); ++i) {
    if (g.ink[i]) todo.push_back({i % g.width, i / g.width});
  }
  int count = 0;
  while (!todo.empty()) {
    // The pair is copied, as pop_back would leave a reference dangling.
    auto [x, y] = todo.back();
    todo.pop_back();
    // Neighbours are pushed without a range check, so the walk relies on At giving white outside
    // the image. A pixel can be pushed several times, and the seen image keeps it from being
    // counted twice.
    if (!g.At(x, y) || seen.At(x, y)) continue;
    seen.Set(x, y, true);
    ++count;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) todo.push_back({x + dx, y + dy});
    }
  }
  return count;
}

TEST(RasterOperationTest, ThinningLShapeStaysConnectedAndThin) {
  InkImage in(20, 24);
  for (int y = 2; y < 21; ++y) {
    for (int x = 2; x < 5; ++x) in.Set(x, y, true);
  }
  for (int y = 18; y < 21; ++y) {
    for (int x = 2; x < 17; ++x) in.Set(x, y, true);
  }
  const EngineRun run = RunEngine(8, in, EvenStride(in.width));
  const InkImage& out = run.image;
  // Connectedness and thinness alone would also hold for a tiny remnant, so a minimum length makes
  // sure that the arms of the L survive.
  EXPECT_GT(out.Count(), 20);
  EXPECT_EQ(ConnectedInk(out), out.Count()) << out;
  for (int y = 0; y + 1 < out.height; ++y) {  // no 2 x 2 block of ink is left
    for (int x = 0; x + 1 < out.width; ++x) {
      EXPECT_FALSE(out.At(x, y) && out.At(x + 1, y) && out.At(x, y + 1) && out.At(x + 1, y + 1))
          << out;
    }
  }
}

TEST(RasterOperationTest, PaddingBitsComeOutWhite) {
  InkImage in(17, 3);
  // The line runs up to the last pixel, directly beside the black padding that Pack puts in.
  for (int x = 0; x < 17; ++x) in.Set(x, 1, true);
  for (int op = 1; op <= 9; ++op) {
    auto packed = Pack(in, EvenStride(17), 0x00);
    RasterState state;
    ASSERT_TRUE(RunRasterOperation(op, packed.rows, state));
    for (std::size_t y = 0; y < 3; ++y) {
      // 17 pixels use two bytes and the top bit of the third. The other seven bits and the fourth
      // byte are padding, which has to turn from black to white under each operation.
      EXPECT_EQ(packed.rows.Row(y)[2] & 0x7F, 0x7F) << "op " << op << " row " << y;
      EXPECT_EQ(packed.rows.Row(y)[3], 0xFF) << "op " << op << " row " << y;
    }
  }
}

// Records what the engine shows; presses Abbrechen at a chosen pass and row.
class FakeWait : public RasterFrontEnd {
 public:
  // Registers itself with the state by plain pointer, so it must stay alive as long as the state
  // is used for a run.
  explicit FakeWait(RasterState& state) : state_(state) { state.frontEnd = this; }
  // Passes count from 1, so the initial 0 asks for no cancel.
  int cancelPass = 0;
  std::size_t cancelRow = 0;
  int opened = 0, closed = 0, pumps = 0;
  std::vector<std::string> messages;

  void OpenRasterWait(RasterOpState& run) override {
    ++opened;
    EXPECT_EQ(&run, &state_.rasterOp);
  }
  void PumpPendingMessages() override {
    ++pumps;
    // Only raises the flag, in the middle of a run. What the engine does with the row in hand is
    // left to it and is what the cancel tests measure.
    if (state_.rasterOp.passCounter == cancelPass && state_.rasterOp.currentRow == cancelRow) {
      state_.rasterCancelRequested = true;
    }
  }
  void CloseRasterWait() override { ++closed; }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back(caption + ": " + text);
  }

 private:
  RasterState& state_;
};

// The current image from ink pixels.
RasterImage ImageOf(const InkImage& in) {
  RasterImage image;
  CreateBlankImage(image, in.width, in.height);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) image.SetPixel(x, y, in.At(x, y));
  }
  return image;
}

// Reads the image's own bitmap through its stride, without packing a copy first.
InkImage InkOf(RasterImage& image) {
  return Unpack(RasterRows{image.bitmap.data(), static_cast<std::size_t>(image.Width()),
                           static_cast<std::size_t>(image.Height()), image.bytesPerRow});
}

TEST(RasterOperationTest, CancelInSecondPassKeepsRowsDone) {
  std::mt19937 rng(3);
  const InkImage in = optest::RandomDrawing(40, 30, rng, 0.1);
  const std::size_t cancelRow = 11;

  InkImage eroded = in;
  ReferencePass(eroded, Erode);
  InkImage dilated = eroded;
  ReferencePass(dilated, Dilate);
  InkImage expected = eroded;
  // The row where the cancel comes is still finished, hence <=: rows 0 to 11 are dilated, the rest
  // keep the result of the erosion.
  for (int y = 0; y <= int(cancelRow); ++y) {
    for (int x = 0; x < in.width; ++x) expected.Set(x, y, dilated.At(x, y));
  }

  RasterImage image = ImageOf(in);
  RasterState state;
  state.rasterCancelRequested = true;  // cleared by the entry
  FakeWait wait(state);
  wait.cancelPass = 2;
  wait.cancelRow = cancelRow;
  // A cancel is not a failure, so the call returns true.
  ASSERT_TRUE(RunRasterOperationWithWait(3, image, state));
  EXPECT_EQ(InkOf(image), expected);
  // One pump per row: 30 for the erosion and 12 for rows 0 to 11 of the dilation, 42 in total.
  EXPECT_EQ(wait.pumps, in.height + int(cancelRow) + 1);
  EXPECT_EQ(wait.opened, 1);
  EXPECT_EQ(wait.closed, 1);
  EXPECT_EQ(state.rasterOp.operationName, "Erode/Dilate");
}

TEST(RasterOperationTest, CancelledThinningEndsItsLoops) {
  InkImage in(30, 30);
  for (int y = 3; y < 27; ++y) {
    for (int x = 3; x < 27; ++x) in.Set(x, y, true);
  }
  RasterImage image = ImageOf(in);
  RasterState state;
  FakeWait wait(state);
  wait.cancelPass = 3;
  wait.cancelRow = 0;
  ASSERT_TRUE(RunRasterOperationWithWait(8, image, state));
  // Pass 3 stops after its first row; pass 4 ends the cycle, G1 and G2 follow
  // without processing a row.
  EXPECT_EQ(state.rasterOp.passCounter, 6);
  // Passes 1 and 2 pump for each of their 30 rows and pass 3 once, which makes 61; the passes
  // after the cancel add none.
  EXPECT_EQ(wait.pumps, 2 * 30 + 1);
}

// A cancel during a pass over the whole image keeps the rows up to the one
// in hand, in tiles as in rows, and the later passes process nothing; the
// per-pixel loop is the reference.
TEST(RasterOperationTest, CancelledThinningPassKeepsTheSameRowsInEveryLoop) {
  InkImage in(45, 37);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      in.Set(x, y, (x - 20) * (x - 20) + (y - 17) * (y - 17) < 250 || (x > 30 && y > 25));
    }
  }
  InkImage thinned = in;
  // Run only to learn the number of passes: the two closing ones are then passes - 1 and passes.
  const int passes = ReferenceOperation(8, thinned);
  struct CancelAt {
    int pass;
    std::size_t row;
  };
  // First and second pass (before any sparse one), in and at the end of a row
  // of tiles, and the closing passes.
  const CancelAt cases[] = {{1, 0},  {1, 7},          {1, 12},          {2, 8},
                            {2, 36}, {passes - 1, 5}, {passes - 1, 23}, {passes, 16}};
  for (const CancelAt& at : cases) {
    // The per-pixel loop, the fast loop on a copy and in place.
    InkImage result[3];
    int passCounter[3] = {}, pumps[3] = {};
    for (int i = 0; i < 3; ++i) {
      RasterImage image = ImageOf(in);
      RasterState state;
      FakeWait wait(state);
      wait.cancelPass = at.pass;
      wait.cancelRow = at.row;
      RasterOpOptions options;
      options.loop = i == 0 ? RowLoop::kPerPixel : RowLoop::kFast;
      options.inPlace = i == 2;
      ASSERT_TRUE(RunRasterOperationWithWait(8, image, state, options));
      result[i] = InkOf(image);
      passCounter[i] = state.rasterOp.passCounter;
      pumps[i] = wait.pumps;
    }
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(result[i], result[0]) << "pass " << at.pass << " row " << at.row << " run " << i;
      EXPECT_EQ(passCounter[i], passCounter[0]) << "pass " << at.pass << " row " << at.row;
    }
    // Sparse passes pump once, the per-pixel loop once per row.
    if (at.pass <= 2) {
      EXPECT_EQ(pumps[1], pumps[0]) << "pass " << at.pass << " row " << at.row;
      EXPECT_EQ(pumps[2], pumps[0]) << "pass " << at.pass << " row " << at.row;
    }
  }
}

// Numbers the allocation that is made to fail, counted from 1; the messages show the order as
// image, row and command buffer.
struct MemoryCase {
  int failAllocation;
  const char* message;
};

class OutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemoryTest, LeavesImageAndReports) {
  RasterImage image = ImageOf(FromAscii("-*-\n***\n-*-\n"));
  const std::vector<uint8_t> before = image.bitmap;
  RasterState state;
  FakeWait wait(state);
  RasterOpOptions options;
  options.failAllocation = GetParam().failAllocation;
  EXPECT_FALSE(RunRasterOperationWithWait(5, image, state, options));
  EXPECT_EQ(state.rasterOp.lastMessage, GetParam().message);
  // Compares the raw bytes, padding included, so even a partly written row would show.
  EXPECT_EQ(image.bitmap, before);
  ASSERT_EQ(wait.messages.size(), 1u);
  EXPECT_EQ(wait.messages[0], std::string("Fehler bei Rasteroperation: ") + GetParam().message);
  // The wait display has to be closed on the failure path too.
  EXPECT_EQ(wait.closed, 1);
}

TEST(RasterOperationTest, InPlaceNeedsNoImageCopy) {
  RasterImage image = ImageOf(FromAscii("-*-\n***\n-*-\n"));
  RasterState state;
  RasterOpOptions options;
  // The setting that makes the first memory case fail. The run succeeds because in-place work does
  // not ask for the image buffer.
  options.failAllocation = 1;
  options.inPlace = true;
  ASSERT_TRUE(RunRasterOperation(5, image, state, options));
  EXPECT_EQ(InkOf(image), FromAscii("***\n***\n***\n"));
}

INSTANTIATE_TEST_SUITE_P(Buffers, OutOfMemoryTest,
                         ::testing::Values(MemoryCase{1, "Nicht genug Speicher für Bildpuffer"},
                                           MemoryCase{2, "Nicht genug Speicher für Zeilenpuffer"},
                                           MemoryCase{3, "Nicht genug Speicher für Commandpuffer"}),
                         [](const auto& info) {
                           return "Allocation" + std::to_string(info.param.failAllocation);
                         });

TEST(RasterWaitTest, TickShowsRateAndBar) {
  RasterOpState state;
  state.operationName = "Dilate";
  state.passCounter = 3;
  state.processedPixels = 700000;
  state.lastDisplayMs = 1000;
  state.currentRow = 50;
  state.height = 99;
  // 700000 pixels in 1700 - 1000 = 700 ms are 1000 per millisecond, which is 1000 kPels/sec. The
  // tick then clears the pixel count and moves the time on, so the next rate covers only the new
  // interval.
  const RasterWaitDisplay d = RasterWaitTick(state, 1700, 40);
  EXPECT_EQ(d.name, "Dilate");
  EXPECT_EQ(d.passes, "3");
  EXPECT_EQ(d.rate, "1000 kPels/sec");
  EXPECT_EQ(d.barLength, 21);  // 50 / 100 * 40 + 1
  EXPECT_EQ(state.processedPixels, 0u);
  EXPECT_EQ(state.lastDisplayMs, 1700u);
  // A tick in the same millisecond does not divide by zero.
  state.processedPixels = 5;
  // An interval of 0 ms counts as 1 ms, so 5 pixels give a rate of 5.
  EXPECT_EQ(RasterWaitTick(state, 1700, 40).rate, "5 kPels/sec");
}

TEST(RasterOperationTest, NamesOfTheOperations) {
  // Indexed by operation number; 0 and 10 lie just outside the valid range of 1 to 9 and must give
  // an empty name.
  const char* names[] = {"",       "Filter 1", "Filter 2",       "Erode/Dilate",  "Dilate/Erode",
                         "Dilate", "Erode",    "Konturisierung", "Skelettierung", "Dicken-Check",
                         ""};
  for (int op = 0; op <= 10; ++op) EXPECT_EQ(RasterOpName(op), names[op]) << op;
}

}  // namespace
}  // namespace pixtra::raster
