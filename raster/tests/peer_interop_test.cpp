// Our codecs against the converters of netpbm and libtiff: their files load
// here with the same pixels (and resolution where stored), ours load there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ascii_bitmap.h"
#include "pnm_image.h"
#include "raster/raster_file.h"
#include "raster/resolution.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::FromAscii;
using testing::PnmToAscii;
using testing::ReadBytes;
using testing::TempDir;
using testing::ToAscii;

// Odd width (padding in every format), runs long and short, single pixels.
const char* kDrawing =
    "*******************************************\n"
    "*-----------------------------------------*\n"
    "*--***-------*-*-*-*-*-*-*-*-*-------***--*\n"
    "*--***---------------------------*---***--*\n"
    "*-----------------------------------------*\n"
    "*--****************************************\n"
    "----------------------------------------*--\n"
    "-*-----------------------------------------\n"
    "*******************************************\n";

bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command over files of our own temp directory.
bool RunShell(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p :
         {"pbmtext", "ppmtobmp", "bmptopnm", "pnmtotiff", "tifftopnm", "tiffcp", "ppmtopcx",
          "pcxtoppm", "pbmtogem", "gemtopnm", "pnmtorast", "rasttopnm"}) {
      if (!HaveProgram(p)) GTEST_SKIP() << p << " missing (netpbm, libtiff-tools)";
    }
    RasterState state;
    ASSERT_TRUE(SaveRasterFile(state, FromAscii(kDrawing), Path("ref.pbm")));
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  std::string Load(const std::string& name, int32_t* xPpm = nullptr, int32_t* yPpm = nullptr) {
    RasterState state;
    RasterImage image;
    EXPECT_TRUE(LoadRasterFile(state, image, Path(name)))
        << name << ": " << state.lastRasterMessage;
    if (xPpm) *xPpm = image.info ? image.info->biXPelsPerMeter : -1;
    if (yPpm) *yPpm = image.info ? image.info->biYPelsPerMeter : -1;
    return ToAscii(image);
  }
  TempDir dir_;
};

struct PeerFormat {
  const char* extension;
  const char* toFormat;    // PBM on stdin, the format on stdout
  const char* fromFormat;  // the format on stdin, PNM on stdout
};

const PeerFormat kFormats[] = {
    {"bmp", "ppmtobmp", "bmptopnm"},
    {"tif", "pnmtotiff", "tifftopnm"},
    {"pcx", "ppmtopcx", "pcxtoppm"},
    {"img", "pbmtogem", "gemtopnm"},
    {"ras", "pnmtorast -standard", "rasttopnm"},
    {"pbm", "pnmtopnm", "pnmtopnm"},
};

// netpbm's pnmtorast (11.01) drops the pixels right of the last multiple
// of 16 in depth-1 files (its own rasttopnm reads them back lost as well), so
// its input is widened to 48 pixels.
std::string Widened(const char* art) {
  std::string out;
  for (const std::string& row : testing::AsciiRows(art)) out += row + "----*\n";
  return out;
}

TEST_F(PeerTest, PeerFilesLoadWithTheSamePixels) {
  const std::string wide = Widened(kDrawing);
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, FromAscii(wide), Path("wide.pbm")));
  for (const PeerFormat& f : kFormats) {
    const bool ras = std::string(f.extension) == "ras";
    const std::string name = std::string("peer.") + f.extension;
    ASSERT_TRUE(RunShell(std::string(f.toFormat) + " < '" + Path(ras ? "wide.pbm" : "ref.pbm") +
                         "' > '" + Path(name) + "'"))
        << f.toFormat;
    EXPECT_EQ(Load(name), ras ? wide : kDrawing) << f.toFormat;
  }
}

TEST_F(PeerTest, OurFilesLoadInPeersWithTheSamePixels) {
  RasterState state;
  const RasterImage drawing = FromAscii(kDrawing);
  for (const PeerFormat& f : kFormats) {
    const std::string name = std::string("ours.") + f.extension;
    ASSERT_TRUE(SaveRasterFile(state, drawing, Path(name))) << state.lastRasterMessage;
    ASSERT_TRUE(RunShell(std::string(f.fromFormat) + " < '" + Path(name) + "' > '" +
                         Path(name + ".pnm") + "'"))
        << f.fromFormat;
    EXPECT_EQ(PnmToAscii(ReadBytes(Path(name + ".pnm"))).value_or("unreadable"), kDrawing)
        << f.fromFormat;
  }
}

