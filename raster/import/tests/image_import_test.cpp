// Files made by the peers (ImageMagick, libtiff's tiffcp, img2pdf) load with
// the drawing's pixels and resolution; our PNG and G4 TIFF files load in the
// peers; hostile files are refused with a message.

#include "raster/image_import.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "import_fixtures.h"
#include "raster/raster_file.h"
#include "raster/resolution.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::DifferentPixels;
using testing::Drawing;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Asks the shell through `command -v`, whose exit status is 0 when the program is on the PATH. The
// name goes into the command unquoted, so it must be a plain program name.
bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// ImageMagick's own program, not whatever else is called convert.
std::string ImageMagick() { return HaveProgram("convert-im6.q16") ? "convert-im6.q16" : "convert"; }

// Gives a test its own scratch directory with the drawing saved in it as ref.pbm, from which the
// peers make their files. gtest builds a new fixture for each test, so files made in one test are
// not there in the next.
class PeerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& p : {std::string("tiffcp"), std::string("img2pdf"), ImageMagick()}) {
      // GTEST_SKIP returns from SetUp, and gtest then leaves out the test's body. A machine
      // without the peers thus reports skipped tests, not failed ones.
      if (!HaveProgram(p)) GTEST_SKIP() << p << " missing (libtiff-tools, img2pdf, imagemagick)";
    }
    RasterState state;
    // The shell commands read this file, so a failed save has to stop here: after a fatal failure
    // in SetUp gtest does not run the test's body.
    ASSERT_TRUE(SaveRasterFile(state, drawing_, Path("ref.pbm")));
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  // Runs a shell command in the scratch directory.
  void Shell(const std::string& command) {
    // The parentheses make the error output of the whole && chain go to standard output, not just
    // that of its last command. A failed ASSERT leaves Shell but not the test that called it; the
    // test goes on and fails again at the file that was not made.
    ASSERT_EQ(std::system(("cd '" + dir_.Path().string() + "' && (" + command + ") 2>&1").c_str()),
              0)
        << command;
  }
  RasterImage Import(const std::string& name, const ImportOptions& options = {},
                     ImportReport* report = nullptr) {
    RasterState state;
    RasterImage image;
    // EXPECT, because gtest's ASSERT macros need a function that returns void. After a failed
    // import the image is returned all the same, so a caller that goes on to use image.info has to
    // check HasImage first.
    EXPECT_TRUE(ImportImageFile(state, image, Path(name), options, report))
        << name << ": " << state.lastRasterMessage;
    return image;
  }

  // Neither side fits the units the files are stored in: 301 is 37 × 8 + 5, so a bilevel row ends
  // in a partly used byte, and with tiles of 64 × 32 the last column holds 45 pixels and the last
  // row of tiles 11 lines.
  RasterImage drawing_ = Drawing(301, 203, 3);
  TempDir dir_;
};

struct PeerCase {
  const char* name;
  // Runs in the scratch directory after the commands of the rows above it, so it must make its own
  // intermediate files: g0.tif and g8.tif are written again by several rows with different
  // options.
  const char* command;  // makes `name` from ref.pbm; IM stands for ImageMagick
  // In pixels per metre, compared exactly with both axes of the loaded picture.
  int32_t ppm;          // resolution expected
  // Out of 301 × 203 = 61103 pixels, so the 300 granted to the JPEG files is about half a percent.
  // Lossless files get 0.
  int64_t tolerance;    // pixels allowed to differ (lossy files)
  // Expected value of ImportReport::thresholded. It is true for grey.pgm too, although that
  // picture holds just black and white: a grey file goes through the threshold even when two
  // levels are all it has.
  bool thresholded;
};

