// The DXF reader on blocks: INSERT entities of the model space place their
// block moved, scaled, turned, mirrored, nested and in arrays, drawn exactly
// as the same entities written out one by one.

#include <gtest/gtest.h>

#include <sstream>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

using namespace testing;

// Group pairs of a DXF file: {code, value}, ...
std::string Dxf(std::initializer_list<std::pair<int, std::string>> pairs) {
  // Group code and value each take a line of their own, ended by a bare LF, so one missing line
  // would shift every pair after it.
  std::ostringstream out;
  for (const auto& [code, value] : pairs) out << code << '\n' << value << '\n';
  return out.str();
}

std::string Line(double x1, double y1, double x2, double y2) {
  return Dxf({{0, "LINE"},
              {8, "0"},
              {10, std::to_string(x1)},
              {20, std::to_string(y1)},
              {11, std::to_string(x2)},
              {21, std::to_string(y2)}});
}
// Angles are in degrees and run counterclockwise with y up, so 270 to 90 passes through 0 and
// gives the right half of the circle.
std::string Arc(double cx, double cy, double r, double a1, double a2) {
  return Dxf({{0, "ARC"},
              {8, "0"},
              {10, std::to_string(cx)},
              {20, std::to_string(cy)},
              {40, std::to_string(r)},
              {50, std::to_string(a1)},
              {51, std::to_string(a2)}});
}
// The defaults place the block once, unscaled and unturned. Columns step by colSp along x and rows
// by rowSp along y.
std::string Insert(const std::string& name, double x, double y, double sx = 1, double sy = 1,
                   double angle = 0, int cols = 1, int rows = 1, double colSp = 0,
                   double rowSp = 0) {
  return Dxf({{0, "INSERT"},
              {8, "0"},
              {2, name},
              {10, std::to_string(x)},
              {20, std::to_string(y)},
              {41, std::to_string(sx)},
              {42, std::to_string(sy)},
              {50, std::to_string(angle)},
              {70, std::to_string(cols)},
              {71, std::to_string(rows)},
              {44, std::to_string(colSp)},
              {45, std::to_string(rowSp)}});
}
// The base point (bx, by) is the point of the block that lands on the insertion point of an
// INSERT.
std::string Block(const std::string& name, double bx, double by, const std::string& entities) {
  return Dxf({{0, "BLOCK"},
              {8, "0"},
              {2, name},
              {70, "0"},
              {10, std::to_string(bx)},
              {20, std::to_string(by)}}) +
         entities + Dxf({{0, "ENDBLK"}, {8, "0"}});
}
std::string File(const std::string& blocks, const std::string& entities) {
  return Dxf({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks +
         Dxf({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) + entities +
         Dxf({{0, "ENDSEC"}, {0, "EOF"}});
}

// A failed read is reported here and yields an empty drawing, so a caller comparing two results
// must also rule out that both are empty.
Drawing Read(const std::string& text) {
  ConvertSettings s;
  s.dpi = 254;  // 10 pixels per millimetre
  Result<Drawing> d =
      ReadDrawing('D', {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, s);
  EXPECT_TRUE(d.ok()) << d.message();
  return d.ok() ? d.value() : Drawing{};
}

TEST(DxfBlocks, InsertsDrawLikeTheirEntitiesWrittenOut) {
  // Block B: a line and a half circle to its right, base point (1, 1).
  std::string b = Block("B", 1, 1, Line(1, 1, 11, 1) + Arc(11, 6, 5, 270, 90));
  // Block N places B at (1, 1) of its own and adds a line.
  std::string n = Block("N", 0, 0, Insert("B", 1, 1) + Line(0, 0, 0, 10));
  // B's line ends 10 right of its base point and its arc centre lies at (10, 5) from it. Doubled
  // and turned by 90 degrees, that centre offset becomes (-10, 20), hence (50, 40) from (60, 20),
  // with the angles 270 to 90 turned to 0 to 180. Mirroring in x reverses the sweep, giving 90 to
  // 270. The array's origins are (100, 20), (120, 20), (100, 50) and (120, 50).
  std::string inserted = File(b + n, Insert("B", 20, 20) +                // moved
                                         Insert("B", 60, 20, 2, 2, 90) +  // scaled, turned
                                         Insert("B", 20, 60, -1, 1) +     // mirrored
                                         Insert("N", 60, 60) +            // nested
                                         Insert("B", 100, 20, 1, 1, 0, 2, 2, 20, 30));  // array
  std::string written =
      File("", Line(20, 20, 30, 20) + Arc(30, 25, 5, 270, 90) + Line(60, 20, 60, 40) +
                   Arc(50, 40, 10, 0, 180) + Line(20, 60, 10, 60) + Arc(10, 65, 5, 90, 270) +
                   Line(61, 61, 71, 61) + Arc(71, 66, 5, 270, 90) + Line(60, 60, 60, 70) +
                   Line(100, 20, 110, 20) + Arc(110, 25, 5, 270, 90) + Line(120, 20, 130, 20) +
                   Arc(130, 25, 5, 270, 90) + Line(100, 50, 110, 50) + Arc(110, 55, 5, 270, 90) +
                   Line(120, 50, 130, 50) + Arc(130, 55, 5, 270, 90));
  Drawing a = Read(inserted), w = Read(written);
  ASSERT_EQ(a.segments.size(), w.segments.size()) << a;
  // Ink is compared rather than segments, so the same arc may be described by other angles or the
  // opposite direction. IoU does not align the images, so a misplaced block lowers the score.
  Result<InkImage> ia = RenderInk(a, {1, 8, 10}), iw = RenderInk(w, {1, 8, 10});
  ASSERT_TRUE(ia.ok() && iw.ok());
  EXPECT_GE(IoU(ia.value(), iw.value()), 0.99) << a << w;
}

TEST(DxfBlocks, SelfInsertingBlocksAreAnErrorNotAHang) {
  // The first block adds a line at each level. The second never yields a segment but multiplies
  // its inserts by a million per level, so a limit on segments alone would not stop it.
  for (const std::string& block :
       {Block("A", 0, 0, Line(0, 0, 1, 1) + Insert("A", 1, 0)),
        Block("A", 0, 0, Insert("A", 0, 0, 1, 1, 0, 1000, 1000, 1, 1))}) {  // empty but wide
    std::string text = File(block, Insert("A", 0, 0));
    ConvertSettings s;
    Result<Drawing> d =
        ReadDrawing('D', {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, s);
    ASSERT_FALSE(d.ok());
    // The text must name the blocks, so that a failure for some other reason does not pass.
    EXPECT_NE(d.message().find("Blöcke"), std::string::npos) << d.message();
  }
}

// Files from other systems: CR LF line ends and a UTF-8 byte order mark.
TEST(DxfText, LineEndsAndByteOrderMarkReadAlike) {
  TempDir dir;
  ASSERT_TRUE(WriteDrawing('D', SampleDrawing(), {}, dir / "a.dxf").ok());
  std::string plain = ReadText(dir / "a.dxf"), crlf;
  for (char c : plain) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  Drawing expected = Read(plain);
  // Without this, failed reads would compare equal as empty drawings.
  ASSERT_FALSE(expected.segments.empty());
  EXPECT_EQ(Read(crlf), expected);
  // The mark sits directly before the first group code, which must still be read as a number.
  EXPECT_EQ(Read("\xEF\xBB\xBF" + plain), expected);
}

}  // namespace
}  // namespace pixtra::convert
