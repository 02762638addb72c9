// Drives the trace program as its callers do: three file names in, exit code,
// VAF file and trace.err out.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "testsupport/file_bytes.h"
#include "trace_bitmap_fixture.h"
#include "vectoriser/vaf_reader.h"

namespace {

namespace fs = std::filesystem;
using pixtra::vectoriser::ReadVafFile;
using pixtra::vectoriser::testing::TempPath;
using pixtra::vectoriser::testing::WriteTraceBitmap;

using pixtra::testsupport::ReadText;

struct Result {
  int status;
  std::string err;
};

Result RunTrace(const std::string& args) {
  fs::path errFile = TempPath("trace-stderr.txt");
  std::string cmd =
      std::string(PIXTRA_BIN_DIR) + "/trace " + args + " 2>" + errFile.string() + " >/dev/null";
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(errFile)};
}

fs::path Dir(const std::string& name) {
  fs::path d = TempPath("trace-" + name);
  fs::remove_all(d);
  fs::create_directories(d / "out");
  return d;
}

TEST(TraceProgram, TracesABitmapIntoAValidVafFileWithItsLog) {
  fs::path d = Dir("ok");
  WriteTraceBitmap(d / "in.bmp", "----------\n--****----\n----------\n", 11811, 11811);
  std::ofstream(d / "in.opt") << "CONICON YES\nLENFACTOR 25\n";
  Result r = RunTrace((d / "in.bmp").string() + " " + (d / "out" / "x.vaf").string() + " " +
                      (d / "in.opt").string());
  EXPECT_EQ(r.status, 0) << r.err;
  auto vaf = ReadVafFile(d / "out" / "x.vaf");
  ASSERT_TRUE(vaf.ok) << vaf.message;
  EXPECT_EQ(vaf.document.header.width, 10);
  EXPECT_EQ(vaf.document.header.height, 3);
  EXPECT_EQ(vaf.document.resolution.xPixelsPerMetre, 11811);
  ASSERT_EQ(vaf.document.counts.size(), 4u);
  for (const auto& c : vaf.document.counts) {
    EXPECT_EQ(c.value, vaf.document.RecordsOf(c.key)) << "count key " << int(c.key);
  }
  EXPECT_TRUE(vaf.document.HeaderBoxMatches()) << vaf.document.header;
  EXPECT_EQ(ReadText(d / "out" / "trace.err"), "End.\n\r");
}

TEST(TraceProgram, ErrorsGiveTheirMessageAndANonZeroStatus) {
  fs::path d = Dir("errors");
  WriteTraceBitmap(d / "in.bmp", "*-\n");
  std::ofstream(d / "bad.opt") << "CONICON YES\n\n";
  std::ofstream(d / "not.bmp") << "BM but nothing else";
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"", 2, "Usage: trace BITMAP VAF OPTIONS"},
      {"a b", 2, "Usage: trace BITMAP VAF OPTIONS"},
      {(d / "missing.bmp").string() + " " + (d / "out/a.vaf").string() + " " +
           (d / "none.opt").string(),
       1, "BITERR:  Error occured while opening BMP file."},
      {(d / "not.bmp").string() + " " + (d / "out/a.vaf").string() + " " +
           (d / "none.opt").string(),
       1, "BITERR:  Error occured while opening BMP file."},
      {(d / "in.bmp").string() + " " + (d / "out/a.vaf").string() + " " + (d / "bad.opt").string(),
       1, "OPTERR:  Unkown switch ''."},
      {(d / "in.bmp").string() + " " + (d / "nodir/a.vaf").string() + " " +
           (d / "none.opt").string(),
       1, "VAFERROR:  Error occured while opening VAF file."},
  };
  for (const Case& c : cases) {
    Result r = RunTrace(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(d / "out" / "a.vaf")) << "no run got as far as a VAF file";
  EXPECT_EQ(ReadText(d / "out" / "trace.err"), "OPTERR:  Unkown switch ''.\n\rEnd.\n\r");
}

