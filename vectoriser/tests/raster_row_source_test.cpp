/*
 * Checks a row cache over 2-bit bitmaps: which pixels it shows, which file rows it reads and
 * writes as its window moves, and which files it refuses. A test typically writes a bitmap to a
 * temporary path, opens a RasterRowSource on it, reads and marks pixels by row and then column,
 * and closes it. Marks sit in the cached rows and reach the file when their row leaves the window
 * or at Close(true), so tests of saved marks close first and then reopen or reread the file.
 * Window positions and row counters are compared with numbers worked out from the row size and the
 * byte budget.
 */
#include "vectoriser/raster_row_source.h"

#include <gtest/gtest.h>

#include <random>

#include "trace_bitmap_fixture.h"
#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {
namespace {

using testing::ReadTraceBitmapArt;
using testing::TempPath;
using testing::TraceBitmapBytes;
using testing::WriteBytes;
using testing::WriteTraceBitmap;

// Counts the calls, so that a test can tell how many chunks a load was split into.
class CountingPump : public MessagePump {
 public:
  void PumpPendingMessages() override { ++calls; }
  int calls = 0;
};

// Coordinates are row first, then column. Anything outside the image reads as background (1) and
// is not free, so a caller can look past an edge without a bounds check. Ink (0) and mark 3 count
// as free, mark 2 and background do not.
TEST(RasterRowSource, ReadsPixelsTopDownAndBackgroundOutside) {
  auto path = TempPath("pixels.bmp");
  WriteTraceBitmap(path, "*--*-\n-23--\n-----\n", 2000, 3000);
  RasterRowSource s;
  ASSERT_EQ(s.Open(path, kRowCacheBudget, nullptr), 0);
  EXPECT_EQ(s.width(), 5);
  EXPECT_EQ(s.height(), 3);
  // Five 2-bit pixels need 10 bits, so two bytes, which the row padding rounds up to four.
  EXPECT_EQ(s.rowBytes(), 4);
  EXPECT_EQ(s.xPixelsPerMetre(), 2000);
  EXPECT_EQ(s.yPixelsPerMetre(), 3000);
  EXPECT_EQ(s.PixelAt(0, 0), 0);
  EXPECT_EQ(s.PixelAt(0, 1), 1);
  EXPECT_EQ(s.PixelAt(0, 3), 0);
  EXPECT_EQ(s.PixelAt(1, 1), 2);
  EXPECT_EQ(s.PixelAt(1, 2), 3);
  EXPECT_EQ(s.PixelAt(-1, 0), 1);
  EXPECT_EQ(s.PixelAt(0, 5), 1);
  EXPECT_EQ(s.PixelAt(3, 0), 1);
  EXPECT_EQ(s.PixelAt(0, -1), 1);
  EXPECT_TRUE(s.IsFree(0, 0));
  EXPECT_FALSE(s.IsFree(1, 1));
  EXPECT_TRUE(s.IsFree(1, 2));
  EXPECT_FALSE(s.IsFree(-1, 0));
  EXPECT_EQ(s.windowRows(), 3) << "fits the budget: the whole image";
}

// Four pixels share a byte, so a write has to keep the other six bits. Writing 0, 1, 2, 3 twice
// over a row of ink puts each value beside different neighbours in both bytes, and reading back
// only after the last write would show a neighbour that was disturbed.
TEST(RasterRowSource, SetPixelTouchesOnlyItsTwoBits) {
  auto path = TempPath("set.bmp");
  WriteTraceBitmap(path, "********\n");
  RasterRowSource s;
  ASSERT_EQ(s.Open(path, kRowCacheBudget, nullptr), 0);
  for (int x = 0; x < 8; ++x) s.SetPixel(0, x, x % 4);
  // Column 8 is past the image but still inside the row's four padded bytes, so the limit has to
  // be the width and not the row size.
  s.SetPixel(0, 8, 2);   // outside: nothing
  s.SetPixel(-1, 0, 2);  // outside: nothing
  for (int x = 0; x < 8; ++x) EXPECT_EQ(s.PixelAt(0, x), x % 4) << x;
  s.Close(true);
  EXPECT_EQ(ReadTraceBitmapArt(path), "*-23*-23\n");
}

TEST(RasterRowSource, NextFreeFindsInkAndMark3Only) {
  auto path = TempPath("next-free.bmp");
  // 203 columns (bytes 0..50, the last one with a padding pixel); ink at 150,
  // mark 2 at 100, mark 3 at 201; then a short row with its pixels in one byte.
  std::string row(203, '-');
  std::string marked = row;
  marked[100] = '2';
  marked[150] = '*';
  marked[201] = '3';
  std::string shortRow = "-*3*" + std::string(199, '-');
  WriteTraceBitmap(path, row + "\n" + marked + "\n" + shortRow + "\n");
  RasterRowSource s;
  ASSERT_EQ(s.Open(path, kRowCacheBudget, nullptr), 0);
  // The search includes the starting column: from 150 it returns 150, from 151 it goes on to the
  // mark 3 at 201. Starting at 0 it passes the mark 2 at 100. A result of 203, the width, means
  // nothing was found, which is also the answer for rows outside the image. A negative column
  // starts at the left edge.
  const struct {
    int row, column, next;
  } cases[] = {{0, 0, 203},   {0, 150, 203}, {1, 0, 150},   {1, -5, 150},  {1, 101, 150},
               {1, 150, 150}, {1, 151, 201}, {1, 202, 203}, {1, 203, 203}, {2, 0, 1},
               {2, 2, 2},     {2, 3, 3},     {2, 4, 203},   {3, 0, 203},   {-1, 0, 203}};
  for (const auto& c : cases) {
    EXPECT_EQ(s.NextFree(c.row, c.column), c.next) << c.row << "," << c.column;
  }
}

// A row outside the window puts the new top half a window above it, clamped to the image. Row 1500
// gives 1500 - 400 = 1100. Row 1999 would give 1599 but is held at 2000 - 800 = 1200, and row 10
// would give -390 and is held at 0. A row already inside, such as 799, moves nothing.
TEST(RasterRowSource, WindowOf800RowsRecentresAroundTheAskedRow) {
  auto path = TempPath("tall.bmp");
  // 2000 x 2000 pixels: rowBytes 500, 800 rows in the budget. Row y holds y % 4 at column 0.
  std::vector<std::vector<int>> pixels(2000, std::vector<int>(2000, 1));
  // Neighbouring rows differ in column 0, so a window loaded one row off gives a wrong value.
  for (int y = 0; y < 2000; ++y) pixels[size_t(y)][0] = y % 4;
  WriteBytes(path, TraceBitmapBytes(2000, 2000, pixels));
  CountingPump pump;
  RasterRowSource s;
  ASSERT_EQ(s.Open(path, kRowCacheBudget, &pump), 0);
  EXPECT_EQ(s.rowBytes(), 500);
  EXPECT_EQ(s.windowRows(), 800);
  EXPECT_EQ(s.windowTop(), 0);
  // 400000 bytes in chunks of at most 16384: 25 chunks, one pump after each.
  EXPECT_EQ(pump.calls, 25);
  EXPECT_EQ(s.PixelAt(799, 0), 799 % 4);
  EXPECT_EQ(s.windowTop(), 0);
  EXPECT_EQ(s.PixelAt(1500, 0), 1500 % 4);
  EXPECT_EQ(s.windowTop(), 1100);
  EXPECT_EQ(s.PixelAt(1999, 0), 1999 % 4);
  EXPECT_EQ(s.windowTop(), 1200);
  EXPECT_EQ(s.PixelAt(10, 0), 10 % 4);
  EXPECT_EQ(s.windowTop(), 0);
  // Jumps back and forth, so that most reads need a move up or down; 333 is still inside the
  // window that row 0 left in place.
  for (int y : {0, 333, 1234, 1999, 5}) EXPECT_EQ(s.PixelAt(y, 0), y % 4) << y;
}

TEST(RasterRowSource, MarksSurviveWindowMovesButTheLastWindowOnlyWithWriteBack) {
  auto path = TempPath("marks.bmp");
  std::vector<std::vector<int>> pixels(2000, std::vector<int>(2000, 0));
  WriteBytes(path, TraceBitmapBytes(2000, 2000, pixels));
  for (bool writeBack : {false, true}) {
    // Starts each round from unmarked pixels; otherwise marks saved by one round would show up in
    // the next.
    WriteBytes(path, TraceBitmapBytes(2000, 2000, pixels));
    RasterRowSource s;
    ASSERT_EQ(s.Open(path, kRowCacheBudget, nullptr), 0);
    s.SetPixel(10, 5, 2);    // window 0..799
    // Row 1990 gives the window 1200..1999, so row 10 is saved by the move, whatever Close is told
    // later.
    s.SetPixel(1990, 5, 3);  // moves the window: row 10 is written back
    s.Close(writeBack);
    RasterRowSource again;
    ASSERT_EQ(again.Open(path, kRowCacheBudget, nullptr), 0);
    EXPECT_EQ(again.PixelAt(10, 5), 2) << "left the window earlier";
    EXPECT_EQ(again.PixelAt(1990, 5), writeBack ? 3 : 0) << "in the last window";
  }
}

// The budget of one byte is less than the four bytes of a row, yet one row must fit or nothing
// could be read. Each change of row is then a move, and reading upwards makes the window go
// backwards too. The mark in row 0 is saved when row 3 is asked for, the one in row 3 by
// Close(true).
TEST(RasterRowSource, TinyBudgetStillHoldsOneRow) {
  auto path = TempPath("tiny.bmp");
  WriteTraceBitmap(path, "*---\n-*--\n--*-\n---*\n");
  RasterRowSource s;
  ASSERT_EQ(s.Open(path, 1, nullptr), 0);
  EXPECT_EQ(s.windowRows(), 1);
  for (int y = 3; y >= 0; --y) EXPECT_EQ(s.PixelAt(y, y), 0);
  s.SetPixel(0, 0, 2);
  s.SetPixel(3, 3, 2);
  s.Close(true);
  EXPECT_EQ(ReadTraceBitmapArt(path), "2---\n-*--\n--*-\n---2\n");
}

TEST(RasterRowSource, WholeImageWhenItFitsTheLimitReadOnceAndWritesOnlyChangedRows) {
  auto path = TempPath("whole.bmp");
  std::vector<std::vector<int>> pixels(2000, std::vector<int>(2000, 1));
  WriteBytes(path, TraceBitmapBytes(2000, 2000, pixels));
  RasterRowSource s;
  // The limit is inclusive: 2000 rows of 500 bytes are exactly 1000000, and the image is held
  // whole although it is larger than the 400000-byte budget.
  ASSERT_EQ(s.Open(path, RowCacheSettings{kRowCacheBudget, 2000 * 500, false}, nullptr), 0);
  EXPECT_EQ(s.windowRows(), 2000);
  for (int y : {1999, 0, 1500, 3}) EXPECT_EQ(s.PixelAt(y, 7), 1);
  s.SetPixel(1234, 5, 2);
  s.SetPixel(1234, 6, 3);
  // Writing the value a pixel already has must not mark its row as changed. Together with the two
  // marks in row 1234, which count as one row, this leaves a single row to write.
  s.SetPixel(77, 0, 1);  // already background: no change
  EXPECT_EQ(s.rowsRead(), 2000u);
  s.Close(true);
  EXPECT_EQ(s.rowsWritten(), 1u);
  RasterRowSource again;
  // This limit is below the image's 1000000 bytes, so the budget decides: 400000 / 500 = 800 rows.
  ASSERT_EQ(again.Open(path, RowCacheSettings{kRowCacheBudget, 1999 * 500, false}, nullptr), 0);
  EXPECT_EQ(again.windowRows(), 800) << "one byte over the limit: the window";
  EXPECT_EQ(again.PixelAt(1234, 5), 2);
  EXPECT_EQ(again.PixelAt(1234, 6), 3);
}

// The counters add up over the whole life of the source, and Open itself already reads the first
// 800 rows. Rows found in both the old and the new window are kept in memory, together with the
// note that they have changed.
TEST(RasterRowSource, MovesReadOnlyTheRowsThatEnterAndWriteOnlyChangedRowsThatLeave) {
  auto path = TempPath("shift.bmp");
  std::vector<std::vector<int>> pixels(2000, std::vector<int>(2000, 1));
  WriteBytes(path, TraceBitmapBytes(2000, 2000, pixels));
  RasterRowSource s;
  ASSERT_EQ(s.Open(path, kRowCacheBudget, nullptr), 0);
  s.SetPixel(100, 0, 2);
  // Shares no row with 0..799, so 800 more are read, and the changed row 100 is written as it
  // leaves.
  s.PixelAt(1500, 0);  // 1100..1899: nothing shared
  EXPECT_EQ(s.rowsRead(), 1600u);
  EXPECT_EQ(s.rowsWritten(), 1u);
  s.SetPixel(1300, 0, 3);
  // Only 1900..1999 are new: 1600 + 100 = 1700.
  s.PixelAt(1999, 0);  // 1200..1999: 700 rows kept
  EXPECT_EQ(s.rowsRead(), 1700u);
  // Reads 600..1199, so 1700 + 600 = 2300. Row 1300 stays in the window and is still unsaved,
  // hence no second write yet.
  s.PixelAt(1000, 0);  // 600..1399: 200 rows kept, row 1300 among them
  EXPECT_EQ(s.rowsRead(), 2300u);
  EXPECT_EQ(s.rowsWritten(), 1u);
  EXPECT_EQ(s.PixelAt(1300, 0), 3);
  // Going back to 0..799 pushes row 1300 out and writes it. That is the second write; Close then
  // finds nothing changed and the count stays at 2.
  EXPECT_EQ(s.PixelAt(100, 0), 2);
  s.Close(true);
  EXPECT_EQ(s.rowsWritten(), 2u);
}

// A whole image is mapped privately: the file keeps its pixels until the rows
// are written back.
TEST(RasterRowSource, AWholeImageKeepsTheFileUnmarkedUntilWrittenBack) {
  auto path = TempPath("whole.bmp");
  WriteTraceBitmap(path, "----\n-*--\n");
  RasterRowSource s;
  ASSERT_EQ(s.Open(path, RowCacheSettings{kRowCacheBudget, 1000, false}, nullptr), 0);
  EXPECT_EQ(s.windowRows(), 2);
  s.SetPixel(1, 2, 2);
  // Reads the file through a second source while the first is still open and holds the mark.
  EXPECT_EQ(ReadTraceBitmapArt(path), "----\n-*--\n");
  s.Close(false);
  EXPECT_EQ(ReadTraceBitmapArt(path), "----\n-*--\n");
}

// Random walks of reads and marks, like a tracer's, through every way of holding the
// rows: each sees the pixels of a plain model and leaves the same file.
TEST(RasterRowSource, EveryCacheFormSeesAndLeavesTheSamePixels) {
  // 37 pixels take 10 bytes, padded to 12, which is the row size the budgets below are built from.
  // The image is 203 * 12 = 2436 bytes.
  const int width = 37, height = 203;
  std::mt19937 random(21);
  std::vector<std::vector<int>> pixels(height, std::vector<int>(width));
  for (auto& row : pixels) {
    for (int& p : row) p = random() % 3 == 0 ? 0 : 1;
  }
  const auto source = TempPath("walk.bmp");
  WriteBytes(source, TraceBitmapBytes(width, height, pixels));
  const RowCacheSettings forms[] = {
      {kRowCacheBudget, 0, false},         // fits the budget
      {1, 0, false},                       // one row
      {12 * 3, 0, false},                  // three rows
      {12 * 10, 0, false},                 // ten rows
      {12 * 10, 0, true},                  // ten rows, reloaded whole at each move
      {12, uint64_t{12} * height, false},  // whole image by the limit
  };
  std::vector<uint8_t> expected;
  // Each form of the file, then the bitmap's bytes held in memory.
  for (size_t f = 0; f <= std::size(forms); ++f) {
    const bool inMemory = f == std::size(forms);
    const RowCacheSettings form = inMemory ? RowCacheSettings{} : forms[f];
    SCOPED_TRACE(::testing::Message()
                 << "budget " << form.windowBudget << " limit " << form.wholeImageLimit
                 << " reload " << form.reloadWholeWindow << " in memory " << inMemory);
    // Each form marks its own copy, so the source bitmap stays as it was for the next one.
    const auto path = TempPath("walk-copy.bmp");
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    std::vector<uint8_t> memory = testsupport::ReadBytes(source);
    auto model = pixels;
    // The same seed for each form gives the same walk, so the resulting bytes can be compared
    // between forms.
    std::mt19937 walk(7);
    RasterRowSource s;
    ASSERT_EQ(inMemory ? s.OpenInMemory(memory, nullptr) : s.Open(path, form, nullptr), 0);
    int y = 0, x = 0;
    for (int step = 0; step < 20000; ++step) {
      // One random number supplies several choices from different bits: the row step, the column
      // step, whether to mark and with which value.
      const unsigned r = walk();
      if (r % 97 == 0) {
        y = int(walk() % height);  // a jump, as a new start point
      } else {
        // Steps of -2 to 2 keep the walk local, and the clamp lets it stand one pixel outside the
        // image. There reads must give 1 and marks must be ignored, so the model is changed only
        // when inside.
        y = std::clamp(y + int(r % 5) - 2, -1, height);
        x = std::clamp(x + int((r >> 8) % 5) - 2, -1, width);
      }
      const bool inside = y >= 0 && y < height && x >= 0 && x < width;
      ASSERT_EQ(s.PixelAt(y, x), inside ? model[size_t(y)][size_t(x)] : 1) << y << "," << x;
      if ((r >> 16) % 3 == 0) {
        const int value = int((r >> 20) % 4);
        s.SetPixel(y, x, value);
        if (inside) model[size_t(y)][size_t(x)] = value;
      }
    }
    s.Close(true);
    EXPECT_FALSE(s.IsOpen());
    const auto bytes = inMemory ? memory : testsupport::ReadBytes(path);
    // Compares the whole file, header and padding pixels included, so a write that strays outside
    // the marked pixels is noticed as well.
    EXPECT_EQ(bytes, TraceBitmapBytes(width, height, model));
    if (expected.empty()) expected = bytes;
    EXPECT_EQ(bytes, expected);
  }
}

// The neighbour bits of every inner pixel are the eight pixels around it;
// at the edge, and where a window lacks the rows above or below, there are none.
TEST(RasterRowSource, NeighbourMaskHoldsTheEightPixelsAround) {
  std::mt19937 random(3);
  for (const int width : {3, 16, 17, 37}) {
    const int height = 7;
    std::vector<std::vector<int>> pixels(height, std::vector<int>(size_t(width)));
    for (auto& row : pixels)
      for (int& p : row) p = int(random() % 4);
    const auto path = TempPath("neighbours.bmp");
    WriteBytes(path, TraceBitmapBytes(width, height, pixels));
    for (const uint32_t budget : {kRowCacheBudget, 1u}) {
      RasterRowSource s;
      ASSERT_EQ(s.Open(path, budget, nullptr), 0);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const bool inner = x > 0 && y > 0 && x < width - 1 && y < height - 1;
          // -1 means no mask is available, as distinct from 0, where all eight neighbours are
          // background.
          int expected = -1;
          // With a budget of 1 the window is a single row, so the rows above and below are never
          // loaded and even inner pixels get -1.
          if (inner && budget == kRowCacheBudget) {
            expected = 0;
            // Direction d owns bit d - 1, set for ink and for both marks. If only the neighbours
            // in directions 1 and 3 are not background, the mask is 1 + 4 = 5.
            for (int dir = 1; dir <= 8; ++dir)
              if (pixels[size_t(y + kDirectionDy[dir])][size_t(x + kDirectionDx[dir])] != 1)
                expected |= 1 << (dir - 1);
          }
          EXPECT_EQ(s.NeighbourMask(y, x), expected)
              << width << " wide, budget " << budget << ", at " << x << "," << y;
        }
    }
  }
}

