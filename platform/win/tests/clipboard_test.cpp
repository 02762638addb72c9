/*
 * Puts a small bitmap and then a text on the clipboard and reads each back, also checking that the
 * text displaces the bitmap.
 */
#include "platform/win/clipboard.h"

#include <gtest/gtest.h>

namespace pixtra::win {
namespace {

TEST(Clipboard, MonochromeBitmapsAndTextRoundTrip) {
  // 19 x 3: a row stride of 4 bytes, so padding bytes must stay out.
  MonoBitmap in{19, 3, 4, std::vector<uint8_t>(12, 0xFF)};
  auto black = [&](int x, int y) {
    // Clears one bit, highest bit leftmost, since 0 is black: (18, 1) is byte 1 * 4 + 2 = 6, mask
    // 0x20.
    in.bits[y * 4 + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  black(0, 0);
  black(18, 1);
  black(9, 2);
  SetClipboardBitmap(in.View());
  ASSERT_TRUE(ClipboardHasBitmap());
  auto out = GetClipboardBitmap();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->width, 19);
  EXPECT_EQ(out->height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 19; ++x) {
      bool a = !(in.bits[y * 4 + x / 8] & (0x80 >> (x % 8)));
      // Uses the result's own stride, which need not be the 4 bytes of the input.
      bool b = !(out->bits[y * out->bytesPerRow + x / 8] & (0x80 >> (x % 8)));
      EXPECT_EQ(a, b) << x << "," << y;
    }
  SetClipboardText("Pixtra für Windows");
  EXPECT_EQ(GetClipboardText(), "Pixtra für Windows");
  EXPECT_FALSE(ClipboardHasBitmap());
}

}  // namespace
}  // namespace pixtra::win