// 300 dpi is 300 / 0.0254 = 11811.02 pixels per metre. The table expects 11811 or 11810 depending
// on how the file states it, so a change in the rounding shows up here. PBM and PGM have no field
// for a resolution; their 11810 is what the importer assumes. 100 pixels per centimetre come out
// as exactly 10000.
const PeerCase kPeerCases[] = {
    {"bilevel.png", "IM ref.pbm -density 300 -units PixelsPerInch bilevel.png", 11811, 0, false},
    {"grey.png", "IM ref.pbm -define png:color-type=0 -define png:bit-depth=8 grey.png", 11810, 0,
     true},
    {"colour.png", "IM ref.pbm -fill '#b00020' -opaque black PNG24:colour.png", 11810, 0, true},
    {"palette.png", "IM ref.pbm -fill '#2040c0' -opaque black -type Palette -colors 4 palette.png",
     11810, 0, false},
    {"alpha.png", "IM ref.pbm -transparent white -type TrueColorAlpha alpha.png", 11810, 0, true},
    {"grey.jpg",
     "IM ref.pbm -density 200 -units PixelsPerInch -depth 8 -type Grayscale -quality 85 grey.jpg",
     7873, 300, true},
    {"colour.jpg", "IM ref.pbm -fill '#b00020' -opaque black -quality 90 colour.jpg", 11810, 300,
     true},
    {"g4.tif", "IM ref.pbm -density 300 -units PixelsPerInch g0.tif && tiffcp -c g4 g0.tif g4.tif",
     11810, 0, false},
    {"lzw.tif",
     "IM ref.pbm -density 300 -units PixelsPerInch g0.tif && tiffcp -c lzw g0.tif lzw.tif", 11810,
     0, false},
    {"tiled.tif", "IM ref.pbm g0.tif && tiffcp -c zip -t -w 64 -l 32 g0.tif tiled.tif", 11810, 0,
     false},
    {"zip-grey.tif",
     "IM ref.pbm -depth 8 -type Grayscale -units PixelsPerCentimeter -density 100 "
     "g8.tif && tiffcp -c zip g8.tif zip-grey.tif",
     10000, 0, true},
    {"jpeg.tif",
     "IM ref.pbm -depth 8 -type Grayscale g8.tif && tiffcp -c jpeg -r 16 g8.tif jpeg.tif", 11810,
     300, true},
    {"rgb.tif", "IM ref.pbm -type TrueColor -depth 8 -compress LZW rgb.tif", 11810, 0, true},
    {"msb.tif", "IM ref.pbm -endian MSB -compress none msb.tif", 11810, 0, false},
    {"magick.bmp", "IM ref.pbm -density 300 -units PixelsPerInch -type Bilevel magick.bmp", 11811,
     0, false},
    {"plain.pbm", "IM ref.pbm -compress none plain.pbm", 11810, 0, false},
    {"grey.pgm", "IM ref.pbm -depth 8 grey.pgm", 11810, 0, true},
    {"plain.pgm", "IM ref.pbm -depth 8 -compress none plain.pgm", 11810, 0, true},
    {"colour.ppm", "IM ref.pbm -fill '#b00020' -opaque black -depth 16 colour.ppm", 11810, 0, true},
    {"scan.pdf", "IM ref.pbm -density 300 -units PixelsPerInch s.png && img2pdf s.png -o scan.pdf",
     11810, 0, true},
};

TEST_F(PeerFileTest, EachKindLoadsWithTheDrawingsPixelsAndResolution) {
  for (const PeerCase& c : kPeerCases) {
    std::string command = c.command;
    // Searches from the start again after each replacement, which ends because neither program
    // name contains "IM ". Two characters are replaced and the blank stays: "IM ref.pbm g0.tif"
    // becomes "convert ref.pbm g0.tif".
    for (size_t at; (at = command.find("IM ")) != std::string::npos;) {
      command.replace(at, 2, ImageMagick());
    }
    Shell(command);
    ImportReport report;
    const RasterImage image = Import(c.name, {}, &report);
    // The checks below read image.info and compare pixel by pixel, so a missing picture or a wrong
    // size ends the test here, while a wrong pixel count or resolution lets the remaining cases
    // run.
    ASSERT_TRUE(image.HasImage()) << c.name;
    ASSERT_EQ(image.Width(), drawing_.Width()) << c.name;
    ASSERT_EQ(image.Height(), drawing_.Height()) << c.name;
    EXPECT_LE(DifferentPixels(image, drawing_), c.tolerance) << c.name;
    EXPECT_EQ(image.info->biXPelsPerMeter, c.ppm) << c.name;
    EXPECT_EQ(image.info->biYPelsPerMeter, c.ppm) << c.name;
    EXPECT_EQ(report.thresholded, c.thresholded) << c.name;
    // The message is evaluated only when the expectation fails, that is when there is a first
    // warning to index.
    EXPECT_TRUE(report.warnings.empty()) << c.name << ": " << report.warnings[0];
  }
}

