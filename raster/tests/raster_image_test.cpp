/*
 * Checks the in-memory image record: how its row stride, info block and bits fit together, and how
 * creating, replacing and clearing keep them in step. Rows are padded to an even number of bytes,
 * and a 1 bit is white because the second palette entry is white. The padding carries no meaning,
 * so comparisons skip it.
 */
#include "raster/raster_image.h"

#include <gtest/gtest.h>

#include "ascii_bitmap.h"

namespace pixtra::raster {
namespace {

using testing::FromAscii;
using testing::ToAscii;

TEST(RasterImageTest, RowStrideIsEvenAndCoversTheWidth) {
  struct Case {
    int width;
    int bytesPerRow;
  };
  // Rows are rounded up to 16 pixels: 17 needs two units and so 4 bytes, and 32767 needs 2048
  // units and so 4096 bytes. Width 0 gives 0.
  for (Case c : {Case{1, 2}, Case{16, 2}, Case{17, 4}, Case{0, 0}, Case{32, 4}, Case{640, 80},
                 Case{32767, 4096}}) {
    EXPECT_EQ(BytesPerRowFor(c.width), c.bytesPerRow) << "width " << c.width;
  }
}

TEST(RasterImageTest, CreatedFromDescriptorTakesSizeResolutionAndBits) {
  RasterImage image;
  image.vectorFile = "old.vaf";
  RasterDesc desc = testing::DescFromAscii("*--\n**-\n", 4000, 5000);
  // The descriptor is moved in and not read afterwards; the checks below use literal values
  // instead.
  CreateImageFromDesc(image, std::move(desc));
  ASSERT_TRUE(image.HasImage());
  EXPECT_EQ(image.bytesPerRow, 2);
  EXPECT_FALSE(image.vectorFile.has_value());
  ImageInfo expected = MakeImageInfo(3, 2, 4000, 5000);
  EXPECT_EQ(*image.info, expected);
  // Two rows of 2 bytes each, padding included.
  EXPECT_EQ(image.info->biSizeImage, 4u);
  EXPECT_EQ(ToAscii(image), "*--\n**-\n");
  EXPECT_TRUE(image.IsBlack(1, 1));
  EXPECT_FALSE(image.IsBlack(2, 1));
}

TEST(RasterImageTest, InfoBlockEncodesAsTwoColourDibHeader) {
  auto b = EncodeImageInfo(MakeImageInfo(640, 480, 11810, 11810));
  // Forty header bytes followed by two palette entries of four bytes. Numbers are little-endian:
  // 640 is 0x0280 and is stored as 0x80, 2.
  const uint8_t expected[48] = {40,   0,    0, 0, 0x80, 2,    0,   0,
                                0xE0, 1,    0, 0,                       // size, width, height
                                1,    0,    1, 0, 0,    0,    0,   0,   // planes, bits, compression
                                0x00, 0x96, 0, 0,                       // 80 × 480 = 38400
                                0x22, 0x2E, 0, 0, 0x22, 0x2E, 0,   0,   // 11810 ppm
                                0,    0,    0, 0, 0,    0,    0,   0,   // colours used, important
                                0,    0,    0, 0, 255,  255,  255, 0};  // black, white
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()),
            std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST(RasterImageTest, DerivedValuesOfTheStatusLineAndInfoDialog) {
  RasterImage image;
  // The stride is 80 bytes, so the bitmap has 38400. No resolution is passed, so the 299 dpi below
  // rest on the default of CreateBlankImage.
  CreateBlankImage(image, 640, 480);
  EXPECT_EQ(ImageKByte(image), 76);
  EXPECT_EQ(IntermediateFileSize(image), 76872);
  EXPECT_EQ(ImageXDpi(image), 299);
  EXPECT_EQ(ImageYDpi(image), 299);
}

TEST(RasterImageTest, ReplacingAndClearingResetTheRecord) {
  RasterImage image = FromAscii("**\n");
  image.vectorFile = "a.vaf";
  // The new size changes the stride from 2 to 4, so the buffer has to be sized again: 4 × 3 rows =
  // 12 bytes. The vector file of the old picture goes too.
  CreateBlankImage(image, 17, 3, /*black=*/true);
  EXPECT_EQ(image.bytesPerRow, 4);
  EXPECT_EQ(image.bitmap.size(), 12u);
  EXPECT_FALSE(image.vectorFile);
  EXPECT_EQ(ToAscii(image), "*****************\n*****************\n*****************\n");
  ClearImage(image);
  EXPECT_FALSE(image.HasImage());
  EXPECT_TRUE(image.bitmap.empty());
  // A cleared image must be indistinguishable from one that was never filled.
  EXPECT_EQ(image, RasterImage{});
}

TEST(RasterImageTest, EqualityIgnoresThePaddingBits) {
  RasterImage a = FromAscii("*-*\n");
  RasterImage b = a;
  b.bitmap[0] ^= 0x1F;  // bits right of the width
  // Three pixels use only the top bits of the first byte; the second byte exists just to make the
  // stride even and is all padding.
  b.bitmap[1] ^= 0xFF;
  EXPECT_EQ(a, b);
  // One real pixel changes, which shows that the mask for the padding does not hide the picture
  // itself.
  b.SetPixel(1, 0, true);
  EXPECT_NE(a, b);
  EXPECT_EQ(ToAscii(b), "***\n");
}

TEST(RasterImageTest, DescriptorForWritersCarriesSizeAndResolution) {
  RasterImage image = FromAscii("*\n-\n*\n", 47244, 100);
  RasterDesc desc = DescFromImage(image);
  EXPECT_EQ(desc.width, 1);
  EXPECT_EQ(desc.height, 3);
  EXPECT_EQ(desc.bytesPerRow, 2);
  EXPECT_EQ(desc.imageSize, 6u);
  EXPECT_EQ(desc.xResolution, 47244);
  EXPECT_EQ(desc.yResolution, 100);
  // The descriptor holds geometry and resolution only, so a writer cannot take pixels from it. The
  // image size is still set, at 2 bytes × 3 rows.
  EXPECT_TRUE(desc.bits.empty());
}

}  // namespace
}  // namespace pixtra::raster
