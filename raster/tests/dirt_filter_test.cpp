// Dirt removal: islands of ink and holes in it up to a size go, anything
// larger, anything touching the edge (holes) and diagonal joins (ink) stay.

#include <gtest/gtest.h>

#include "ascii_bitmap.h"
#include "raster/dirt_filter.h"

namespace pixtra::raster {
namespace {

using testing::FromAscii;
using testing::ToAscii;

// One picture before and after RemoveDirt. Islands or holes of up to maxPixels pixels change;
// counts holds the ink islands removed first, then the holes filled.
struct DirtCase {
  const char* name;
  int maxPixels;
  const char* before;
  const char* after;
  DirtCounts counts;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DirtCase; failures then show the case name instead of raw bytes.
void PrintTo(const DirtCase& c, std::ostream* os) { *os << c.name; }

class DirtRemoval : public ::testing::TestWithParam<DirtCase> {};

TEST_P(DirtRemoval, GoUpToTheSize) {
  const DirtCase& c = GetParam();
  RasterImage image = FromAscii(c.before);
  // RemoveDirt changes the image in place, so this call must come before the picture is compared.
  EXPECT_EQ(RemoveDirt(image, c.maxPixels), c.counts);
  EXPECT_EQ(ToAscii(image), ToAscii(FromAscii(c.after)));
}

// The name of each case becomes part of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtRemoval,
    ::testing::Values(DirtCase{"IslandsUpToTheSizeGo",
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
                      DirtCase{"DiagonalNeighboursAreOneIsland",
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
                      DirtCase{"SmallHolesAreFilledLargeOnesAndTheEdgeStay",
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
                      DirtCase{"SizeZeroChangesNothing", 0, "*-\n-*\n", "*-\n-*\n", {0, 0}},
                      DirtCase{"AllInkStays", 3, "***\n***\n", "***\n***\n", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::raster

namespace pixtra::raster {
namespace {

// The plain way: label every component whole, then change the small ones.
DirtCounts ReferenceRemoveDirt(std::vector<std::vector<int>>& ink, int maxPixels) {
  DirtCounts counts;
  const int h = int(ink.size()), w = int(ink[0].size());
  for (int colour : {1, 0}) {
    std::vector<std::vector<int>> seen(static_cast<size_t>(h),
                                       std::vector<int>(static_cast<size_t>(w), 0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (ink[y][x] != colour || seen[y][x]) continue;
        std::vector<std::pair<int, int>> part{{x, y}};
        seen[y][x] = 1;
        bool edge = false;
        for (size_t i = 0; i < part.size(); ++i) {
          auto [cx, cy] = part[i];
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              if ((dx == 0 && dy == 0) || (colour == 0 && dx != 0 && dy != 0)) continue;
              const int nx = cx + dx, ny = cy + dy;
              if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                edge = true;
                continue;
              }
              if (ink[ny][nx] == colour && !seen[ny][nx]) {
                seen[ny][nx] = 1;
                part.push_back({nx, ny});
              }
            }
        }
        if (int(part.size()) <= maxPixels && !(colour == 0 && edge)) {
          for (auto [px, py] : part) ink[py][px] = 1 - colour;
          ++(colour ? counts.islands : counts.holes);
        }
      }
  }
  return counts;
}

// One random picture of w x h pixels, density percent ink, through both.
void ExpectAsFloodFill(uint32_t& seed, int w, int h, int maxPixels, uint32_t density,
                       const std::string& label) {
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<std::vector<int>> ink(static_cast<size_t>(h),
                                    std::vector<int>(static_cast<size_t>(w)));
  std::string art;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ink[y][x] = next() % 100 < density;
      art += ink[y][x] ? '*' : '-';
    }
    art += '\n';
  }
  RasterImage image = FromAscii(art);
  const DirtCounts counts = RemoveDirt(image, maxPixels);
  const DirtCounts expectedCounts = ReferenceRemoveDirt(ink, maxPixels);
  std::string expected;
  for (const auto& row : ink) {
    for (int v : row) expected += v ? '*' : '-';
    expected += '\n';
  }
  ASSERT_EQ(ToAscii(image), expected) << label << " from\n" << art;
  ASSERT_EQ(counts, expectedCounts) << label << " from\n" << art;
}

// Runs long enough to fill whole words, starting on a byte boundary or not,
// are one island (or hole) each, which goes when it is within the size.
TEST(DirtRemoval, LongRunsAreFoundWhereTheyStart) {
  for (const bool hole : {false, true}) {
    for (const int x0 : {8, 13, 16}) {
      for (const int length : {64, 71}) {
        for (const int maxPixels : {50, 100}) {
          const char ground = hole ? '*' : '-', run = hole ? '-' : '*';
          const std::string edge = std::string(96, ground) + "\n";
          std::string middle(96, ground);
          middle.replace(size_t(x0), size_t(length), size_t(length), run);
          RasterImage image = FromAscii(edge + middle + "\n" + edge);
          RemoveDirt(image, maxPixels);
          const std::string expected = edge + (maxPixels >= length ? edge : middle + "\n") + edge;
          EXPECT_EQ(ToAscii(image), expected)
              << (hole ? "hole" : "island") << " at " << x0 << ", " << length << " long";
        }
      }
    }
  }
}

TEST(DirtRemoval, RandomPicturesMatchAPlainFloodFill) {
  uint32_t seed = 12345;
  for (int round = 0; round < 40; ++round) {
    const int w = 13 + round % 29, h = 5 + round % 17, maxPixels = 1 + round % 6;
    const uint32_t density = 30 + 10 * (round % 5);  // percent of ink
    ExpectAsFloodFill(seed, w, h, maxPixels, density, "round " + std::to_string(round));
  }
}

// Rows are read 64 pixels at a time: components across the word joins and
// the last, partly used word; larger limits let searches run into pixels
// that earlier searches found large.
TEST(DirtRemoval, WideRandomPicturesMatchAPlainFloodFill) {
  uint32_t seed = 777;
  const int widths[] = {63, 64, 65, 127, 128, 130, 200};
  for (int round = 0; round < 42; ++round) {
    const int w = widths[round % 7], h = 3 + round % 11, maxPixels = 1 + (round * 7) % 40;
    const uint32_t density = 25 + 10 * (round % 6);
    ExpectAsFloodFill(seed, w, h, maxPixels, density,
                      "wide round " + std::to_string(round) + " (" + std::to_string(w) + " wide)");
  }
}

}  // namespace
}  // namespace pixtra::raster