TEST_F(PeerFileTest, PagesOfATwoPageTiffAndInvertedInput) {
  const RasterImage second = Drawing(301, 203, 1);
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, second, Path("second.pbm")));
  Shell(ImageMagick() + " ref.pbm a.tif && " + ImageMagick() +
        " second.pbm b.tif && tiffcp -c g4 a.tif b.tif two.tif");
  ImportReport report;
  // Without a page in the options the first one is loaded; the report still counts the pages of
  // the whole file.
  EXPECT_EQ(DifferentPixels(Import("two.tif", {}, &report), drawing_), 0);
  EXPECT_EQ(report.pages, 2);
  ImportOptions page2;
  page2.page = 2;
  EXPECT_EQ(DifferentPixels(Import("two.tif", page2), second), 0);

  page2.page = 3;
  RasterImage image;
  EXPECT_FALSE(ImportImageFile(state, image, Path("two.tif"), page2));
  // Page numbers start at 1, so 3 is the first one past the end. The two messages also pin the
  // plural: "2 Seiten" here, "1 Seite" for the BMP below.
  EXPECT_EQ(state.lastRasterMessage, "Seite 3 gibt es nicht: die Datei hat 2 Seiten");
  ASSERT_TRUE(SaveRasterFile(state, second, Path("one.bmp")));
  page2.page = 2;
  EXPECT_FALSE(ImportImageFile(state, image, Path("one.bmp"), page2));
  EXPECT_EQ(state.lastRasterMessage, "Seite 2 gibt es nicht: die Datei hat 1 Seite");

  ImportOptions invert;
  invert.invert = true;
  Shell(ImageMagick() + " ref.pbm -negate negative.png");
  // The negation makes the ink white and the invert option turns it back, so the result must match
  // the drawing without a single differing pixel.
  EXPECT_EQ(DifferentPixels(Import("negative.png", invert), drawing_), 0);
}

TEST_F(PeerFileTest, DeskewStraightensAScanTurnedByTwoDegrees) {
  const RasterImage page = Drawing(900, 640, 3);
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, page, Path("page.pbm")));
  // ImageMagick turns clockwise and grows the canvas; the crop keeps the size.
  Shell(ImageMagick() +
        " page.pbm -background white -rotate 2 -gravity center -crop 900x640+0+0 +repage "
        "-type Grayscale turned.png");
  ImportOptions options;
  options.deskew = true;
  ImportReport report;
  const RasterImage straight = Import("turned.png", options, &report);
  // The angle is an optional, read in the next line, so it has to be present first.
  ASSERT_TRUE(report.skewDegrees);
  // Fixes the sign as well as the size: a clockwise turn, as ImageMagick makes it, is reported as
  // positive.
  EXPECT_NEAR(*report.skewDegrees, 2.0, 0.1);
  ASSERT_EQ(straight.Width(), 900);
  // A white drawing on black, turned the same way, straightens the same: the
  // paper the turn brings in at the corners is the picture's paper, black
  // before the inversion, so nothing new becomes ink.
  Shell(ImageMagick() + " turned.png -negate negative.png");
  options.invert = true;
  const RasterImage fromNegative = Import("negative.png", options);
  // Compared with the straightened positive, not with the page: both went through the same turn,
  // so the losses at the stroke edges are the same and cancel out. The limit of 100 is out of 900
  // × 640 = 576000 pixels.
  EXPECT_LT(DifferentPixels(fromNegative, straight), 100);
}

