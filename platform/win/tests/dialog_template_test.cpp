#include "platform/win/dialog_template.h"

#include <gtest/gtest.h>

namespace pixtra::win {
namespace {

DialogTemplate Toolbar() {
  DialogTemplate d;
  d.style = 0x50000000;
  d.cx = 327;
  d.cy = 50;
  d.items.push_back(DialogItem{1, 1, 32, 24, 400, 0x5000000B, "BUTTON", "", {}});
  d.items.push_back(DialogItem{225, 13, 32, 12, 415, 0x5000000B, "BorBtn", "Info", {7, 8}});
  return d;
}

TEST(DialogTemplate, LayoutOfTheWindows3Template) {
  auto bytes = EncodeDialogTemplate(Toolbar());
  ASSERT_TRUE(bytes);
  // style, count, x, y, cx, cy, then menu, class and caption as empty strings.
  const std::vector<uint8_t> head = {0x00, 0x00, 0x00, 0x50, 2, 0, 0, 0,
                                     0,    0x47, 0x01, 50,   0, 0, 0, 0};
  ASSERT_GE(bytes->size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->begin() + 16), head);
  // The first item: x, y, cx, cy, id (400 = 0x190), style, "BUTTON", "", no extra bytes.
  const std::vector<uint8_t> item = {1, 0,    1,   0,   32,  0,   24,  0,   0x90, 0x01, 0x0B, 0,
                                     0, 0x50, 'B', 'U', 'T', 'T', 'O', 'N', 0,    0,    0};
  EXPECT_EQ(std::vector<uint8_t>(bytes->begin() + 16, bytes->begin() + 16 + 23), item);
  EXPECT_EQ(DecodeDialogTemplate(*bytes), Toolbar());
}

TEST(DialogTemplate, FontEntryOnlyWithSetFont) {
  DialogTemplate d = Toolbar();
  d.style |= kDsSetFont;
  d.pointSize = 8;
  d.face = "Helv";
  d.caption = "Zooming  Einstellung";
  auto bytes = EncodeDialogTemplate(d);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(DecodeDialogTemplate(*bytes), d);
}

TEST(DialogTemplate, PredefinedClassBytesAndShortInput) {
  auto bytes = *EncodeDialogTemplate(Toolbar());
  // Every cut of the template is refused, never read past its end.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(DecodeDialogTemplate(std::span(bytes.data(), n))) << n;
  }
  // A class given as the one-byte code 0x82 reads as "STATIC".
  DialogTemplate one;
  one.items.push_back(DialogItem{0, 0, 10, 10, 5, 0, "X", "t", {}});
  auto b = *EncodeDialogTemplate(one);
  size_t at = 13 + 3 + 14;  // header with three empty strings, then the item's fixed part
  ASSERT_EQ(b[at], 'X');
  b[at] = 0x82;
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(at) + 1);  // the name's zero byte
  auto decoded = DecodeDialogTemplate(b);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->items[0].className, "STATIC");
  EXPECT_EQ(decoded->items[0].text, "t");
}

}  // namespace
}  // namespace pixtra::win