TEST_F(PeerTest, PackBitsAndRowsPerStripTiffFromTiffcpLoads) {
  ASSERT_TRUE(RunShell("pnmtotiff < '" + Path("ref.pbm") + "' > '" + Path("plain.tif") + "'"));
  for (const char* options : {"-c packbits", "-c packbits -r 1", "-c none -r 2"}) {
    ASSERT_TRUE(RunShell(std::string("tiffcp ") + options + " '" + Path("plain.tif") + "' '" +
                         Path("copy.tif") + "'"));
    EXPECT_EQ(Load("copy.tif"), kDrawing) << options;
  }
}

TEST_F(PeerTest, TextFromPbmtextRoundTripsThroughEveryFormat) {
  // A bigger drawing from an independent source, through every format of
  // ours and back to PBM, compared by netpbm's own PBM.
  ASSERT_TRUE(RunShell("pbmtext 'Pixtra 1994' > '" + Path("text.pbm") + "'"));
  const std::string text = Load("text.pbm");
  for (const PeerFormat& f : kFormats) {
    RasterState state;
    RasterImage image;
    ASSERT_TRUE(LoadRasterFile(state, image, Path("text.pbm")));
    const std::string name = std::string("text.") + f.extension;
    ASSERT_TRUE(SaveRasterFile(state, image, Path(name)));
    EXPECT_EQ(Load(name), text) << f.extension;
  }
}

TEST_F(PeerTest, PbmtogemScanLineRepeatsLoad) {
  // Blank rows above and below the text come out as scan-line repeats.
  ASSERT_TRUE(RunShell("pbmtext 'Pixtra' > '" + Path("text.pbm") + "'"));
  ASSERT_TRUE(RunShell("pbmtogem < '" + Path("text.pbm") + "' > '" + Path("text.img") + "'"));
  const std::vector<uint8_t> gem = ReadBytes(Path("text.img"));
  const uint8_t repeat[] = {0, 0, 0xFF};
  ASSERT_NE(std::search(gem.begin(), gem.end(), std::begin(repeat), std::end(repeat)), gem.end());
  EXPECT_EQ(Load("text.img"), Load("text.pbm"));
}

TEST_F(PeerTest, ResolutionsWherePeersStoreThem) {
  int32_t x = 0, y = 0;
  // pnmtotiff states pixels per inch with ResolutionUnit 2: 300 and 200 dpi.
  ASSERT_TRUE(RunShell("pnmtotiff -xresolution 300 -yresolution 200 < '" + Path("ref.pbm") +
                       "' > '" + Path("res.tif") + "'"));
  Load("res.tif", &x, &y);
  EXPECT_EQ(x, 11810);
  EXPECT_EQ(y, 7873);
  // pbmtogem writes a pixel size of 372 micrometres.
  ASSERT_TRUE(RunShell("pbmtogem < '" + Path("ref.pbm") + "' > '" + Path("res.img") + "'"));
  Load("res.img", &x, &y);
  EXPECT_EQ(x, 1000000 / 372);
  // ppmtopcx fills the dpi words with the image size.
  ASSERT_TRUE(RunShell("ppmtopcx < '" + Path("ref.pbm") + "' > '" + Path("res.pcx") + "'"));
  Load("res.pcx", &x, &y);
  EXPECT_EQ(x, DpiToPpm(43));
  EXPECT_EQ(y, DpiToPpm(9));
  // ppmtobmp stores no resolution.
  ASSERT_TRUE(RunShell("ppmtobmp < '" + Path("ref.pbm") + "' > '" + Path("res.bmp") + "'"));
  Load("res.bmp", &x, &y);
  EXPECT_EQ(x, 0);
  // PBM and Sun raster store none: 300 dpi.
  ASSERT_TRUE(
      RunShell("pnmtorast -standard < '" + Path("ref.pbm") + "' > '" + Path("res.ras") + "'"));
  Load("res.ras", &x, &y);
  EXPECT_EQ(x, kDefaultPixelsPerMetre);
}

TEST_F(PeerTest, RunLengthSunRasterOfPnmtorastIsRefused) {
  ASSERT_TRUE(RunShell("pnmtorast < '" + Path("ref.pbm") + "' > '" + Path("rle.ras") + "'"));
  RasterState state;
  RasterImage image;
  EXPECT_FALSE(LoadRasterFile(state, image, Path("rle.ras")));
  EXPECT_EQ(state.lastRasterMessage, "Falscher Sun RAS ras_type");
}

}  // namespace
}  // namespace pixtra::raster