// Our writers' files read by the peers: same pixels, same resolution.
TEST_F(PeerFileTest, OurPngAndG4TiffOpenInThePeers) {
  RasterState state;
  RasterImage image = drawing_;
  // Different from the 300 dpi behind the table above, so a writer that ignored the picture's own
  // resolution and put in a usual one would fail here.
  image.info->biXPelsPerMeter = image.info->biYPelsPerMeter = DpiToPpm(400);
  ASSERT_TRUE(SaveExportImage(state, image, Path("ours.png")));
  ASSERT_TRUE(SaveExportImage(state, image, Path("ours.tif"), SaveFormat::kTiffG4));
  // tiffcp unpacks the G4 data first, so libtiff's decoder has to accept our file before
  // ImageMagick sees it.
  Shell(ImageMagick() + " ours.png back-png.pbm && tiffcp -c none ours.tif plain.tif && " +
        ImageMagick() + " plain.tif back-tif.pbm");
  for (const char* name : {"back-png.pbm", "back-tif.pbm"}) {
    RasterImage back;
    // The peers' results come back as PBM through LoadRasterFile, not through the importer, so an
    // error our PNG or TIFF reader shared with our writer cannot hide.
    ASSERT_TRUE(LoadRasterFile(state, back, Path(name))) << state.lastRasterMessage;
    EXPECT_EQ(DifferentPixels(back, drawing_), 0) << name;
  }
  Shell(ImageMagick() + " ours.png -format '%x %U' info: > png-density.txt && " + ImageMagick() +
        " ours.tif -units PixelsPerInch -format '%x' info: > tif-density.txt");
  const auto text = [&](const char* name) {
    const std::vector<uint8_t> b = ReadBytes(Path(name));
    // std::stod stops at the first character that is not part of the number, so the unit that %U
    // prints after it does no harm.
    return std::string(b.begin(), b.end());
  };
  EXPECT_NEAR(std::stod(text("tif-density.txt")), 400, 0.05) << text("tif-density.txt");
  // PNG states pixels per metre, which ImageMagick shows per centimetre. 157.46 means about 15746
  // per metre; an exact 400 / 0.0254 = 15748.03 would show as 157.48 and miss the tolerance, so
  // this also pins the rounding of DpiToPpm.
  EXPECT_NEAR(std::stod(text("png-density.txt")), 157.46, 0.01) << text("png-density.txt");
  // And ours read back the same.
  for (const char* name : {"ours.png", "ours.tif"}) {
    RasterImage back = Import(name);
    EXPECT_EQ(DifferentPixels(back, drawing_), 0) << name;
    EXPECT_EQ(back.info->biXPelsPerMeter, image.info->biXPelsPerMeter) << name;
  }
}

// The suite's own PCX and TIFF files as ImageMagick sees them: the pixels
// right way round and the TIFF at its size.
TEST_F(PeerFileTest, SuitePcxAndTiffShowRightInImageMagick) {
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, drawing_, Path("suite.pcx")));
  ASSERT_TRUE(SaveRasterFile(state, drawing_, Path("suite.tif")));
  Shell(ImageMagick() + " suite.pcx pcx.pbm && " + ImageMagick() + " suite.tif tif.pbm && " +
        ImageMagick() + " suite.tif -units PixelsPerInch -format '%x' info: > tif-dpi.txt");
  for (const char* name : {"pcx.pbm", "tif.pbm"}) {
    RasterImage back;
    ASSERT_TRUE(LoadRasterFile(state, back, Path(name))) << state.lastRasterMessage;
    EXPECT_EQ(DifferentPixels(back, drawing_), 0) << name;
  }
  const std::vector<uint8_t> dpi = ReadBytes(Path("tif-dpi.txt"));
  EXPECT_NEAR(std::stod(std::string(dpi.begin(), dpi.end())), 300, 0.1);
}

// Our writers replace a file only by a complete one: a cancelled save keeps
// the old file and says nothing, a failed one says why.
TEST(ImportWriterTest, ACancelledOrFailedSaveKeepsTheOldFile) {
  // Stands in for a user who cancels during the save, and keeps the text of a message if one is
  // shown.
  class CancelAtRow : public RasterFrontEnd {
   public:
    explicit CancelAtRow(RasterState& state) : state_(state) {}
    void PumpPendingMessages() override {
      // Counts calls, not rows as such: the save must pump messages at least ten times for the
      // cancel to happen. The drawing has 48 rows, so the tenth call can come while the file is
      // partly written.
      if (++rows_ == 10) state_.rasterCancelRequested = true;
    }
    std::string shown;
    void ShowMessage(const std::string& text, const std::string&) override { shown = text; }

   private:
    RasterState& state_;
    int rows_ = 0;
  };
  TempDir dir;
  const RasterImage drawing = Drawing(64, 48, 2);
  for (SaveFormat format : {SaveFormat::kByExtension, SaveFormat::kTiffG4}) {
    const std::string path = dir.File(format == SaveFormat::kTiffG4 ? "old.tif" : "old.png");
    WriteBytes(path, {'o', 'l', 'd'});
    RasterState state;
    // A new front end for each format, so that the count starts at 0 again.
    CancelAtRow front(state);
    state.frontEnd = &front;
    EXPECT_FALSE(SaveExportImage(state, drawing, path, format));
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(front.shown.empty()) << front.shown;
    // Only the old file may be in the directory. That is why it is removed at the end of the
    // round: otherwise the second format would find two entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "a temporary file was left";
    std::filesystem::remove(path);

    RasterState plain;
    // The directory "missing" does not exist, so the file cannot be created. With no front end in
    // this state, the reason is read from lastRasterMessage.
    EXPECT_FALSE(SaveExportImage(plain, drawing, dir.File("missing/x.png"), format));
    EXPECT_FALSE(plain.lastRasterMessage.empty());
  }
}

