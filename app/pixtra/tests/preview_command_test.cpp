// pixtra preview and vectorise --preview: the picture read back by a peer
// (netpbm's pngtopnm) at known positions of known vectors.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/program_start.h"
#include "testsupport/file_bytes.h"
#include "vectoriser/vaf_writer.h"

namespace {

namespace fs = std::filesystem;
using pixtra::platform::RunProgram;
using pixtra::testsupport::ReadText;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Lets a failed EXPECT_EQ print the colour as numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kWhite{255, 255, 255}, kGrey{128, 128, 128}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kBlack{0, 0, 0};

// A P6 picture as pngtopnm writes it.
struct Picture {
  int width = 0, height = 0;
  std::string bytes;
  Rgb At(int x, int y) const {
    // Three bytes a pixel, rows top first: (2, 2) in a picture 40 wide starts at byte (2 * 40 + 2)
    // * 3 = 246. The casts below keep 255 from turning into -1 where char is signed.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]),
            static_cast<unsigned char>(bytes[i + 2])};
  }
};

class Preview : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pixtra-preview-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // 40 x 32, white but for the black pixel (2, 2).
    std::string pbm = "P4\n40 32\n";
    // One bit a pixel makes 40 / 8 = 5 bytes a row, for 32 rows; a set bit is black.
    std::string rows(5 * 32, '\0');
    // Byte 10 is the first of row 2, and 0x20 is 0010 0000, so the third pixel from the left, x =
    // 2, is black.
    rows[2 * 5] = static_cast<char>(0x20);
    std::ofstream(dir_ / "scan.pbm", std::ios::binary) << pbm << rows;

    pixtra::vectoriser::VafWriter vaf;
    ASSERT_TRUE(vaf.Open(dir_ / "v.vaf"));
    vaf.WriteHeader(40, 32, 11810, 11810);
    vaf.WriteLine(5, 5, 30, 5);
    // A full circle about (20, 18) with radius 6, from and to (26, 18).
    pixtra::vectoriser::VafArc arc;
    arc.start = arc.end = {26, 18};
    arc.centre = {20, 18};
    arc.radiusX = arc.radiusY = 6;
    arc.angle1 = 0;
    // The angles count tenths of a degree, so 0 to 3600 is the full turn.
    arc.angle2 = 3600;
    vaf.WriteArc(arc);
    // All four points lie in row 29, which makes the curve a flat stroke from x = 2 to 14; the
    // test can then probe its ends and its middle at x = 8.
    vaf.WriteBezier({{2, 29}, {14, 29}, {6, 29}, {10, 29}});  // start, end, control 1, control 2
    vaf.FinishFile();
    ASSERT_TRUE(vaf.Close());
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Pixtra(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"LANG=C", (fs::path(PIXTRA_BIN_DIR) / "pixtra").string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram({"/usr/bin/env", all, dir_, dir_ / "out.log", true}).exitCode;
  }
  Picture Read(const fs::path& png) {
    // The shell receives the path as $0 rather than as part of the script, so its characters need
    // no escaping.
    EXPECT_TRUE(
        RunProgram({"/bin/sh", {"-c", "pngtopnm \"$0\" > p.ppm", png.string()}, dir_, {}, true})
            .Succeeded());
    Picture p;
    const std::string ppm = ReadText(dir_ / "p.ppm");
    int maxval = 0, used = 0;
    // %n stores how many characters were read but does not count as a conversion, hence 3 and not
    // 4. A single whitespace byte follows the maximum value, and the pixels begin after it.
    EXPECT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &used), 3);
    p.bytes = ppm.substr(static_cast<size_t>(used) + 1);
    EXPECT_EQ(p.bytes.size(), static_cast<size_t>(p.width) * p.height * 3);
    return p;
  }

  fs::path dir_;
};

