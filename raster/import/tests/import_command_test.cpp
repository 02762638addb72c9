// The user's road: `pixtra vectorise SCAN out.dxf` for scans of every kind
// gives the drawing at its real size; a bad file gives a message and no
// output.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "import_fixtures.h"
#include "raster/raster_file.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Outcome of one shell command. The status stays -1 unless the shell ended by a normal exit, so no
// expected exit code can match by accident.
struct Result {
  int status = -1;
  std::string err;
};

Result RunIn(const TempDir& dir, const std::string& command) {
  const std::string err = dir.File("stderr.txt");
  // The cd makes relative names in the command land in the temporary directory. The parentheses
  // let the redirections cover a whole `a && b` chain, while a redirection inside the command
  // still wins over the outer one. Input comes from /dev/null, so no program can wait for the
  // terminal. The directory's path must hold no single quote.
  const int raw = std::system(("cd '" + dir.Path().string() + "' && (" + command +
                               ") >/dev/null 2>'" + err + "' </dev/null")
                                  .c_str());
  // The shell truncates the file on each run, so the text belongs to this command alone.
  const auto b = ReadBytes(err);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(b.begin(), b.end())};
}

std::string ImageMagick() {
  return std::system("command -v convert-im6.q16 >/dev/null 2>&1") == 0 ? "convert-im6.q16"
                                                                        : "convert";
}

// The drawing's width in the DXF file: $LIMMAX's x in millimetres.
double DxfWidth(const std::string& path) {
  const auto b = ReadBytes(path);
  const std::string text(b.begin(), b.end());
  const size_t at = text.find("$LIMMAX");
  // A missing variable or coordinate gives -1, which no expected width matches, instead of an
  // exception from stod.
  if (at == std::string::npos) return -1;
  // Group code 10 precedes an x value. Searching from the variable's name skips earlier points,
  // and the 5 added below steps over the newline, the blank, both digits and the closing newline.
  const size_t x = text.find("\n 10\n", at);
  return x == std::string::npos ? -1 : std::stod(text.substr(x + 5));
}

TEST(ImportCommandTest, ScansOfEveryKindVectoriseAtTheirRealSize) {
  if (std::system("command -v tiffcp >/dev/null && command -v img2pdf >/dev/null") != 0) {
    GTEST_SKIP() << "tiffcp or img2pdf missing";
  }
  TempDir dir;
  RasterState state;
  // 600 pixels wide, the one source of all four scans, so their real widths differ only through
  // the resolution.
  ASSERT_TRUE(SaveRasterFile(state, testing::Drawing(600, 400, 4), dir.File("ref.pbm")));
  const std::string im = ImageMagick();
  const std::string pixtra = std::string("'") + PIXTRA_BIN_DIR + "/pixtra'";
  struct Case {
    const char* input;
    std::string make;
    double dpi;
  };
  // The kinds are soft grey edges, coloured ink with lossy compression, a fax-coded bilevel page
  // and a PDF page around a picture. Each dpi must repeat the -density of its command.
  const Case cases[] = {
      {"scan.png",
       im + " ref.pbm -density 300 -units PixelsPerInch -blur 0x0.7 -type Grayscale "
            "-define png:bit-depth=8 scan.png",
       300},
      {"scan.jpg",
       im + " ref.pbm -density 150 -units PixelsPerInch -fill '#203080' -opaque black "
            "-quality 85 scan.jpg",
       150},
      {"scan.tif",
       im + " ref.pbm -density 400 -units PixelsPerInch g.tif && tiffcp -c g4 g.tif "
            "scan.tif",
       400},
      {"scan.pdf",
       im + " ref.pbm -density 200 -units PixelsPerInch p.png && img2pdf p.png -o "
            "scan.pdf",
       200},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunIn(dir, c.make).status, 0) << c.make;
    const Result r = RunIn(dir, pixtra + " vectorise -q " + c.input + " out.dxf");
    ASSERT_EQ(r.status, 0) << c.input << ": " << r.err;
    // Pixels / dpi × 25.4 gives millimetres: 600 pixels are 50.8 mm at 300 dpi and 101.6 mm at 150
    // dpi. The tolerance is one percent of that.
    EXPECT_NEAR(DxfWidth(dir.File("out.dxf")), 600 / c.dpi * 25.4, 0.01 * 600 / c.dpi * 25.4)
        << c.input;
    // Without this a case could be measured on the drawing of the case before it.
    std::filesystem::remove(dir.File("out.dxf"));
  }
  // --dpi wins over the file's resolution.
  ASSERT_EQ(RunIn(dir, pixtra + " vectorise -q --dpi 100 scan.png out.dxf").status, 0);
  // 600 / 100 × 25.4 = 152.4; the 300 dpi stored in scan.png would give 50.8, far outside the
  // tolerance.
  EXPECT_NEAR(DxfWidth(dir.File("out.dxf")), 152.4, 1.5);
}

TEST(ImportCommandTest, ABadScanGivesAMessageAndNoOutput) {
  TempDir dir;
  // The full eight-byte PNG signature, then two bytes: the data end inside the first chunk's
  // four-byte length.
  testing::WriteBytes(dir.File("bad.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
  const std::string pixtra = std::string("'") + PIXTRA_BIN_DIR + "/pixtra'";
  const Result r = RunIn(dir, pixtra + " vectorise -q bad.png out.dxf");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fehler beim Einlesen der PNG-Bilddaten"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.dxf")));
  // Page 0 must give status 2, distinct from the 1 above for unreadable picture data.
  const Result page = RunIn(dir, pixtra + " info --page 0 bad.png");
  EXPECT_EQ(page.status, 2) << page.err;
}