// Suite formats found by their content, whatever the name says.
TEST(ImportSniffTest, FormatsByContent) {
  struct Case {
    // A std::string, because some heads contain zero bytes; those are built with an explicit
    // length, as the bare literal would end at the first zero.
    std::string head;
    ImageFormat format;
  };
  const Case cases[] = {
      {std::string("II*\0", 4), ImageFormat::kTiff},
      {std::string("MM\0*", 4), ImageFormat::kTiff},
      {"\x89PNG\r\n\x1a\n", ImageFormat::kPng},
      {"\xff\xd8\xff\xe0", ImageFormat::kJpeg},
      {"%PDF-1.4\n", ImageFormat::kPdf},
      {"P4\n3 3\n", ImageFormat::kPbm},
      {"P1\n# c\n", ImageFormat::kPbm},
      {"\x59\xa6\x6a\x95", ImageFormat::kSunRaster},
      {std::string("BM") + std::string(60, '\0'), ImageFormat::kBmp},
      {"P5\n3 3\n255\n", ImageFormat::kPnm},
      {"P7\nWIDTH 3\n", ImageFormat::kUnknown},
      {"", ImageFormat::kUnknown},
      {"hello", ImageFormat::kUnknown},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.head.data());
    EXPECT_EQ(SniffImageFormat({p, c.head.size()}), c.format) << c.head;
  }
}

TEST(ImportSniffTest, ASuiteFileWithTheWrongNameLoadsByContent) {
  TempDir dir;
  RasterState state;
  const RasterImage drawing = Drawing(40, 30, 2);
  ASSERT_TRUE(SaveRasterFile(state, drawing, dir.File("x.pcx")));
  // The new name has no extension, which leaves the content as the one thing that can tell PCX.
  std::filesystem::rename(dir.File("x.pcx"), dir.File("scan"));
  RasterImage image;
  ImportReport report;
  ASSERT_TRUE(ImportImageFile(state, image, dir.File("scan"), {}, &report))
      << state.lastRasterMessage;
  EXPECT_EQ(report.format, ImageFormat::kPcx);
  EXPECT_EQ(DifferentPixels(image, drawing), 0);
}

// libtiff's and libpng's warnings reach the report once each; what libtiff
// mends by itself in the suite's own TIFF files is not worth one.
TEST(ImportWarningsTest, EachWarningOnceAndNoneForTheSuitesTiff) {
  TempDir dir;
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, Drawing(64, 48, 2), dir.File("suite.tif")));
  RasterImage image;
  ImportReport report;
  ASSERT_TRUE(ImportImageFile(state, image, dir.File("suite.tif"), {}, &report));
  EXPECT_TRUE(report.warnings.empty()) << report.warnings[0];

  // A PNG whose text chunk has a broken CRC: libpng warns and skips it.
  ASSERT_TRUE(SaveExportImage(state, Drawing(64, 48, 2), dir.File("d.png")));
  std::vector<uint8_t> png = ReadBytes(dir.File("d.png"));
  const uint8_t text[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0, 0, 0, 0};
  // 33 is the 8 bytes of the PNG signature plus the IHDR chunk of 25: length 4, type 4, data 13,
  // CRC 4.
  png.insert(png.begin() + 33, std::begin(text), std::end(text));  // after IHDR
  // The same chunk a second time, so libpng has two reasons to give the same warning; the single
  // entry expected below shows that repeats are dropped.
  png.insert(png.begin() + 33, std::begin(text), std::end(text));
  ImportReport pngReport;
  ASSERT_TRUE(ImportImageData(state, image, png, {}, &pngReport)) << state.lastRasterMessage;
  ASSERT_EQ(pngReport.warnings.size(), 1u);
  EXPECT_NE(pngReport.warnings[0].find("CRC"), std::string::npos) << pngReport.warnings[0];
}

