// pixtra op NAME IN OUT: the program on raster files of several formats.

#include <gtest/gtest.h>

#include <filesystem>

#include "ascii_bitmap.h"
#include "platform/program_start.h"
#include "raster/raster_file.h"
#include "raster/raster_operation.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

namespace fs = std::filesystem;

class OpCommandTest : public ::testing::Test {
 protected:
  // Puts "op" in front of the arguments and runs the real program, so its own parsing of names and
  // numbers is tested along with the operation.
  platform::ProgramResult Pixtra(const std::vector<std::string>& args) {
    platform::ProgramStart start;
    start.program = fs::path(PIXTRA_BIN_DIR) / "pixtra";
    start.args = {"op"};
    start.args.insert(start.args.end(), args.begin(), args.end());
    start.outputFile = dir_ / "output.txt";
    start.noInput = true;
    return platform::RunProgram(start);
  }

  // Declared before `dir_`, which is initialised from it.
  testing::TempDir temp_;
  const fs::path dir_ = temp_.Path();
};

// 20 by 7 pixels: a solid block of 6 by 5, a shape that widens step by step, and a few specks, so
// that growing, shrinking and cleaning operations each have something to change.
const char* const kDrawing =
    "--------------------\n"
    "-******-------*-----\n"
    "-******----------**-\n"
    "-******--------****-\n"
    "-******-------*****-\n"
    "-******--**---*****-\n"
    "----------*--------*\n";

// `name` goes to the program and `op` to the engine. A name tied to the wrong number therefore
// shows as a different picture.
struct OpCase {
  const char* name;
  int op;
  const char* in;
  const char* out;
};

TEST_F(OpCommandTest, NamesAndNumbersRunTheirOperation) {
  const OpCase cases[] = {
      {"filter1", 1, "in.pbm", "out.pbm"},
      {"filter2", 2, "in.bmp", "out.pbm"},
      {"erode-dilate", 3, "in.pbm", "out.bmp"},
      {"dilate-erode", 4, "in.pbm", "out.pbm"},
      {"dilate", 5, "in.pbm", "out.pbm"},
      {"erode", 6, "in.pbm", "out.pbm"},
      {"contour", 7, "in.pbm", "out.pbm"},
      {"skeleton", 8, "in.bmp", "out.bmp"},
      {"thickness", 9, "in.pbm", "out.pbm"},
      {"8", 8, "in.pbm", "out.pbm"},
      {"5", 5, "in.pbm", "out.pbm"},
  };
  for (const OpCase& c : cases) {
    RasterState state;
    RasterImage image = testing::FromAscii(kDrawing);
    // Saved before the engine runs, because RunRasterOperation changes `image` in place and the
    // program must get the untouched drawing.
    ASSERT_TRUE(SaveImageFile(state, image, (dir_ / c.in).string()));
    const platform::ProgramResult result =
        Pixtra({c.name, (dir_ / c.in).string(), (dir_ / c.out).string()});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << c.name;

    ASSERT_TRUE(RunRasterOperation(c.op, image, state));
    RasterImage written;
    ASSERT_TRUE(LoadImageFile(state, written, (dir_ / c.out).string())) << c.name;
    // Compared as text, so the check doesn't depend on the file format and a failure shows both
    // pictures.
    EXPECT_EQ(testing::ToAscii(written), testing::ToAscii(image)) << c.name;
  }
}

TEST_F(OpCommandTest, BadArgumentsWriteNothing) {
  RasterState state;
  ASSERT_TRUE(SaveImageFile(state, testing::FromAscii(kDrawing), (dir_ / "in.pbm").string()));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::string in = (dir_ / "in.pbm").string(), out = (dir_ / "out.pbm").string();
  // "0" and "10" lie just outside the valid numbers 1 to 9. Wrong arguments give 2, while files
  // that can't be read or written give 1. All cases share one directory, so an output file left by
  // one would also fail those after it.
  for (const Case& c :
       {Case{{"blur", in, out}, 2}, Case{{"0", in, out}, 2}, Case{{"10", in, out}, 2},
        Case{{"erode", in}, 2}, Case{{"erode", (dir_ / "missing.pbm").string(), out}, 1},
        Case{{"erode", in, (dir_ / "no" / "dir.pbm").string()}, 1}}) {
    const platform::ProgramResult result = Pixtra(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0];
    EXPECT_FALSE(fs::exists(out)) << c.args[0];
  }
}

}  // namespace
}  // namespace pixtra::raster