TEST(TraceProgram, PixtraVafSummarisesTheResult) {
  fs::path d = Dir("summary");
  WriteTraceBitmap(d / "in.bmp", "------\n-****-\n-****-\n------\n", 3937, 7874);
  std::ofstream(d / "dtp.opt") << "OPT_DTP_VEK YES\n";
  fs::path vaf = d / "out" / "x.vaf";
  ASSERT_EQ(RunTrace((d / "in.bmp").string() + " " + vaf.string() + " " + (d / "dtp.opt").string())
                .status,
            0);
  fs::path out = TempPath("vaf-summary.txt");
  int raw = std::system(
      (std::string(PIXTRA_BIN_DIR) + "/pixtra vaf " + vaf.string() + " >" + out.string()).c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::string text = ReadText(out);
  auto doc = ReadVafFile(vaf).document;
  EXPECT_NE(text.find("Größe: " + std::to_string(doc.fileSize) + " Bytes"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Bild: 6 x 4 Pixel"), std::string::npos) << text;
  EXPECT_NE(text.find("Auflösung: 3937 x 7874 Pixel pro Meter (100 x 200 dpi)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Objektanfänge " + std::to_string(doc.CountFor(7))), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Hinweis"), std::string::npos) << "counts match the records";

  raw = std::system(
      (std::string(PIXTRA_BIN_DIR) + "/pixtra vaf " + (d / "in.bmp").string() + " >/dev/null 2>&1")
          .c_str());
  EXPECT_NE(WEXITSTATUS(raw), 0) << "a bitmap is no VAF file";
}

// Small filled squares on a grid: one outline object each in outline mode.
std::string SquareGrid(int width, int height, int pitch, int size) {
  std::string art;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool ink = x % pitch >= 2 && x % pitch < 2 + size && y % pitch >= 2 && y % pitch < 2 + size;
      art += ink ? '*' : '-';
    }
    art += '\n';
  }
  return art;
}

TEST(TraceProgram, LeavesTheBitmapAsItWasUnlessWriteCacheIsOn) {
  fs::path d = Dir("repeat");
  // 2000 x 1000 pixels are 500000 bytes, more than the row window holds, so the
  // window moves and writes marks into the file it works on.
  WriteTraceBitmap(d / "in.bmp", SquareGrid(2000, 1000, 100, 10));
  const std::string original = ReadText(d / "in.bmp");
  std::ofstream(d / "dtp.opt") << "OPT_DTP_VEK YES\n";
  std::string args = (d / "in.bmp").string() + " " + (d / "out" / "a.vaf").string() + " " +
                     (d / "dtp.opt").string();
  ASSERT_EQ(RunTrace(args).status, 0);
  std::string first = ReadText(d / "out" / "a.vaf");
  EXPECT_TRUE(ReadText(d / "in.bmp") == original);
  ASSERT_EQ(RunTrace(args).status, 0);
  EXPECT_TRUE(ReadText(d / "out" / "a.vaf") == first) << "a second run traces the same drawing";
  auto doc = ReadVafFile(d / "out" / "a.vaf").document;
  EXPECT_EQ(doc.CountFor(7), 200) << "one object per square";
  EXPECT_TRUE(doc.HeaderBoxMatches()) << doc.header;

  std::ofstream(d / "dtp.opt") << "OPT_DTP_VEK YES\nWRITECACHE YES\n";
  ASSERT_EQ(RunTrace(args).status, 0);
  EXPECT_FALSE(ReadText(d / "in.bmp") == original) << "the traced pixels are marked";
}

TEST(TraceProgram, AFailedWriteKeepsThePreviousVafFile) {
  fs::path d = Dir("full");
  WriteTraceBitmap(d / "in.bmp", SquareGrid(200, 100, 10, 4));
  std::ofstream(d / "dtp.opt") << "OPT_DTP_VEK YES\n";
  fs::path vaf = d / "out" / "a.vaf";
  std::ofstream(vaf) << "previous";
  // Files may not grow beyond 8 KB: the VAF file of 200 squares does not fit.
  std::string cmd = "bash -c 'trap \"\" XFSZ; ulimit -f 8; " + std::string(PIXTRA_BIN_DIR) +
                    "/trace " + (d / "in.bmp").string() + " " + vaf.string() + " " +
                    (d / "dtp.opt").string() + "' >/dev/null 2>&1";
  int raw = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 3);
  EXPECT_TRUE(ReadText(vaf) == "previous") << "size " << fs::file_size(vaf);
  EXPECT_FALSE(fs::exists(vaf.string() + ".part"));
  EXPECT_NE(ReadText(d / "out" / "trace.err").find("VAF File write occured !! (Disk full?) "),
            std::string::npos);
}

TEST(TraceProgram, HelpExplainsTheArguments) {
  fs::path out = TempPath("trace-help.txt");
  int raw = std::system((std::string(PIXTRA_BIN_DIR) + "/trace --help >" + out.string()).c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::string help = ReadText(out);
  EXPECT_NE(help.find("trace BITMAP VAF OPTIONS"), std::string::npos);
  EXPECT_NE(help.find("trace.err"), std::string::npos);
}

}  // namespace