// A valid file of each kind, written by our writers or libtiff, to cut and
// corrupt for the hostile table.
std::vector<uint8_t> ValidFile(const TempDir& dir, const char* kind) {
  RasterState state;
  RasterImage image = Drawing(64, 48, 2);
  const std::string path = dir.File(std::string("valid.") + kind);
  if (std::string(kind) == "png") {
    EXPECT_TRUE(SaveExportImage(state, image, path));
  } else {
    // Anything but "png" gives a G4 TIFF, and kind is also the file's extension.
    EXPECT_TRUE(SaveExportImage(state, image, path, SaveFormat::kTiffG4));
  }
  return ReadBytes(path);
}

void Put32Be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Overwrites four bytes in place, highest first: 40000 is 0x9C40 and becomes 00 00 9C 40. The
  // vector must already reach at + 4.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

constexpr const char* kTooLarge = "Bild zu groß: höchstens 32767 × 32767 Pixel";

TEST(ImportHostileTest, RefusedWithAMessage) {
  TempDir dir;
  const std::vector<uint8_t> png = ValidFile(dir, "png");
  const std::vector<uint8_t> tif = ValidFile(dir, "tif");
  // IHDR's width and height, with the chunk's CRC made to fit.
  const auto pngOfSize = [&](uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = png;
    Put32Be(b, 16, width);
    Put32Be(b, 20, height);
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. Left as it was,
    // it would no longer match, and the file could be refused for that and not for its size.
    Put32Be(b, 29, static_cast<uint32_t>(crc32(0, &b[12], 17)));
    return b;
  };
  std::vector<uint8_t> hugeTif = tif;
  {
    // ImageWidth of the first directory entry that has tag 256.
    const uint32_t dirOffset = tif[4] | tif[5] << 8 | tif[6] << 16 | tif[7] << 24;
    // The directory starts with a two-byte count, followed by entries of 12 bytes. Reading low
    // byte first presumes that the writer made a little-endian file.
    const uint16_t entries = tif[dirOffset] | tif[dirOffset + 1] << 8;
    for (uint16_t i = 0; i < entries; ++i) {
      uint8_t* e = &hugeTif[dirOffset + 2 + 12 * i];
      const uint16_t tag = e[0] | e[1] << 8;
      if (tag == 256 || tag == 257) {
        // 100000 does not fit the 16 bits of a SHORT, so the entry's type is changed along with
        // its value, which begins at byte 8.
        e[2] = 4, e[3] = 0;                                 // LONG
        e[8] = 0xA0, e[9] = 0x86, e[10] = 0x01, e[11] = 0;  // 100000
      }
    }
  }
  const std::string hugeJpeg = std::string(
      "\xff\xd8\xff\xc0\x00\x0b\x08\xfd\xe8\xfd\xe8\x01\x01\x11\x00"
      "\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\xff\xd9",
      27);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Compared as a prefix, so a case can leave out the part of the text that goes into detail.
    const char* message;  // start of the message
  };
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // Which message comes tells which check refused the file. The PGM of 100000 × 100000 has no data
  // either, but DecodePnm looks at the size first. The cut PGM needs 16 samples and has 8. The
  // plain PPM has bytes enough, so it passes that count and fails at its third sample, 99 being
  // above 15.
  const Case cases[] = {
      {"empty", {}, "Kein ladbares Rasterformat"},
      {"png 100000 x 100000", pngOfSize(100000, 100000), kTooLarge},
      {"png wider than 32767", pngOfSize(40000, 48), kTooLarge},
      {"png of 2^31 rows", pngOfSize(64, 0x7fffffff), "Fehler beim Einlesen der PNG-Bilddaten"},
      {"png cut after the header", {png.begin(), png.begin() + 40}, "Fehler beim Einlesen der PNG"},
      {"png cut in the data", {png.begin(), png.end() - 20}, "Fehler beim Einlesen der PNG"},
      {"tiff 100000 x 100000", hugeTif, kTooLarge},
      {"tiff cut in the header", {tif.begin(), tif.begin() + 6}, "Anfang des TIFF"},
      {"tiff without its directory", {tif.begin(), tif.begin() + 16}, "Anfang des TIFF"},
      {"jpeg 65000 x 65000", bytes(hugeJpeg), kTooLarge},
      {"jpeg header only", bytes(std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10)),
       "Fehler beim Einlesen der JPEG"},
      {"pdf without objects", bytes("%PDF-1.4\nnothing here\n%%EOF\n"), "Fehler im PDF-File"},
      {"pgm 100000 x 100000", bytes("P5\n100000 100000\n255\n"), kTooLarge},
      {"pgm cut in the data", bytes("P5\n4 4\n255\nabcdefgh"), "Fehler beim Einlesen der PNM"},
      {"pgm maxval 0", bytes("P5\n1 1\n0\nx"), "Keine Bildgröße im PNM-File"},
      {"plain ppm value above maxval", bytes("P3\n1 1\n15\n1 2 99\n"),
       "Fehler beim Einlesen der PNM"},
  };
  for (const Case& c : cases) {
    // State and picture are new for each case, so neither a message nor a picture can be left over
    // from the one before.
    RasterState state;
    RasterImage image;
    EXPECT_FALSE(ImportImageData(state, image, c.bytes, {})) << c.name;
    // rfind with position 0 can match at the very start only, so this tests for a prefix.
    EXPECT_EQ(state.lastRasterMessage.rfind(c.message, 0), 0u)
        << c.name << ": " << state.lastRasterMessage;
    EXPECT_FALSE(image.HasImage()) << c.name;
  }
}

