// The raster commands of the pixtra program, and the road from any raster
// file through `pixtra prepare` to the trace program.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ascii_bitmap.h"
#include "raster/raster_file.h"
#include "test_files.h"
#include "testsupport/file_bytes.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/spawned_program.h"

namespace pixtra::raster {
namespace {

using testing::FromAscii;
using testing::ReadBytes;
using testing::TempDir;
using testing::ToAscii;

// Directory of the built programs, fixed when the tests are compiled. The tests start pixtra or
// trace from here as separate processes and judge them by exit status, captured output and the
// files left behind; the raster library is used in-process to make inputs and to read converted
// files back.
const std::string kBin = PIXTRA_BIN_DIR;

// The status is -1 when std::system reports no normal exit. A shell that outlives a killed program
// returns 128 plus the signal number instead.
struct Result {
  int status = -1;
  std::string out, err;
};

// The arguments go into a shell command line as they are, so callers must quote paths themselves.
// Runs in one directory share the same two capture files, and so the text is copied into the
// Result before the next run overwrites them.
Result RunProgram(const TempDir& dir, const std::string& program, const std::string& args) {
  const std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
  // Input comes from /dev/null, so a program that reads it meets end of file instead of waiting
  // for a terminal. std::system returns after the command has ended, so both captures are complete
  // when they are read below.
  const int raw = std::system(
      ("'" + kBin + "/" + program + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null")
          .c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const auto text = [](const std::string& path) {
    const auto b = ReadBytes(path);
    return std::string(b.begin(), b.end());
  };
  r.out = text(out);
  r.err = text(err);
  return r;
}

// Single quotes keep blanks and shell characters literal; the path itself must not contain a
// single quote.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The picture is 17 pixels wide, so the last byte of a packed row holds a single pixel, and its
// two blocks differ in width, so a row mirrored left to right would not compare equal.
const char* kArt =
    "*****************\n"
    "*---------------*\n"
    "*--*****--***---*\n"
    "*--*****--***---*\n"
    "*---------------*\n"
    "*****************\n";

// The files form a chain: tif to bmp, bmp to tif, tif to pcx and so on up to skl. Each output is
// loaded in-process for the comparison and then becomes the next input, so damage from one step
// would carry on into the later ones.
TEST(PixtraCommandsTest, RasterConvertsBetweenEveryPairOfFormats) {
  TempDir dir;
  RasterState state;
  ASSERT_TRUE(SaveImageFile(state, FromAscii(kArt, 47244, 23621), dir.File("in.tif")));
  const char* exts[] = {"bmp", "tif", "pcx", "img", "gem", "pbm", "ras", "dat", "skl"};
  std::string previous = dir.File("in.tif");
  for (const char* ext : exts) {
    const std::string next = dir.File(std::string("step.") + ext);
    Result r = RunProgram(dir, "pixtra", "raster " + Quoted(previous) + " " + Quoted(next));
    ASSERT_EQ(r.status, 0) << previous << " -> " << ext << ": " << r.err;
    RasterImage image;
    ASSERT_TRUE(LoadImageFile(state, image, next)) << state.lastRasterMessage;
    EXPECT_EQ(ToAscii(image), kArt) << ext;
    previous = next;
  }
}

TEST(PixtraCommandsTest, InfoPrintsSizeResolutionAndDerivedValues) {
  TempDir dir;
  RasterState state;
  RasterImage image;
  CreateBlankImage(image, 640, 480);
  ASSERT_TRUE(SaveImageFile(state, image, dir.File("a.pcx")));
  Result r = RunProgram(dir, "pixtra", "info " + Quoted(dir.File("a.pcx")));
  ASSERT_EQ(r.status, 0) << r.err;
  // The numbers hang together: 640 / 8 = 80 bytes per row, 299 × 39.37 = 11771.63 is cut to 11771,
  // and 11771 / 39.37 = 298.98 is cut to 298.
  for (const char* line :
       {"Breite: 640 Pixel\n", "Höhe: 480 Pixel\n",
        // PCX stores 299 dpi; read back as 299 × 39.37.
        "Auflösung horizontal: 298 dpi (11771 Pixel pro Meter)\n", "Bytes pro Zeile: 80\n",
        "Größe: 76 kByte\n", "Größe der Zwischendateien (Bytes): 76872\n"}) {
    // A substring search leaves the order of the lines free, while the newline in each expected
    // text keeps 80 from matching 800.
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
  }
}

TEST(PixtraCommandsTest, FailuresGiveTheMessageAndAStatus) {
  TempDir dir;
  // A text file under a .bmp name can be opened, so the failure comes from the check of its
  // contents and not from opening it.
  std::filesystem::copy_file(PIXTRA_SOURCE_DIR "/README.md", dir.File("notes.bmp"));
  struct Case {
    std::string args;
    int status;
    const char* err;
  };
  // Status 2 stands for a wrong number of arguments, 1 for a command that started and failed.
  // Neither none.txt nor none.bmp exists, yet the messages differ, because the extension is judged
  // before the file is opened.
  const Case cases[] = {
      {"raster", 2, "usage: pixtra raster IN OUT"},
      {"info a b", 2, "usage: pixtra info FILE"},
      {"prepare x", 2, "usage: pixtra prepare IN OUT"},
      {"raster " + Quoted(dir.File("none.txt")) + " " + Quoted(dir.File("o.bmp")), 1,
       "Fehler beim Bild laden: Kein ladbares Rasterformat"},
      {"raster " + Quoted(dir.File("none.bmp")) + " " + Quoted(dir.File("o.bmp")), 1,
       "Fehler beim Bild laden: Kann BMP File nicht öffnen"},
      {"info " + Quoted(dir.File("notes.bmp")), 1,
       "Fehler beim Bild laden: Scheinbar kein BMP-File"},
  };
  for (const Case& c : cases) {
    Result r = RunProgram(dir, "pixtra", c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
  }
  RasterState state;
  // The input must be valid here, so that loading succeeds and the unknown output extension is
  // what fails.
  ASSERT_TRUE(SaveImageFile(state, FromAscii(kArt), dir.File("ok.pbm")));
  Result r = RunProgram(dir, "pixtra",
                        "raster " + Quoted(dir.File("ok.pbm")) + " " + Quoted(dir.File("o.xyz")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fehler beim Bild speichern: Kein Ausgabe-Rasterformat"), std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.xyz")));
}

TEST(PixtraCommandsTest, AnyFormatPreparedIsTracedByTheTraceProgram) {
  if (!std::filesystem::exists(kBin + "/trace")) GTEST_SKIP() << "trace not built";
  TempDir dir;
  RasterState state;
  // A filled block and a ring of strokes: something to trace in both modes.
  RasterImage image;
  CreateBlankImage(image, 60, 40);
  for (int y = 5; y < 35; ++y) {
    for (int x = 5; x < 55; ++x) {
      // The frame is 4 pixels thick, covering x 5 to 54 and y 5 to 34; the block inside it is 20 x
      // 10 pixels.
      const bool frame = y < 9 || y >= 31 || x < 9 || x >= 51;
      if (frame || (x >= 20 && x < 40 && y >= 15 && y < 25)) image.SetPixel(x, y, true);
    }
  }
  // The unnamed stream is destroyed at the end of the statement, which writes and closes the file
  // before a program reads it.
  std::ofstream(dir.File("dtp.opt")) << "OPT_DTP_VEK YES\n";
  std::ofstream(dir.File("cad.opt")) << "OPT_DTP_VEK NO\n";
  for (const char* ext : {"bmp", "tif", "pcx", "img", "pbm", "ras", "dat"}) {
    const std::string in = dir.File(std::string("page.") + ext);
    ASSERT_TRUE(SaveImageFile(state, image, in));
    Result r = RunProgram(dir, "pixtra", "prepare " + Quoted(in) + " " + Quoted(dir.File("t.bmp")));
    ASSERT_EQ(r.status, 0) << ext << ": " << r.err;
    for (const char* mode : {"dtp", "cad"}) {
      const std::string vaf = dir.File(std::string(ext) + "-" + mode + ".vaf");
      r = RunProgram(dir, "trace",
                     Quoted(dir.File("t.bmp")) + " " + Quoted(vaf) + " " +
                         Quoted(dir.File(std::string(mode) + ".opt")));
      EXPECT_EQ(r.status, 0) << ext << " " << mode << ": " << r.err;
      r = RunProgram(dir, "pixtra", "vaf " + Quoted(vaf));
      EXPECT_NE(r.out.find("Bild: 60 x 40 Pixel"), std::string::npos) << ext << " " << mode << ":\n"
                                                                      << r.out;
    }
    // Every format gives the same input bitmap.
    if (std::string(ext) == "bmp") {
      // The bmp round supplies the reference for the others, so bmp has to stay first in the list.
      std::filesystem::copy_file(dir.File("t.bmp"), dir.File("first.bmp"));
    } else {
      EXPECT_EQ(ReadBytes(dir.File("t.bmp")), ReadBytes(dir.File("first.bmp"))) << ext;
    }
  }
}

}  // namespace
}  // namespace pixtra::raster

namespace pixtra::raster {
namespace {

// SIGTERM stops the raster commands as Ctrl-C does: status 130, the target
// untouched, and no temporary file left beside it. (The thinning of a black
// square takes long enough to be caught; load, save and prepare share its
// front end.)
TEST(PixtraCommandsSignals, SigtermStopsLikeCtrlCWithoutLeavingFiles) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // A new directory for each signal keeps the exact list of names at the end valid.
    testsupport::ScratchDir dir;
    // Black: the thinning takes a pass per row and column, most of a second.
    const int side = 14000;
    std::string pbm = "P4\n" + std::to_string(side) + " " + std::to_string(side) + "\n";
    // A 1 bit is black in P4. Rows are padded to whole bytes, and 14000 is a multiple of 8, so
    // each row takes exactly 1750 bytes.
    pbm.resize(pbm.size() + static_cast<size_t>(side / 8) * side, '\xff');
    testsupport::WriteBytes(dir / "big.pbm", std::vector<uint8_t>(pbm.begin(), pbm.end()));
    testsupport::WriteBytes(dir / "out.bmp", {'o', 'l', 'd'});
    // Started without RunProgram, which would block until the end and leave no process to signal.
    testsupport::SpawnedProgram run(kBin + "/pixtra", {"op", "skeleton", "big.pbm", "out.bmp"},
                                    {{}, false, dir.path(), "/dev/null", dir / "err.txt"});
    // The pause must outlast the program's start, or the signal's default action would kill it,
    // and must end before the thinning does, or the test is skipped.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    run.Signal(signal);
    const int status = run.Wait();
    if (status == 0) GTEST_SKIP() << "the command ended before the signal came";
    // 130 is 128 + 2, the shell's number for SIGINT; SIGTERM has to give the same and not 143.
    EXPECT_EQ(status, 130) << testsupport::ReadText(dir / "err.txt");
    EXPECT_EQ(testsupport::ReadText(dir / "out.bmp"), "old");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.pbm", "err.txt", "out.bmp"}));
  }
}

}  // namespace
}  // namespace pixtra::raster
