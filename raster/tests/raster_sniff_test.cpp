// Formats told by content: every format we write is known again by its bytes,
// whatever its name.

#include "raster/raster_sniff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ascii_bitmap.h"
#include "raster/raster_file.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

TEST(RasterSniff, EveryWrittenFormatIsKnownByItsBytesWithoutItsName) {
  testing::TempDir dir;
  RasterState state;
  const RasterImage image = testing::FromAscii("*--*\n-**-\n*--*\n");
  for (const char* ext : {"bmp", "tif", "pcx", "img", "pbm", "ras"}) {
    const std::string named = (dir.Path() / (std::string("a.") + ext)).string();
    // The copy's name has no dot and so no extension, for instance "bare-tif". Only the bytes are
    // left to tell the formats apart, both for the sniffer and for the loader below.
    const std::string bare = (dir.Path() / (std::string("bare-") + ext)).string();
    ASSERT_TRUE(SaveImageFile(state, image, named)) << ext;
    std::filesystem::copy_file(named, bare);
    const RasterSignature* s = SniffRasterFile(bare);
    ASSERT_NE(s, nullptr) << ext;
    RasterImage read;
    ASSERT_TRUE(LoadImageFileByContent(state, read, bare)) << ext << state.lastRasterMessage;
    EXPECT_EQ(testing::ToAscii(read), testing::ToAscii(image)) << ext << " as " << s->name;
  }
}

TEST(RasterSniff, ShortAndUnknownHeadsMatchNothing) {
  // Each head stops short of a full signature or belongs to no format known here. "II*" lacks the
  // zero byte that ends the TIFF mark 42. The last one is built with a count because a literal of
  // NUL characters would convert to an empty string.
  const std::string heads[] = {"", "B", "P", "P7\n", "II*", "hello world", std::string(3, '\0')};
  for (const std::string& h : heads) {
    EXPECT_EQ(SniffRasterBytes({reinterpret_cast<const uint8_t*>(h.data()), h.size()}), nullptr)
        << h;
  }
  testing::TempDir dir;
  RasterState state;
  RasterImage read;
  // No file of this name was created, so a missing file gives the same message as unknown content.
  EXPECT_FALSE(LoadImageFileByContent(state, read, (dir.Path() / "none").string()));
  EXPECT_EQ(state.lastRasterMessage, "Kein ladbares Rasterformat");
}

}  // namespace
}  // namespace pixtra::raster