// A header may state a large grey picture that its data cannot fill: the
// picture's memory is taken as rows arrive, so refusing it costs little.
TEST(ImportHostileTest, ALargeGreyHeaderWithoutDataCostsNoMemory) {
  TempDir dir;
  RasterState state;
  ASSERT_TRUE(SaveExportImage(state, Drawing(64, 48, 2), dir.File("d.png")));
  std::vector<uint8_t> png = ReadBytes(dir.File("d.png"));
  // 30000 is within the limit of 32767, so the size check lets the header through, and at one byte
  // per pixel it asks for 900,000,000 bytes.
  Put32Be(png, 16, 30000);
  Put32Be(png, 20, 30000);
  png[24] = 8;  // bit depth
  png[25] = 0;  // grey
  // Must come after the four changes above: width, height, bit depth and colour type all lie in
  // the 17 bytes the CRC covers.
  Put32Be(png, 29, static_cast<uint32_t>(crc32(0, &png[12], 17)));
  RasterImage image;
  EXPECT_FALSE(ImportImageData(state, image, png, {}));
  EXPECT_EQ(state.lastRasterMessage.rfind("Fehler beim Einlesen der PNG-Bilddaten", 0), 0u)
      << state.lastRasterMessage;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kB, as the peak of the whole process so far, so tests that ran
  // earlier in it count too. The limit of 600 MiB leaves them room and is still well below the 900
  // MB.
  EXPECT_LT(usage.ru_maxrss, 600 * 1024) << "kB at the peak; the header asked for 900 MB";
}

TEST(ImportHostileTest, GreyPicturesBeyondTheBudgetAreRefusedBeforeReading) {
  TempDir dir;
  RasterState state;
  ASSERT_TRUE(SaveExportImage(state, Drawing(64, 48, 2), dir.File("d.png")));
  ImportOptions options;
  // Less than the 64 × 48 = 3072 bytes the PNG would take as grey, so its import succeeds only if
  // no grey picture is made for it.
  options.maxGreyBytes = 1000;
  options.mode = ThresholdMode::kFixed;
  RasterImage image;
  // A bilevel PNG needs no grey picture.
  EXPECT_TRUE(ImportImageFile(state, image, dir.File("d.png"), options));
  const std::string jpeg = std::string(
      "\xff\xd8\xff\xc0\x00\x0b\x08\x01\x00\x01\x00\x01\x01\x11\x00"
      "\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\xff\xd9",
      27);
  // Its size is within the 32767 limit, so the refusal comes from the grey budget, as the message
  // shows.
  EXPECT_FALSE(ImportImageData(
      state, image, {reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}, options));
  EXPECT_EQ(state.lastRasterMessage.rfind("Bild zu groß für Graustufen", 0), 0u)
      << state.lastRasterMessage;
}

}  // namespace
}  // namespace pixtra::raster