// Rows of every length round the eight-byte steps, pixels of all four values
// and long runs: the next crossing is the first pixel PixelAt shows to differ.
TEST(RasterRowSource, NextCrossingIsTheFirstPixelOfTheOtherKind) {
  std::mt19937 random(11);
  for (const int width : {1, 3, 16, 17, 37, 70, 131}) {
    const int height = 6;
    std::vector<std::vector<int>> pixels(height, std::vector<int>(size_t(width)));
    for (int y = 0; y < height; ++y) {
      int value = 1;
      for (int& p : pixels[size_t(y)]) {
        // Runs of about 20 pixels on the lower rows, single pixels on the upper.
        if (y < 3 || random() % 20 == 0) value = int(random() % 4);
        p = value;
      }
    }
    const auto path = TempPath("crossings.bmp");
    WriteBytes(path, TraceBitmapBytes(width, height, pixels));
    RasterRowSource s;
    ASSERT_EQ(s.Open(path, kRowCacheBudget, nullptr), 0);
    for (int y = -1; y <= height; ++y)
      for (const bool ink : {false, true})
        for (int x = 0; x <= width; ++x) {
          // Steps pixel by pixel to get the answer the faster search must match. In a row "--**-",
          // column 0 with ink false gives 2, and column 2 with ink true gives 4. If the run
          // reaches the edge, the answer is the width.
          int expected = x;
          while (expected < width && (s.PixelAt(y, expected) != 1) == ink) ++expected;
          // PixelAt shows background outside the image, so the loop would stop at once when
          // looking along ink; NextCrossing returns the width for such rows in both cases.
          if (y < 0 || y >= height) expected = width;
          EXPECT_EQ(s.NextCrossing(y, x, ink), expected)
              << width << " wide, row " << y << " from " << x << (ink ? " in ink" : "");
        }
  }
}

