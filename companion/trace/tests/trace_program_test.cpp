// Drives the trace program as its callers do: three file names in, exit code,
// VAF file and trace.err out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/file_bytes.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/spawned_program.h"
#include "trace_bitmap_fixture.h"
#include "vectoriser/vaf_reader.h"

namespace {

namespace fs = std::filesystem;
using pixtra::vectoriser::ReadVafFile;
using pixtra::vectoriser::testing::TempPath;
using pixtra::vectoriser::testing::WriteTraceBitmap;

using pixtra::testsupport::ReadText;
using pixtra::testsupport::ScratchDir;

// What one run left behind: `status` is the exit code, or -1 when the command did not end by a
// normal exit, and `err` is the whole of stderr.
struct Result {
  int status;
  std::string err;
};

// Runs trace through the shell and blocks until it has ended, so stderr is complete when it is
// read. `args` goes into the command line unquoted: the shell splits it at spaces, which is how
// one string carries three file names, and a path with a space in it would become two arguments.
Result RunTrace(const std::string& args) {
  fs::path errFile = TempPath("trace-stderr.txt");
  std::string cmd =
      std::string(PIXTRA_BIN_DIR) + "/trace " + args + " 2>" + errFile.string() + " >/dev/null";
  int raw = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code; an exit code of 2 has to be unpacked
  // from it before a test can compare it.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(errFile)};
}

// Gives each test a directory of its own, keyed by `name`, and empties it first so that files of
// an earlier run cannot satisfy a check. Inputs go into the directory itself, while VAF file and
// log go into its `out`, which therefore holds only what the runs wrote.
fs::path Dir(const std::string& name) {
  fs::path d = TempPath("trace-" + name);
  fs::remove_all(d);
  fs::create_directories(d / "out");
  return d;
}

TEST(TraceProgram, TracesABitmapIntoAValidVafFileWithItsLog) {
  fs::path d = Dir("ok");
  // Ten columns by three rows with a stroke of four ink pixels. 11811 pixels per metre x 0.0254 is
  // about 300 dpi, which the program accepts as plausible, so the value has to reach the VAF file
  // unchanged.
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
  // Has to be an ASSERT: with an empty list the loop below would check nothing and still pass.
  ASSERT_EQ(vaf.document.counts.size(), 4u);
  for (const auto& c : vaf.document.counts) {
    EXPECT_EQ(c.value, vaf.document.RecordsOf(c.key)) << "count key " << int(c.key);
  }
  EXPECT_TRUE(vaf.document.HeaderBoxMatches()) << vaf.document.header;
  // Compares the whole log, so a stray warning fails the test as well. Log lines end in line feed,
  // then carriage return, in that order.
  EXPECT_EQ(ReadText(d / "out" / "trace.err"), "End.\n\r");
}

TEST(TraceProgram, ErrorsGiveTheirMessageAndANonZeroStatus) {
  fs::path d = Dir("errors");
  WriteTraceBitmap(d / "in.bmp", "*-\n");
  // The blank second line is read as a switch with an empty name, hence the '' in the expected
  // OPTERR message.
  std::ofstream(d / "bad.opt") << "CONICON YES\n\n";
  // Has the BM signature but only 19 bytes, fewer than the 46 header bytes the resolution check
  // reads. That check therefore gives up without a message and the engine is the one to reject the
  // file.
  std::ofstream(d / "not.bmp") << "BM but nothing else";
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // The order matters for the log check at the end: the bad.opt run is the last whose log belongs
  // in `out`, since the one after it names `nodir`. missing.bmp gets past the working copy, which
  // hands the engine the original path when there is nothing to copy. none.opt does not exist,
  // which is allowed and means the built-in values.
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
  // Equality shows that each run starts its log afresh: the BITERR lines of the earlier runs into
  // the same directory are gone.
  EXPECT_EQ(ReadText(d / "out" / "trace.err"), "OPTERR:  Unkown switch ''.\n\rEnd.\n\r");
}

TEST(TraceProgram, PixtraVafSummarisesTheResult) {
  fs::path d = Dir("summary");
  // Different resolutions for the two axes, so that swapped values would show: 3937 x 0.0254 is
  // about 100 dpi and 7874 x 0.0254 about 200 dpi.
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
  // The expected numbers come from the reader rather than from constants, so the summary is
  // checked against the file as it is, whatever its size.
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
      // The ink starts two pixels into each cell, which keeps the squares off the left and top
      // edges; they stay apart as long as `size` is less than `pitch`. With pitch 10 and size 4
      // the ink columns are 2..5, 12..15 and so on.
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
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files, half a megabyte each, on
  // a failure.
  EXPECT_TRUE(ReadText(d / "in.bmp") == original);
  ASSERT_EQ(RunTrace(args).status, 0);
  EXPECT_TRUE(ReadText(d / "out" / "a.vaf") == first) << "a second run traces the same drawing";
  auto doc = ReadVafFile(d / "out" / "a.vaf").document;
  // 2000 / 100 = 20 squares across and 1000 / 100 = 10 down make 200.
  EXPECT_EQ(doc.CountFor(7), 200) << "one object per square";
  EXPECT_TRUE(doc.HeaderBoxMatches()) << doc.header;

  // Opening the stream truncates the options file, and `args` names the same path, so the next run
  // differs from the two before only in WRITECACHE.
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
  // The empty trap makes the shell ignore SIGXFSZ and the program inherits that, so a write beyond
  // the limit fails with an error instead of killing the process. The working copy still fits: 100
  // rows of 52 bytes are about 5 KB, so it is the VAF file that meets the limit.
  int raw = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 3);
  EXPECT_TRUE(ReadText(vaf) == "previous") << "size " << fs::file_size(vaf);
  EXPECT_FALSE(fs::exists(vaf.string() + ".part"));
  EXPECT_NE(ReadText(d / "out" / "trace.err").find("VAF File write occured !! (Disk full?) "),
            std::string::npos);
}