// poppler and dxflib are modules, libtiff, libpng, libjpeg and cairo are
// loaded by their readers and writers: a run that opens no PDF, TIFF, PNG or
// JPEG file, writes no DXF and no page through cairo loads none of them, and
// a program without the PDF module next to it says so for a PDF file.
TEST(ImportCommandTest, ThePdfReaderIsLoadedOnlyForPdfFiles) {
  const std::string bin = PIXTRA_BIN_DIR;
  TempDir dir;
  // With this variable set, the dynamic loader lists the libraries the program is linked to and
  // exits without running it. Libraries opened later at run time do not appear.
  const Result trace = RunIn(dir, "LD_TRACE_LOADED_OBJECTS=1 '" + bin + "/pixtra' >libs.txt");
  ASSERT_EQ(trace.status, 0) << trace.err;
  const auto b = ReadBytes(dir.File("libs.txt"));
  const std::string libs(b.begin(), b.end());
  // Proves that the listing worked; an empty one would pass every absence check below.
  EXPECT_NE(libs.find("libc.so"), std::string::npos) << libs;
  EXPECT_EQ(libs.find("poppler"), std::string::npos) << libs;
  EXPECT_EQ(libs.find("libcairo"), std::string::npos) << libs;
  EXPECT_EQ(libs.find("dxflib"), std::string::npos) << libs;
  // The dot in "libz." keeps names such as libzstd from matching.
  for (const char* codec : {"libtiff", "libpng", "libjpeg", "libz."}) {
    EXPECT_EQ(libs.find(codec), std::string::npos) << codec << " in\n" << libs;
  }
  // The program is copied alone, so its directory holds no PDF module.
  std::filesystem::copy_file(bin + "/pixtra", dir.File("pixtra"));
  std::filesystem::copy_file(
      std::string(PIXTRA_SOURCE_DIR) + "/fuzz/corpus/image_import_fuzzer/scan.pdf",
      dir.File("scan.pdf"));
  const Result r = RunIn(dir, "./pixtra vectorise -q scan.pdf out.svg");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("PDF-Leser pixtra-pdf.so nicht ladbar"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.svg")));
  // Only the module is added before the same command runs again, which pins the earlier failure on
  // its absence.
  std::filesystem::copy_file(bin + "/pixtra-pdf.so", dir.File("pixtra-pdf.so"));
  const Result ok = RunIn(dir, "./pixtra vectorise -q scan.pdf out.svg");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("out.svg")));
}

// Only runs that read or write DXF open the DXF module; without it next to
// the programs they say so before any output exists, and the other formats
// still convert.
TEST(ImportCommandTest, TheDxfModuleIsLoadedOnlyForDxfFiles) {
  const std::string bin = PIXTRA_BIN_DIR;
  TempDir dir;
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, testing::Drawing(200, 150, 3), dir.File("scan.pbm")));
  const std::string pixtra = "'" + bin + "/pixtra' vectorise -q scan.pbm ";
  // LD_DEBUG=files makes the loader log the files it handles to stderr, including modules opened
  // at run time, so the log arrives in err.
  const Result svg = RunIn(dir, "LD_DEBUG=files " + pixtra + "out.svg");
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(svg.err.find("pixtra-dxf.so"), std::string::npos) << svg.err;
  const Result dxf = RunIn(dir, "LD_DEBUG=files " + pixtra + "out.dxf");
  ASSERT_EQ(dxf.status, 0) << dxf.err;
  // The counterpart to the check above: it shows that the module's name does appear in the log
  // when it is loaded.
  EXPECT_NE(dxf.err.find("pixtra-dxf.so"), std::string::npos) << dxf.err;
  // out.vaf and the out.dxf made before stay in the directory as inputs of the conversions below.
  ASSERT_EQ(RunIn(dir, pixtra + "out.vaf").status, 0);

  for (const char* program : {"pixtra", "convert"}) {
    std::filesystem::copy_file(bin + "/" + program, dir.File(program));
  }
  struct Run {
    const char* command;
    const char* output;
  };
  // Three runs write DXF and the last one reads it, so both directions need the module.
  const Run runs[] = {
      {"./pixtra vectorise -q scan.pbm new.dxf", "new.dxf"},
      {"./pixtra convert out.vaf new.dxf", "new.dxf"},
      {"./convert VD out.vaf new.dxf", "new.dxf"},
      {"./convert DS out.dxf new.svg", "new.svg"},
  };
  for (const Run& run : runs) {
    const Result r = RunIn(dir, run.command);
    EXPECT_NE(r.status, 0) << run.command;
    EXPECT_NE(r.err.find("DXF-Bibliothek pixtra-dxf.so nicht ladbar"), std::string::npos)
        << run.command << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File(run.output))) << run.command;
  }
  const Result other = RunIn(dir, "./convert VS out.vaf new.svg");
  EXPECT_EQ(other.status, 0) << other.err;
  // The DS run below writes the same name; a leftover would satisfy its existence check.
  std::filesystem::remove(dir.File("new.svg"));

  std::filesystem::copy_file(bin + "/pixtra-dxf.so", dir.File("pixtra-dxf.so"));
  for (const Run& run : runs) {
    const Result r = RunIn(dir, run.command);
    EXPECT_EQ(r.status, 0) << run.command << ": " << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File(run.output))) << run.command;
    // Three runs share new.dxf, so each must start without it.
    std::filesystem::remove(dir.File(run.output));
  }
}

}  // namespace
}  // namespace pixtra::raster