// Takes its input by value, so the good bytes can be reused for the next case. The patch must lie
// within the buffer, as nothing is checked here.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
  return b;
}

// Each case spoils one thing in a valid file, at the offset where TraceBitmapHeader puts that
// field. Open and OpenInMemory must both return 2 and leave the source closed, and a closed source
// still answers reads with background.
TEST(RasterRowSource, RejectsWhatIsNotABottomUp2BitBmp) {
  std::vector<std::vector<int>> pixels(3, std::vector<int>(5, 0));
  const std::vector<uint8_t> good = TraceBitmapBytes(5, 3, pixels);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> shortRows = good;
  // Five pixels use two of a row's four bytes, so the two bytes cut off here are only padding. The
  // file is refused all the same: rows must be there at their full padded size.
  shortRows.resize(shortRows.size() - 2);
  const Case cases[] = {
      {"empty file", {}},
      {"truncated file header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"truncated info header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"not BM", Patched(good, 0, {'B', 'A'})},
      {"OS/2 header", Patched(good, 14, {12, 0, 0, 0})},
      {"1 bit", Patched(good, 28, {1, 0})},
      {"8 bit", Patched(good, 28, {8, 0})},
      {"compressed", Patched(good, 30, {1, 0, 0, 0})},
      {"zero width", Patched(good, 18, {0, 0, 0, 0})},
      {"top-down", Patched(good, 22, {0xfd, 0xff, 0xff, 0xff})},
      {"absurd width", Patched(good, 18, {0xff, 0xff, 0xff, 0x7f})},
      {"absurd height", Patched(good, 22, {0x00, 0x80, 0x00, 0x00})},
      {"rows shorter than the header says", shortRows},
      {"pixel offset past the end", Patched(good, 10, {0xff, 0xff, 0xff, 0xff})},
  };
  auto path = TempPath("bad.bmp");
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    RasterRowSource s;
    EXPECT_EQ(s.Open(path, kRowCacheBudget, nullptr), 2) << c.what;
    EXPECT_FALSE(s.IsOpen()) << c.what;
    EXPECT_EQ(s.PixelAt(0, 0), 1) << c.what;
    std::vector<uint8_t> memory = c.bytes;
    RasterRowSource m;
    EXPECT_EQ(m.OpenInMemory(memory, nullptr), 2) << c.what << " in memory";
    EXPECT_FALSE(m.IsOpen()) << c.what << " in memory";
    EXPECT_EQ(m.PixelAt(0, 0), 1) << c.what << " in memory";
  }
  std::vector<uint8_t> memory = good;
  RasterRowSource m;
  EXPECT_EQ(m.OpenInMemory(memory, nullptr), 0) << "the unpatched bytes are fine";
  RasterRowSource s;
  EXPECT_EQ(s.Open(TempPath("no-such.bmp"), kRowCacheBudget, nullptr), 2);
  WriteBytes(path, good);
  // Uses the source whose Open has just failed on a missing file, so a failed Open must leave it
  // fit for another try.
  EXPECT_EQ(s.Open(path, kRowCacheBudget, nullptr), 0) << "the unpatched file is fine";
}

}  // namespace
}  // namespace pixtra::vectoriser
