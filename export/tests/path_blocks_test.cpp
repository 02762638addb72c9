/*
 * Writes small VAF files, builds the command and point blocks from them and decodes these again,
 * so builder and decoder are checked against each other and against fixed values. Record and Join
 * put a file together in memory, and Build copies the finished blocks out of the heap for
 * inspection. PathBlockState receives the drawing's size from the header record and keeps its old
 * values when the file cannot be read. The last test hands DecodePath broken blocks made by hand.
 */
#include "export/path_blocks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>

#include "testsupport/scratch_dir.h"

namespace pixtra::vexport {
namespace {

using Bytes = std::vector<uint8_t>;

// Record(2, {10, 20, 30, 20}) gives 2, 8, 0, 10, 0, 20, 0, 30, 0, 20, 0. The high length byte is
// fixed at 0, which limits a record to 127 words.
Bytes Record(uint8_t type, std::initializer_list<int16_t> words) {
  Bytes out{type, static_cast<uint8_t>(words.size() * 2), 0};
  for (int16_t w : words) {
    out.push_back(static_cast<uint8_t>(w));
    // Going through uint16_t keeps the shifted value from being negative; -1 comes out as FF FF.
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
  }
  return out;
}

Bytes Join(std::initializer_list<Bytes> records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

struct Built {
  PathBlocks blocks;
  Bytes commands, points;
};

// Copies each block in full, unused tail included, so the sizes in Built are block sizes and not
// counts of commands or points. The blocks stay allocated, and their handles can still be queried.
Built Build(win::GlobalHeap& heap, PathBlockState& state, const std::filesystem::path& path) {
  Built built;
  built.blocks = BuildPathBlocks(heap, state, path);
  for (auto [handle, out] :
       {std::pair{built.blocks.commands, &built.commands}, {built.blocks.points, &built.points}}) {
    const uint8_t* p = heap.Lock(handle);
    out->assign(p, p + heap.Size(handle));
    heap.Unlock(handle);
  }
  return built;
}

std::string Commands(const DecodedPath& path) {
  std::string out;
  for (const PathPiece& piece : path.pieces) out += static_cast<char>(piece.command);
  return out;
}

// Empty points mean that the points are not compared. The commands are compared in every case.
struct Case {
  const char* name;
  Bytes vaf;
  std::string commands;
  std::vector<PathPoint> points;
};

TEST(PathBlocks, RecordsBecomeCommandsAndPoints) {
  Bytes header = Record(9, {200, 100, -1, -1, -1, -1});
  // A line whose start lies within 3 pixels of the last end in both directions continues it with
  // L; at 4 pixels a new M begins. A Bezier record holds start, end and the two controls, while
  // the path wants the controls before the end: in a height of 100 the controls (2, 99) and (8,
  // 98) become (16, 8) and (64, 16), then comes the end (80, 0).
  const Case cases[] = {
      {"one line", Join({header, Record(2, {10, 20, 30, 20})}), "ML", {{80, 640}, {240, 640}}},
      {"3 pixels away joins", Join({header, Record(2, {0, 0, 10, 0}), Record(2, {13, 3, 20, 0})}), "MLL", {}},
      {"4 pixels away moves", Join({header, Record(2, {0, 0, 10, 0}), Record(2, {14, 0, 20, 0})}), "MLML", {}},
      {"arcs only", Join({header, Record(4, {1, 2, 3, 4, 5, 6, 7, 7, 0, 900})}), "", {}},
      {"Bezier: controls then end",
       Join({header, Record(6, {0, 100, 10, 100, 2, 99, 8, 98})}),
       "MC",
       {{0, 0}, {16, 8}, {64, 16}, {80, 0}}},
      {"other records read over", Join({header, Record(1, {2, 0}), Record(7, {}), Record(2, {1, 1, 2, 2}), Record(8, {})}),
       "ML", {}},
      {"record cut off ends the path", [&] {
         Bytes b = Join({header, Record(2, {1, 1, 2, 2}), Record(2, {5, 5, 9, 9})});
         // Leaves the second line with 5 of its 8 data bytes. The first line must survive, and the
         // build still counts as ok.
         b.resize(b.size() - 3);
         return b;
       }(), "ML", {}},
      {"line record too short read over", Join({header, Record(2, {1, 1, 2}), Record(2, {7, 7, 9, 9})}), "ML",
       {{56, 744}, {72, 728}}},
  };
  testsupport::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = dir.path() / "trace.vaf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.vaf.data()), c.vaf.size());
    win::GlobalHeap heap;
    PathBlockState state;
    Built built = Build(heap, state, path);
    ASSERT_TRUE(built.blocks.ok);
    EXPECT_EQ(heap.Flags(built.blocks.commands), kPathBlockFlags);
    EXPECT_EQ(built.commands.size(), kPathBlockStep);
    // The decoder gets the whole blocks and has to find the end by the closing zeros.
    DecodedPath decoded = DecodePath(built.commands, built.points);
    ASSERT_TRUE(decoded.ok) << decoded.message;
    EXPECT_EQ(Commands(decoded), c.commands);
    // Two zero bytes close the commands. With no commands at all they are the first two bytes.
    EXPECT_EQ(built.commands[c.commands.size()], 0);
    EXPECT_EQ(built.commands[c.commands.size() + 1], 0);
    if (!c.points.empty()) {
      std::vector<PathPoint> points;
      for (const PathPiece& piece : decoded.pieces)
        points.insert(points.end(), piece.points.begin(), piece.points.end());
      EXPECT_EQ(points, c.points);
    }
    // For 200 × 100 pixels these equal (200 − 1) × 10 and (100 − 1) × 10, while height keeps the
    // plain pixel count used to turn y over.
    EXPECT_EQ(state.widthValue, 1990);
    EXPECT_EQ(state.heightValue, 990);
    EXPECT_EQ(state.height, 100);
  }
}

TEST(PathBlocks, LongPathGrowsThePointBlockInSteps) {
  testsupport::ScratchDir dir;
  Bytes vaf = Record(9, {300, 300, -1, -1, -1, -1});
  // Each line ends 5 pixels before the next begins, too far to join, so 300 lines give 600
  // commands with one point each. At 16 bytes a point that is 9600 bytes, more than two steps of
  // 4096 and less than three.
  for (int i = 0; i < 300; ++i) {
    Bytes line = Record(2, {int16_t(i * 10), 0, int16_t(i * 10 + 5), 0});  // every line a fresh M L
    vaf.insert(vaf.end(), line.begin(), line.end());
  }
  auto path = dir.path() / "trace.vaf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(vaf.data()), vaf.size());
  win::GlobalHeap heap;
  PathBlockState state;
  Built built = Build(heap, state, path);
  ASSERT_TRUE(built.blocks.ok);
  EXPECT_EQ(built.points.size(), 3 * kPathBlockStep);  // 600 points, 9600 bytes
  EXPECT_EQ(built.commands.size(), kPathBlockStep);
  DecodedPath decoded = DecodePath(built.commands, built.points);
  ASSERT_TRUE(decoded.ok) << decoded.message;
  EXPECT_EQ(decoded.pieces.size(), 600u);
  // The last line has i = 299, so it ends at x = 2990 + 5, and y = 0 lands at the full height of
  // 300.
  EXPECT_EQ(decoded.pieces.back().points[0], (PathPoint{2995 * 8.0, 300 * 8.0}));
}

TEST(PathBlocks, UnreadableFileGivesEmptyUnlockedBlocks) {
  win::GlobalHeap heap;
  PathBlockState state;
  state.height = 7;  // kept from an earlier build
  PathBlocks blocks = BuildPathBlocks(heap, state, "/nonexistent/trace.vaf");
  EXPECT_FALSE(blocks.ok);
  // Even a failed build hands over two blocks, which the caller must free.
  ASSERT_NE(blocks.commands, 0u);
  // The untouched command block starts with its closing zeros, so it decodes as an empty path and
  // needs no points.
  EXPECT_TRUE(DecodePath({heap.Lock(blocks.commands), 4096}, {}).ok);
  heap.Unlock(blocks.commands);
  // Free gives 0 on success, as GlobalFree does.
  EXPECT_EQ(heap.Free(blocks.commands), 0u);  // not left locked
  EXPECT_EQ(heap.Free(blocks.points), 0u);
  EXPECT_EQ(state.height, 7);
}

TEST(PathBlocks, DecodeRefusesBadBlocks) {
  // A single zero does not end the commands, so both M alone and M, 0, L count as not ended. In
  // the last case M needs one point and C three, 64 bytes in all, and the block has 32.
  const Bytes point(16, 0);
  struct Bad {
    Bytes commands, points;
    const char* message;
  } cases[] = {
      {{'M'}, point, "not ended"},
      {{'M', 0, 'L'}, point, "not ended"},
      {{'X', 0, 0}, point, "unknown path command 88"},
      {{'M', 'C', 0, 0}, Bytes(32, 0), "point block too short"},
  };
  for (const Bad& c : cases) {
    DecodedPath path = DecodePath(c.commands, c.points);
    EXPECT_FALSE(path.ok);
    EXPECT_NE(path.message.find(c.message), std::string::npos) << path.message;
  }
}

}  // namespace
}  // namespace pixtra::vexport
