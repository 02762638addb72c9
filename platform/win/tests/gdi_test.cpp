/*
 * Compares the drawing of monochrome bitmaps with a slow reference that works out each target
 * pixel by itself, then checks the inverted copy and XOR drawing. Mono holds the source picture,
 * which StretchMonoBlt reads through View and Reference reads through Black.
 */
#include "platform/win/gdi.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace pixtra::win {
namespace {

constexpr QRgb kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kGrey = 0xFF808080u,
               kUntouched = 0xFF123456u;

struct Mono {
  int width, height;
  size_t stride;
  std::vector<uint8_t> bits;
  // Rows are padded to 16 bits: 61 pixels need 4 words, so 8 bytes. Members are initialised in
  // declaration order, so stride must stay declared before bits, which uses it.
  Mono(int w, int h) : width(w), height(h), stride(((w + 15) / 16) * 2), bits(stride * h, 0xFF) {}
  void Set(int x, int y) { bits[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8))); }
  bool Black(int x, int y) const { return !(bits[y * stride + x / 8] & (0x80 >> (x % 8))); }
  MonoBits View() const { return {bits.data(), width, height, stride}; }
};

// The stretch rule one pixel at a time: a target pixel covers source
// [floor(i*sw/dw), floor((i+1)*sw/dw)), at least one pixel; black wins.
QRgb Reference(const Mono& m, const QRect& d, const QRect& s, int x, int y) {
  auto span = [](int i, int start, int len, int dlen) {
    long a = start + long(i) * len / dlen, b = start + long(i + 1) * len / dlen;
    // When enlarging, the range can be empty and is widened to one pixel: from 61 to 122, target 0
    // gives [0, 0) and becomes [0, 1). From 61 to 15, target 1 covers [4, 8).
    return std::pair<long, long>(a, std::max(b, a + 1));
  };
  auto [x0, x1] = span(x - d.x(), s.x(), s.width(), d.width());
  auto [y0, y1] = span(y - d.y(), s.y(), s.height(), d.height());
  // Clipped only after scaling, so the scale still follows the full rectangles. In the last case
  // below, target x = 14 is step 19 and maps to 50 + 19 * 30 / 50 = 61, just past the source, so
  // it stays untouched.
  x0 = std::max(x0, 0L), y0 = std::max(y0, 0L);
  x1 = std::min<long>(x1, m.width), y1 = std::min<long>(y1, m.height);
  if (x0 >= x1 || y0 >= y1) return kUntouched;
  for (long sy = y0; sy < y1; ++sy)
    for (long sx = x0; sx < x1; ++sx)
      if (m.Black(int(sx), int(sy))) return kGrey;
  return kWhite;
}

TEST(Gdi, StretchMatchesThePixelRuleAtEveryScale) {
  // The fixed seed gives the same picture on each run, so a failure can be repeated.
  std::mt19937 random(7);
  Mono m(61, 37);
  for (int i = 0; i < 120; ++i) m.Set(random() % 61, random() % 37);
  struct Case {
    QRect dest, src;
  } cases[] = {
      {{0, 0, 61, 37}, {0, 0, 61, 37}},      // 1:1
      {{3, 2, 40, 30}, {5, 4, 40, 30}},      // 1:1, shifted
      {{0, 0, 122, 74}, {0, 0, 61, 37}},     // doubled
      {{1, 1, 90, 33}, {0, 0, 30, 11}},      // tripled
      {{0, 0, 15, 9}, {0, 0, 61, 37}},       // about a quarter
      {{0, 0, 20, 12}, {0, 0, 61, 37}},      // a third, uneven
      {{-5, -3, 50, 50}, {50, 30, 30, 30}},  // partly outside both
  };
  for (const Case& c : cases) {
    // Larger than every target rectangle, so pixels written outside a target show up as changed.
    QImage dest(130, 80, QImage::Format_RGB32);
    dest.fill(kUntouched);
    // Black is drawn as grey here, which shows that the passed colours are used.
    StretchMonoBlt(dest, c.dest, m.View(), c.src, kGrey, kWhite);
    for (int y = 0; y < dest.height(); ++y) {
      for (int x = 0; x < dest.width(); ++x) {
        QRgb expected = c.dest.contains(x, y) ? Reference(m, c.dest, c.src, x, y) : kUntouched;
        ASSERT_EQ(dest.pixel(x, y), expected) << x << "," << y << " dest " << c.dest.x() << ","
                                              << c.dest.width() << " src " << c.src.width();
      }
    }
  }
}

TEST(Gdi, InvertedCopySwapsTheColours) {
  Mono m(8, 1);
  m.Set(0, 0);
  QImage dest(8, 1, QImage::Format_RGB32);
  // Pixel 0 is black in the source and gets the colour passed for white; pixel 1 gets the other.
  StretchMonoBlt(dest, {0, 0, 8, 1}, m.View(), {0, 0, 8, 1}, kBlack, kWhite, BlitRop::kNotSrcCopy);
  EXPECT_EQ(dest.pixel(0, 0), kWhite);
  EXPECT_EQ(dest.pixel(1, 0), kBlack);
}

TEST(Gdi, XorRectangleTwiceRestoresThePicture) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(kGrey);
  QImage before = image.copy();
  auto xorRectangle = [&] {
    DeviceContext dc(image);
    dc.SelectPen(Qt::white);
    dc.SelectHollowBrush();
    dc.SetRop2(DrawMode::kXorPen);
    dc.Rectangle(5, 5, 20, 15);
  };
  xorRectangle();
  EXPECT_NE(image, before);
  EXPECT_EQ(image.pixel(5, 5), 0xFF7F7F7Fu);  // grey xor white
  EXPECT_EQ(image.pixel(10, 10), kGrey);      // hollow inside
  xorRectangle();
  EXPECT_EQ(image, before);
}

}  // namespace
}  // namespace pixtra::win