// Each row runs the command anew and probes one pixel. The probes just beside a shape matter as
// much as those on it: (31, 5) is one past the line's end and (20, 18) is the circle's empty
// centre. With --nodes the marks show at the diagonal neighbours of an end point, such as (4, 4)
// and (6, 6) about (5, 5), while the point itself stays red.
TEST_F(Preview, VectorsInTheirColoursOverTheGreyedScan) {
  struct Row {
    std::vector<std::string> options;
    int x, y;
    Rgb colour;
  };
  const Row rows[] = {
      {{}, 2, 2, kGrey},
      {{}, 3, 3, kWhite},
      {{}, 5, 5, kRed},
      {{}, 30, 5, kRed},
      {{}, 17, 5, kRed},
      {{}, 31, 5, kWhite},
      {{}, 26, 18, kGreen},
      {{}, 20, 12, kGreen},
      {{}, 14, 18, kGreen},
      {{}, 20, 24, kGreen},
      {{}, 20, 18, kWhite},
      {{}, 2, 29, kBlue},
      {{}, 8, 29, kBlue},
      {{}, 14, 29, kBlue},
      {{}, 4, 4, kWhite},
      {{"--no-raster"}, 2, 2, kWhite},
      {{"--nodes"}, 20, 12, kRed},
      {{"--nodes"}, 8, 29, kRed},
      {{"--nodes"}, 4, 4, kBlack},
      {{"--nodes"}, 6, 6, kBlack},
      {{"--nodes"}, 5, 5, kRed},
      {{"--nodes"}, 31, 4, kBlack},
      {{"--nodes"}, 2, 2, kGrey},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args = {"preview"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.insert(args.end(), {"scan.pbm", "v.vaf", "p.png"});
    ASSERT_EQ(Pixtra(args), 0) << ReadText(dir_ / "out.log");
    const Picture p = Read(dir_ / "p.png");
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 32);
    EXPECT_EQ(p.At(r.x, r.y), r.colour)
        << (r.options.empty() ? "" : r.options[0]) << " at " << r.x << "," << r.y;
  }
}

TEST_F(Preview, VectoriseDrawsItsResultAndBadFilesFail) {
  // Both routes: the engine's VAF file kept, and a drawing converted in memory.
  for (const char* out : {"r.vaf", "r.dxf", "r.svg"}) {
    ASSERT_EQ(Pixtra({"vectorise", "-q", "--pre", "none", "--preview", "r.png", "scan.pbm", out}),
              0)
        << out << ReadText(dir_ / "out.log");
    const Picture p = Read(dir_ / "r.png");
    EXPECT_EQ(p.width, 40) << out;
    EXPECT_EQ(p.At(2, 2), kGrey) << out;  // the scan as it came
    // Removed so that the next round cannot pass on the picture of this one.
    fs::remove(dir_ / "r.png");
  }
  // A preview replaces an older one whole and keeps its mode.
  std::ofstream(dir_ / "old.png") << "an older preview";
  fs::permissions(dir_ / "old.png", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Pixtra({"vectorise", "-q", "--preview", "old.png", "scan.pbm", "r.svg"}), 0)
      << ReadText(dir_ / "out.log");
  EXPECT_EQ(Read(dir_ / "old.png").width, 40);
  EXPECT_EQ(fs::status(dir_ / "old.png").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(dir_ / "keep.png") << "precious";
  // A scan in place of the vectors, then vectors in place of the scan: both are bad files and give
  // 1. The third call gives 2, a bad call, because one preview cannot serve two inputs.
  EXPECT_EQ(Pixtra({"preview", "scan.pbm", "scan.pbm", "keep.png"}), 1);
  EXPECT_EQ(Pixtra({"preview", "v.vaf", "v.vaf", "keep.png"}), 1);
  EXPECT_EQ(Pixtra({"vectorise", "--preview", "x.png", "scan.pbm", "scan.pbm", "out"}), 2);
  // The failed calls must leave an existing picture as it was and must not start a new one.
  EXPECT_EQ(ReadText(dir_ / "keep.png"), "precious");
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

}  // namespace