// A trace run started in the background, with TMPDIR as given.
class TraceProcess : public pixtra::testsupport::SpawnedProgram {
 public:
  // Takes the arguments as a list, not as one string for a shell to split. The run is under way
  // once the object exists; Wait gives its exit status, and `errFile` should be read only after
  // that.
  TraceProcess(const std::vector<std::string>& args, const fs::path& tmpdir,
               const fs::path& errFile)
      : SpawnedProgram(std::string(PIXTRA_BIN_DIR) + "/trace", args,
                       {tmpdir, true, {}, "/dev/null", errFile}) {}
};

// The names in `dir` that are not in `known`. A known file that is absent is not reported, so its
// presence needs a check of its own. Subdirectories are listed but not entered, and directory
// order is unspecified, so the tests compare with at most one expected name.
std::vector<std::string> Strays(const fs::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> strays;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) strays.push_back(name);
  }
  return strays;
}

// Files the run writes never go through a link planted in a shared directory:
// not the log, not the VAF file's temporary; a replaced VAF keeps its mode.
TEST(TraceProgram, WritesThroughNoPlantedLinkAndKeepsTheMode) {
  ScratchDir d;
  WriteTraceBitmap(d / "in.bmp", "----------\n--****----\n----------\n");
  pixtra::testsupport::WriteBytes(d / "victim", {'v'});
  fs::create_symlink(d / "victim", d / "trace.err");
  pixtra::testsupport::WriteBytes(d / "x.vaf", {'o', 'l', 'd'});
  ::chmod((d / "x.vaf").c_str(), 0600);
  Result r = RunTrace((d / "in.bmp").string() + " " + (d / "x.vaf").string() + " " +
                      (d / "none.opt").string());
  EXPECT_EQ(r.status, 0) << r.err;
  // The refused log is a warning, not a failure: a problem that is neither fatal nor a failed VAF
  // write is printed and the run goes on to status 0.
  EXPECT_NE(r.err.find("Protokoll"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(d / "victim"), "v");
  EXPECT_TRUE(fs::is_symlink(d / "trace.err"));
  struct stat st {};
  ASSERT_EQ(::stat((d / "x.vaf").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(ReadVafFile(d / "x.vaf").ok);
  EXPECT_EQ(Strays(d.path(), {"in.bmp", "victim", "trace.err", "x.vaf"}),
            std::vector<std::string>{});
}

// Two runs to one VAF file: each writes a temporary file of its own, so the
// file is the complete result of one of them, never a mixture.
TEST(TraceProgram, TwoRunsToOneVafLeaveOneCompleteResult) {
  ScratchDir d;
  // The two drawings must differ clearly for a mixture to be recognised: a.bmp has 150 x 100 =
  // 15000 squares, b.bmp has 75 x 50 = 3750.
  WriteTraceBitmap(d / "a.bmp", SquareGrid(1500, 1000, 10, 4));
  WriteTraceBitmap(d / "b.bmp", SquareGrid(1500, 1000, 20, 9));
  std::ofstream(d / "dtp.opt") << "OPT_DTP_VEK YES\n";
  fs::create_directory(d / "solo");
  // Reference results, each traced alone into `solo`. The byte comparison at the end relies on the
  // same bitmap and options giving the same file every time.
  for (const char* name : {"a", "b"}) {
    ASSERT_EQ(RunTrace((d / (std::string(name) + ".bmp")).string() + " " +
                       (d / "solo" / (std::string(name) + ".vaf")).string() + " " +
                       (d / "dtp.opt").string())
                  .status,
              0);
  }
  fs::create_directory(d / "out");
  TraceProcess a({(d / "a.bmp").string(), (d / "out" / "x.vaf").string(), (d / "dtp.opt").string()},
                 d.path(), d / "a.err");
  TraceProcess b({(d / "b.bmp").string(), (d / "out" / "x.vaf").string(), (d / "dtp.opt").string()},
                 d.path(), d / "b.err");
  // Both processes are started before the first Wait, otherwise the runs would follow each other
  // and could not compete for x.vaf.
  EXPECT_EQ(a.Wait(), 0) << ReadText(d / "a.err");
  EXPECT_EQ(b.Wait(), 0) << ReadText(d / "b.err");
  const std::string result = ReadText(d / "out" / "x.vaf");
  EXPECT_TRUE(result == ReadText(d / "solo" / "a.vaf") || result == ReadText(d / "solo" / "b.vaf"))
      << "size " << result.size();
  EXPECT_EQ(Strays(d / "out", {"x.vaf", "trace.err"}), std::vector<std::string>{});
}

// Ctrl-C and SIGTERM stop the run alike: the VAF file holds what was traced,
// the status says the run was stopped, and nothing of the run is left in TMPDIR.
TEST(TraceProgram, InterruptsStopWithStatus130AndLeaveNoWorkFiles) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ScratchDir d;
    WriteTraceBitmap(d / "in.bmp", SquareGrid(4000, 3000, 12, 5));
    std::ofstream(d / "dtp.opt") << "OPT_DTP_VEK YES\n";
    fs::create_directory(d / "tmp");
    fs::create_directory(d / "out");
    TraceProcess run(
        {(d / "in.bmp").string(), (d / "out" / "x.vaf").string(), (d / "dtp.opt").string()},
        d / "tmp", d / "err.txt");
    // Wait until the run writes its VAF file.
    auto writing = [&] {
      // Output in progress shows in one of two ways: as a named file besides the log, or as a file
      // the process holds open in `out` without a directory entry, which a listing cannot show.
      return !Strays(d / "out", {"trace.err"}).empty() ||
             pixtra::testsupport::WritesUnnamedFileIn(run.pid(), d / "out");
    };
    // Gives up after 4000 polls of at least 1 ms, so a run that never starts writing cannot hang
    // the test; the signal is sent then all the same.
    for (int i = 0; i < 4000 && !writing(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.Signal(signal);
    const int status = run.Wait();
    const std::string err = ReadText(d / "err.txt");
    // A fast machine may finish first, which proves nothing about signals. GTEST_SKIP returns from
    // the whole test, so a signal still to come in the loop is not tried either.
    if (status == 0) GTEST_SKIP() << "the run ended before the signal came";
    // 130 is the shell's 128 + 2 for SIGINT. SIGTERM must give it too, not 143, because the
    // program catches both and returns one status of its own.
    EXPECT_EQ(status, 130) << err;
    EXPECT_NE(err.find("abgebrochen"), std::string::npos) << err;
    EXPECT_TRUE(ReadVafFile(d / "out" / "x.vaf").ok) << "the stopped run's file is complete";
    EXPECT_TRUE(fs::is_empty(d / "tmp"));
    EXPECT_EQ(Strays(d / "out", {"x.vaf", "trace.err"}), std::vector<std::string>{});
  }
}

// TMPDIR missing, empty or a file, and a working copy that cannot be made
// (full disk): a message and status 1, never an abort, and the caller's
// bitmap is never worked on in place. Work directories of runs killed
// outright (their process is gone) are removed; a living one's are kept.
TEST(TraceProgram, TemporaryDirectoryTroubleAndStaleWork) {
  ScratchDir d;
  // Large on purpose: its 500000 bytes have to exceed the file size limit set for the full-disk
  // case below.
  WriteTraceBitmap(d / "in.bmp", SquareGrid(2000, 1000, 100, 10));
  const std::string original = ReadText(d / "in.bmp");
  std::ofstream(d / "dtp.opt") << "OPT_DTP_VEK YES\n";
  pixtra::testsupport::WriteBytes(d / "plain", {'x'});
  const std::vector<std::string> args{(d / "in.bmp").string(), (d / "x.vaf").string(),
                                      (d / "dtp.opt").string()};
  struct Case {
    fs::path tmpdir;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {d / "missing", 1, "temporaeres Verzeichnis"},
      {d / "plain", 1, "kein Verzeichnis"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    TraceProcess run(args, c.tmpdir, d / "err.txt");
    EXPECT_EQ(run.Wait(), c.status) << ReadText(d / "err.txt");
    EXPECT_NE(ReadText(d / "err.txt").find(c.message), std::string::npos)
        << ReadText(d / "err.txt");
  }
  // A full disk: the copy of the bitmap cannot be written.
  fs::create_directory(d / "tmp");
  std::string cmd = "bash -c 'trap \"\" XFSZ; ulimit -f 100; TMPDIR=" + (d / "tmp").string() + " " +
                    std::string(PIXTRA_BIN_DIR) + "/trace " + args[0] + " " + args[1] + " " +
                    args[2] + "' >/dev/null 2>" + (d / "err.txt").string();
  int raw = std::system(cmd.c_str());
  // The limit of 100 blocks of 1024 bytes is 102400 bytes, so copying the bitmap fails. As the
  // original does exist, the working copy reports the cause and the run ends before the engine
  // starts.
  EXPECT_EQ(WEXITSTATUS(raw), 1) << ReadText(d / "err.txt");
  EXPECT_NE(ReadText(d / "err.txt").find("Arbeitskopie"), std::string::npos)
      << ReadText(d / "err.txt");
  EXPECT_TRUE(ReadText(d / "in.bmp") == original);

  // A dead process's work directory goes; a living one's stays.
  pid_t dead = fork();
  // _exit leaves the child without running the exit handlers or flushing the buffers it inherited
  // from the test process.
  if (dead == 0) _exit(0);
  // Reaping is needed: until then the ended child remains as a zombie and its process number still
  // counts as in use.
  waitpid(dead, nullptr, 0);
  // The name carries the process number after the prefix, which is how a later run can tell whose
  // directory it is. The inner `x` makes sure that a directory with contents goes too.
  fs::create_directories(d / "tmp" / ("pixtra-trace-" + std::to_string(dead) + "-abcdef") / "x");
  // Bears the number of the test process itself, which is certain to be alive during the run.
  const fs::path alive = d / "tmp" / ("pixtra-trace-" + std::to_string(getpid()) + "-abcdef");
  fs::create_directory(alive);
  TraceProcess run(args, d / "tmp", d / "err.txt");
  EXPECT_EQ(run.Wait(), 0) << ReadText(d / "err.txt");
  // One comparison covers three things: the dead process's directory is gone, the living one's is
  // kept, and the run has removed its own.
  EXPECT_EQ(Strays(d / "tmp", {}), std::vector<std::string>{alive.filename().string()});
}

// Option files that would silently not mean what they say, and targets that
// cannot be written, each with its cause.
TEST(TraceProgram, MisleadingInputsGetTheirRealCause) {
  ScratchDir d;
  WriteTraceBitmap(d / "in.bmp", "------\n-****-\n------\n");
  std::ofstream(d / "maybe.opt") << "OPT_DTP_VEK MAYBE\nCONICON YES\n";
  fs::create_directory(d / "dir.opt");
  fs::create_directory(d / "dir.vaf");
  WriteTraceBitmap(d / "zero.bmp", "");
  // Both axes are implausible, one far too high and one far too low, so each has to be replaced
  // separately.
  WriteTraceBitmap(d / "odd.bmp", "------\n-****-\n------\n", 2147483647, 1);
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  // maybe.opt only causes a warning, so it can serve the other cases without changing their
  // status. The options directory gives 2 because it is refused before any work starts; the later
  // failures give 1. odd.bmp writes to a VAF file of its own, which is read back after the loop.
  const Case cases[] = {
      {"in.bmp out.vaf maybe.opt", 0, "Zeile 1: OPT_DTP_VEK MAYBE: weder YES noch NO"},
      {"in.bmp out.vaf dir.opt", 2, "dir.opt: ist ein Verzeichnis"},
      {"in.bmp dir.vaf maybe.opt", 1, "ist ein Verzeichnis"},
      {"zero.bmp out.vaf maybe.opt", 1, "das Bild hat keine Pixel (0 x 0)"},
      {"odd.bmp odd.vaf maybe.opt", 0, "unglaubwuerdige Aufloesung 2147483647 Pixel pro Meter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Turns each bare file name of the case into a path inside the scratch directory.
    std::string args;
    std::string word;
    std::istringstream words(c.args);
    while (words >> word) args += " " + (d / word).string();
    Result r = RunTrace(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("disk full"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(d / "dir.vaf"));
  const auto odd = ReadVafFile(d / "odd.vaf");
  ASSERT_TRUE(odd.ok) << odd.message;
  // 11810 x 0.0254 is about 299.97, the 300 dpi default that was written into the header of the
  // working copy. It reaches the VAF file because the engine reads that copy and not odd.bmp.
  EXPECT_EQ(odd.document.resolution.xPixelsPerMetre, 11810) << "300 dpi instead";
  EXPECT_EQ(odd.document.resolution.yPixelsPerMetre, 11810);
}

TEST(TraceProgram, HelpExplainsTheArguments) {
  fs::path out = TempPath("trace-help.txt");
  // Only stdout is redirected, so the text found below shows that requested help goes there with
  // status 0, whereas wrong arguments print the same text to stderr with status 2.
  int raw = std::system((std::string(PIXTRA_BIN_DIR) + "/trace --help >" + out.string()).c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::string help = ReadText(out);
  EXPECT_NE(help.find("trace BITMAP VAF OPTIONS"), std::string::npos);
  EXPECT_NE(help.find("trace.err"), std::string::npos);
}

}  // namespace
