/*
 * Runs the built `pixtra` program as a child process on drawn samples and judges it by its exit
 * status, its messages and the files it leaves. The fixture gives each test a directory of its
 * own; Pixtra() runs there with a fixed language and stores both output streams in output_, from
 * which LastCounts() reads the traced counts, so a count must be taken before the next run.
 * Shell() serves calls that need pipes or redirection. The expected statuses are 0 for success, 1
 * for files that cannot be worked on, 2 for a bad call and 130 after an interrupt.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <thread>

#include "app/sample_drawings.h"
#include "platform/program_start.h"
#include "testsupport/file_bytes.h"
#include "testsupport/spawned_program.h"

namespace fs = std::filesystem;
using pixtra::platform::ProgramResult;
using pixtra::platform::ProgramStart;
using pixtra::platform::RunProgram;

namespace {

const fs::path kBin = PIXTRA_BIN_DIR;

using pixtra::testsupport::ReadText;

struct Counts {
  // -1 stands for "no result line seen", so a run that printed none never equals one that traced
  // nothing.
  long lines = -1, arcs = -1, beziers = -1;
  bool operator==(const Counts&) const = default;
};
// gtest prints a failed comparison through this, in the order and words of the result line.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << c.lines << " Vektoren " << c.arcs << " Arcs " << c.beziers << " Beziers";
}

class Vectorise : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests apart that run at the same time, be it
    // from one build or several. The directory is emptied first because a process id can come back
    // after a run that was killed before TearDown.
    dir_ =
        fs::temp_directory_path() / ("pixtra-vec-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    drawing_ = dir_ / "drawing.pbm";
    ASSERT_TRUE(pixtra::sample::WritePbm(pixtra::sample::SampleDrawing(), drawing_).ok);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `pixtra ARGS` with its own temporary directory; the output of both
  // streams lands in output_.
  int Pixtra(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    fs::create_directories(dir_ / "tmp");
    // The list is built from the back: the program goes before its arguments, then the caller's
    // variables before the program, then the defaults before those. `env` takes its -u options
    // first and applies assignments from left to right, so a LANG in `environment` wins over the
    // LANG=C below.
    args.insert(args.begin(), (kBin / "pixtra").string());
    args.insert(args.begin(), environment.begin(), environment.end());
    // The caller's language must not leak into the texts the tests read.
    args.insert(args.begin(), {"-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES", "LANG=C",
                               "TMPDIR=" + (dir_ / "tmp").string()});
    ProgramResult r = RunProgram({"/usr/bin/env", std::move(args), dir_, dir_ / "out.log", true});
    output_ = ReadText(dir_ / "out.log");
    // -1 tells a program that could not be started from one that ran and failed.
    return r.started ? r.exitCode : -1;
  }
  int Vec(std::vector<std::string> args) {
    args.insert(args.begin(), "vectorise");
    return Pixtra(std::move(args));
  }
  // The counts of the result line ("... vektorisiert: N Vektoren N Arcs N Beziers -> OUT").
  Counts LastCounts() const {
    std::smatch m;
    std::regex re("vektorisiert: (\\d+) Vektoren (\\d+) Arcs (\\d+) Beziers -> ");
    Counts c;
    // Each match overwrites c, so after a batch these are the counts of the last line printed.
    // Without a match the three fields stay at -1.
    for (auto it = std::sregex_iterator(output_.begin(), output_.end(), re);
         it != std::sregex_iterator(); ++it) {
      c = {std::stol((*it)[1]), std::stol((*it)[2]), std::stol((*it)[3])};
    }
    return c;
  }

  fs::path dir_;
  fs::path drawing_;
  std::string output_;
};

// The drawing is traced once from PBM for reference, then written in each other format by the
// program's own `raster` command and traced again. Equal counts show that the pixels survive both
// the writer and the reader of a format.
TEST_F(Vectorise, EveryInputFormatTracesTheSame) {
  ASSERT_EQ(Vec({"-q", drawing_.string(), (dir_ / "ref.vaf").string()}), 0) << output_;
  const Counts reference = LastCounts();
  // Guards the comparisons below: without a substantial reference, formats that all came out blank
  // would agree with each other.
  EXPECT_GT(reference.lines + reference.beziers, 100) << output_;
  for (const char* ext : {"bmp", "tif", "pcx", "img", "gem", "ras", "dat", "skl"}) {
    const fs::path in = dir_ / (std::string("drawing.") + ext);
    ASSERT_EQ(Pixtra({"raster", drawing_.string(), in.string()}), 0) << ext << output_;
    ASSERT_EQ(Vec({"-q", in.string(), (dir_ / "x.vaf").string()}), 0) << ext << output_;
    EXPECT_EQ(LastCounts(), reference) << ext;
  }
}

TEST_F(Vectorise, EveryOutputExtensionGivesItsFormat) {
  struct Row {
    const char* ext;
    std::string magic;  // the file's first bytes
  };
  const Row rows[] = {
      {"vaf", ""}, {"dxf", ""}, {"eps", "%!PS-Adobe"}, {"plt", "IN;"},  {"wmf", ""},
      {"gem", ""}, {"gbr", ""}, {"svg", "<?xml"},      {"pdf", "%PDF"}, {"bmp", "BM"},
  };
  for (const Row& r : rows) {
    const fs::path out = dir_ / (std::string("result.") + r.ext);
    ASSERT_EQ(Vec({"-q", drawing_.string(), out.string()}), 0) << r.ext << output_;
    // Kept for the second route: the shell run below must deliver exactly these bytes through
    // standard output. That also demands that the result line does not end up in the stream, where
    // it would spoil the file.
    const std::string bytes = ReadText(out);
    EXPECT_GT(bytes.size(), 100u) << r.ext;
    EXPECT_EQ(bytes.substr(0, r.magic.size()), r.magic) << r.ext;
    // The same bytes into standard output.
    const std::string line = (kBin / "pixtra").string() + " vectorise -q --format " + r.ext + " " +
                             drawing_.string() + " - > piped";
    ASSERT_TRUE(RunProgram({"/bin/sh", {"-c", line}, dir_, dir_ / "piped.log", true}).Succeeded())
        << r.ext << ReadText(dir_ / "piped.log");
    EXPECT_EQ(ReadText(dir_ / "piped"), bytes) << r.ext;
  }
  // A peer reads the DXF file: every line and curve is an entity of its model space.
  const fs::path script = dir_ / "count.py";
  // The script prints nothing but the number of entities, so the log can be read as a number
  // directly. ezdxf raises an exception on a file it cannot parse, which ends Python with a
  // failure status and fails the assertion after the run.
  std::ofstream(script) << "import sys, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "print(len(doc.modelspace()))\n";
  ProgramResult py = RunProgram({"/usr/bin/python3",
                                 {script.string(), (dir_ / "result.dxf").string()},
                                 dir_,
                                 dir_ / "py.log",
                                 true});
  ASSERT_TRUE(py.Succeeded()) << ReadText(dir_ / "py.log");
  EXPECT_GT(std::stol(ReadText(dir_ / "py.log")), 100);
}

TEST_F(Vectorise, FormatsButVafAreMadeInMemory) {
  // No temporary directory to work in: only the VAF result needs one.
  auto run = [&](const std::string& out) {
    // Called without Pixtra(), which would create the temporary directory that has to be missing
    // here.
    ProgramResult r =
        RunProgram({"/usr/bin/env",
                    {"TMPDIR=" + (dir_ / "missing").string(), (kBin / "pixtra").string(),
                     "vectorise", "-q", drawing_.string(), out},
                    dir_,
                    dir_ / "out.log",
                    true});
    output_ = ReadText(dir_ / "out.log");
    return r.started ? r.exitCode : -1;
  };
  for (const char* ext : {"svg", "dxf", "eps"}) {
    const fs::path out = dir_ / (std::string("memory.") + ext);
    ASSERT_EQ(run(out.string()), 0) << ext << output_;
    EXPECT_GT(fs::file_size(out), 100u);
  }
  // The counterpart that gives the loop above its meaning: the same environment does stop a run
  // that needs a work directory, so the missing directory really was in force.
  EXPECT_NE(run((dir_ / "memory.vaf").string()), 0);
  EXPECT_NE(output_.find("kein temporaeres Arbeitsverzeichnis"), std::string::npos) << output_;
  // Nothing but the inputs, the results and the log is left beside them.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().filename() != "tmp";
  // The drawing, the SVG, DXF and EPS results and out.log make five. A sixth entry would be a
  // leftover, such as a VAF file from the call that failed.
  EXPECT_EQ(entries, 5);
}

// All runs trace the same drawing into the same file, and the counts are saved after each. The
// comparisons at the end need no exact numbers, which would change with the engine; they ask that
// a setting has an effect and, where it is known, in which direction.
TEST_F(Vectorise, ModesPresetsAndPreTreatmentsChangeTheResult) {
  const std::string in = drawing_.string(), out = (dir_ / "r.vaf").string();
  ASSERT_EQ(Vec({"-q", in, out}), 0) << output_;
  const Counts normal = LastCounts();
  ASSERT_EQ(Vec({"-q", "--mode", "dtp", in, out}), 0) << output_;
  const Counts dtp = LastCounts();
  ASSERT_EQ(Vec({"-q", "--preset=1", in, out}), 0) << output_;
  const Counts precise = LastCounts();
  ASSERT_EQ(Vec({"-q", "--preset", "5", in, out}), 0) << output_;
  const Counts merged = LastCounts();
  ASSERT_EQ(Vec({"-q", "--pre", "none", in, out}), 0) << output_;
  const Counts untreated = LastCounts();
  ASSERT_EQ(Vec({"-q", "--lines-only", in, out}), 0) << output_;
  const Counts lines = LastCounts();

  // The two spellings of a value, as a separate word and behind an equals sign, are mixed on
  // purpose in one call; both must take effect together.
  ASSERT_EQ(Vec({"-q", "--mode", "dtp", "--bezier-accuracy", "6", "--corner-angle=10", in, out}), 0)
      << output_;
  const Counts coarse = LastCounts();

  EXPECT_NE(dtp, normal);
  EXPECT_NE(coarse, dtp);
  EXPECT_NE(precise, merged);
  // The stronger merging of preset 5 may not yield more pieces than the precise preset 1. Equality
  // is allowed here, while the comparison above still demands that the two results differ.
  EXPECT_LE(merged.lines + merged.beziers, precise.lines + precise.beziers);
  EXPECT_NE(untreated, normal);
  EXPECT_EQ(lines.beziers, 0);
  EXPECT_EQ(lines.arcs, 0);
}

TEST_F(Vectorise, OneStrokeLinesNeedNoPreTreatment) {
  const fs::path in = dir_ / "line.pbm";
  ASSERT_TRUE(pixtra::sample::WritePbm(*pixtra::sample::SampleByName("shapes-line"), in).ok);
  ASSERT_EQ(Vec({"-q", "--pre", "none", in.string(), (dir_ / "l.vaf").string()}), 0) << output_;
  // One drawn stroke has to come back as exactly one line, not as several pieces and not as a
  // curve, although no thinning has run.
  EXPECT_EQ(LastCounts(), (Counts{1, 0, 0}));
}

// DTP mode traces the ink as it is unless --pre shell asks for the desktop
// program's closing and thickness check, which deletes one-pixel lines;
// dots go up to --speck-size pixels.
TEST_F(Vectorise, DtpPreTreatmentChoices) {
  // Four shapes in all: a line, a box, a dot of one pixel and a dot of three. Each expected number
  // is four less what the options delete. By default only the single pixel goes, leaving 3;
  // --speck-size 3 removes both dots, leaving 2; --pre shell removes the single pixel and the thin
  // line, also leaving 2.
  pixtra::sample::SampleCanvas c(120, 60);
  pixtra::sample::DrawLine(c, {10, 10}, {110, 10});  // one pixel thick
  pixtra::sample::FillRectangle(c, 10, 30, 40, 50);
  c.Set(80, 40);                                // a dot of one pixel
  c.Set(90, 40), c.Set(91, 40), c.Set(90, 41);  // one of three
  const fs::path in = dir_ / "pre.pbm";
  ASSERT_TRUE(pixtra::sample::WritePbm(c, in).ok);
  struct Row {
    std::vector<std::string> options;
    int objects;  // outlines in the SVG file
  };
  const Row rows[] = {
      {{}, 3},                     // line, box, the three-pixel dot
      {{"--pre", "none"}, 3},      // the same, said
      {{"--speck-size", "0"}, 4},  // every dot kept
      {{"--speck-size", "3"}, 2},  // both dots gone
      {{"--pre", "shell"}, 2},     // the one-pixel line deleted
  };
  for (const Row& r : rows) {
    std::vector<std::string> args{"-q", "--mode", "dtp"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.insert(args.end(), {in.string(), (dir_ / "pre.svg").string()});
    ASSERT_EQ(Vec(args), 0) << output_;
    const std::string svg = ReadText(dir_ / "pre.svg");
    int moves = 0;
    // Each outline in the path data begins with a move command, so counting "M " counts the
    // outlines.
    for (size_t at = svg.find("M "); at != std::string::npos; at = svg.find("M ", at + 1)) ++moves;
    EXPECT_EQ(moves, r.objects) << testing::PrintToString(r.options);
  }
  // Pre-treatments of the other mode are refused.
  EXPECT_EQ(Vec({"-q", "--mode", "dtp", "--pre", "skeleton", in.string(), "x.svg"}), 2) << output_;
  EXPECT_EQ(Vec({"-q", "--pre", "shell", in.string(), "x.dxf"}), 2) << output_;
}

TEST_F(Vectorise, HandWrittenOptionsAndResolution) {
  const std::string out = (dir_ / "o.vaf").string();
  ASSERT_EQ(Vec({"-q", "--mode", "dtp", drawing_.string(), out}), 0) << output_;
  const Counts dtp = LastCounts();
  // The mode comes from the file, read as the engine reads it (any letter case).
  const fs::path opt = dir_ / "mine.opt";
  // The key is in lower case and the line has no end, so the reader has to cope with both. The
  // temporary stream is closed at the end of the statement, so the text is on disk before the
  // program starts.
  std::ofstream(opt) << "opt_dtp_vek yes";
  ASSERT_EQ(Vec({"-q", "--options", opt.string(), "--dpi", "600", drawing_.string(), out}), 0)
      << output_;
  EXPECT_EQ(LastCounts(), dtp);
  ASSERT_EQ(Pixtra({"vaf", out}), 0);
  EXPECT_NE(output_.find("23621 x 23621"), std::string::npos) << output_;  // 600 × 39.37, truncated
  // --mode decides over the file.
  ASSERT_EQ(Vec({"-q", "--options", opt.string(), "--mode", "cad", drawing_.string(), out}), 0);
  EXPECT_NE(LastCounts(), dtp);

  // Opening the stream again truncates the file, so the unknown key is all it holds. The status is
  // 1 and not 2 because the call itself is well formed; the content of a file it names is at
  // fault.
  std::ofstream(opt) << "NO_SUCH_KEY 1\n";
  EXPECT_EQ(Vec({"-q", "--options", opt.string(), drawing_.string(), out}), 1);
  EXPECT_NE(output_.find("Unkown switch 'NO_SUCH_KEY'"), std::string::npos) << output_;
}

TEST_F(Vectorise, SeveralInputsInParallelIntoADirectory) {
  fs::create_directories(dir_ / "in");
  fs::create_directories(dir_ / "out");
  std::vector<std::string> args = {"-q", "-j", "3", "--format", "svg"};
  // The names contain a space, a semicolon and a command substitution. A shell that got them
  // unquoted would split the first and run the second, which would leave a file `pwned` in dir_,
  // the program's working directory. They must reach the workers and the output names unchanged.
  for (const char* name : {"a b;c", "$(touch pwned)", "plain", "four"}) {
    const fs::path in = dir_ / "in" / (std::string(name) + ".pbm");
    fs::copy_file(drawing_, in);
    args.push_back(in.string());
  }
  args.push_back((dir_ / "out").string());
  ASSERT_EQ(Vec(args), 0) << output_;
  for (const char* name : {"a b;c.svg", "$(touch pwned).svg", "plain.svg", "four.svg"}) {
    EXPECT_GT(fs::file_size(dir_ / "out" / name), 100u) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  // Four result lines with the same counts.
  const std::regex arrow(" -> ");
  // A result line contains the arrow once, so four matches mean four inputs reported. Lines of
  // parallel workers that ran into each other would still count, since the arrows are looked for
  // and not the line ends.
  EXPECT_EQ(std::distance(std::sregex_iterator(output_.begin(), output_.end(), arrow),
                          std::sregex_iterator()),
            4);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));  // no work directory left behind
}

// Runs that work in a directory of their own (a VAF result, a batch) remove
// those of killed runs first; results made in memory need none and leave no
// trace in the temporary directory.
TEST_F(Vectorise, WorkOfKilledRunsIsRemovedByALaterRunThatMakesWork) {
  // A process that is surely gone, and one that is alive (this test).
  const pid_t gone = ::fork();
  // The child leaves by _exit, so it runs neither gtest's clean-up nor the flushing of buffers it
  // inherited from the parent.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  // Collecting the child is what makes its id free. Until then it would remain as a zombie, and a
  // check whether the process exists would still find it.
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  fs::copy_file(drawing_, dir_ / "second.pbm");
  struct Call {
    std::vector<std::string> args;
    // Whether the run needs a work directory, and so whether it has to clear away those of dead
    // runs.
    bool makesWork;
  };
  const Call calls[] = {
      {{drawing_.string(), (dir_ / "one.vaf").string()}, true},
      {{"--mode", "dtp", drawing_.string(), (dir_ / "one.vaf").string()}, true},
      {{"-j", "2", drawing_.string(), (dir_ / "second.pbm").string(), (dir_ / "many").string()},
       true},
      {{"--mode", "dtp", drawing_.string(), (dir_ / "one.svg").string()}, false},
      {{drawing_.string(), (dir_ / "one.dxf").string()}, false},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.args.back());
    const fs::path tmp = dir_ / "tmp";
    fs::remove_all(tmp);
    // The name carries the id of the process that made the directory; that is how a later run can
    // tell a dead owner from a living one. Both directories here have the same form and differ in
    // nothing but the id.
    const fs::path dead = tmp / ("pixtra-vectorise-" + std::to_string(gone) + "-AbCdEf");
    const fs::path alive = tmp / ("pixtra-vectorise-" + std::to_string(::getpid()) + "-AbCdEf");
    fs::create_directories(dead);
    fs::create_directories(alive);
    std::ofstream(dead / "result.svg") << "half";
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), call.args.begin(), call.args.end());
    ASSERT_EQ(Vec(args), 0) << output_;
    // A run made in memory may leave the dead directory alone, so its presence is checked just for
    // runs that make work.
    if (call.makesWork) {
      EXPECT_FALSE(fs::exists(dead));
    }
    EXPECT_TRUE(fs::exists(alive));
    // Beyond the two directories planted above nothing may remain, which includes the work
    // directory of the run itself.
    for (const auto& entry : fs::directory_iterator(tmp)) {
      EXPECT_TRUE(entry.path() == dead || entry.path() == alive) << entry.path();
    }
  }
}

TEST_F(Vectorise, BadCallsAndFilesFailClearlyAndKeepTheOldResult) {
  const fs::path out = dir_ / "keep.dxf";
  std::ofstream(out) << "precious";
  const fs::path garbage = dir_ / "garbage.bmp";
  std::ofstream(garbage) << "this is no bitmap";
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    // A part of the expected message. It names the file or option concerned, so that an error with
    // the right status but the wrong cause does not pass.
    const char* message;
  };
  const Row rows[] = {
      {{garbage.string(), out.string()}, 1, "garbage.bmp"},
      {{(dir_ / "missing.tif").string(), out.string()}, 1, "missing.tif"},
      {{drawing_.string(), (dir_ / "x.doc").string()}, 2, "unbekanntes Ausgabeformat '.doc'"},
      {{drawing_.string(), drawing_.string(), out.string()}, 2, "Verzeichnis"},
      {{"--preset", "9", drawing_.string(), out.string()}, 2, "--preset"},
      {{"--mode", "xyz", drawing_.string(), out.string()}, 2, "--mode"},
      {{"--frobnicate", drawing_.string(), out.string()}, 2, "--frobnicate"},
      {{"-j", "0", drawing_.string(), out.string()}, 2, "-j"},
      {{"--corner-angle", "x", drawing_.string(), out.string()}, 2, "--corner-angle"},
      {{"--options", "x.opt", "--preset", "2", drawing_.string(), out.string()}, 2, "--options"},
      {{drawing_.string()}, 2, "usage"},
  };
  // Status 1 belongs to the rows whose input file is bad or absent, and 2 to those that are wrong
  // as a call. The old result is read again after each row, so the failure shows at the call that
  // damaged it.
  for (const Row& r : rows) {
    EXPECT_EQ(Vec(r.args), r.exitCode) << r.message << "\n" << output_;
    EXPECT_NE(output_.find(r.message), std::string::npos) << output_;
    EXPECT_EQ(ReadText(out), "precious");
  }
}

// Covers the usual freedoms of a command line: short options bundled with a value attached (-qj2),
// the other spelling of the command, `--` as the end of the options, and options between and after
// the file names. Each form must lead to the counts of the plain call.
TEST_F(Vectorise, CommandLineFormsGiveTheSameRun) {
  const std::string in = drawing_.string(), out = (dir_ / "f.vaf").string();
  ASSERT_EQ(Vec({"-q", "--preset", "1", "-j", "2", in, out}), 0) << output_;
  const Counts reference = LastCounts();
  const std::vector<std::vector<std::string>> forms = {
      {"vectorise", "-qj2", "--preset=1", in, out},
      {"vectorize", "-q", "--preset", "1", "--", in, out},
      {"vectorise", in, "--preset", "1", out, "-q"},
  };
  for (const auto& args : forms) {
    ASSERT_EQ(Pixtra(args), 0) << args[1] << output_;
    EXPECT_EQ(LastCounts(), reference) << args[1];
  }
}

// Runs `pixtra ARGS` through the shell, for pipes.
int Shell(const fs::path& dir, const std::string& line, std::string& output) {
  // Unlike Pixtra() this sets neither the language nor the temporary directory; a caller that
  // depends on them writes them into the line. Relative names resolve in `dir`, and the log is
  // overwritten by each call.
  ProgramResult r = RunProgram({"/bin/sh", {"-c", line}, dir, dir / "sh.log", true});
  output = ReadText(dir / "sh.log");
  return r.started ? r.exitCode : -1;
}

TEST_F(Vectorise, UnixConventions) {
  const std::string pixtra = "LANG=C " + (kBin / "pixtra").string();
  fs::copy_file(drawing_, dir_ / "scan");  // a PBM without extension
  fs::create_directories(dir_ / "tmp");
  ASSERT_EQ(Vec({"-q", drawing_.string(), (dir_ / "ref.svg").string()}), 0) << output_;
  const Counts reference = LastCounts();
  const std::string ref = ReadText(dir_ / "ref.svg");
  std::string out;
  struct Row {
    std::string line;  // in dir_
    const char* file;  // what it writes, the same SVG as ref.svg
  };
  const Row rows[] = {
      {pixtra + " vectorise -q scan a.svg", "a.svg"},
      {pixtra + " vectorise -q - -o b.svg < drawing.pbm", "b.svg"},
      {"cat scan | " + pixtra + " vectorise -q --format svg - - > c.svg", "c.svg"},
      {pixtra + " vectorise -q -o d.svg scan", "d.svg"},
      {pixtra + " vectorise -q --format svg drawing.pbm scan new/dir && cp new/dir/scan.svg e.svg",
       "e.svg"},
  };
  // The rows vary where the input comes from and how the output is named: a file without
  // extension, standard input, -o before and after the input, and a directory that does not exist
  // yet. Since the drawing and the options are the same, each result must equal ref.svg byte for
  // byte.
  for (const Row& r : rows) {
    ASSERT_EQ(Shell(dir_, "TMPDIR=tmp " + r.line, out), 0) << r.line << "\n" << out;
    EXPECT_EQ(ReadText(dir_ / r.file), ref) << r.line;
    // LastCounts() reads output_, which Shell() does not fill.
    output_ = out;
    EXPECT_EQ(LastCounts(), reference) << r.line;
  }
  // The last row had two inputs but copied just one result; this is the other one. Its name comes
  // from the input, and both levels of the directory were created by the run.
  EXPECT_TRUE(fs::exists(dir_ / "new" / "dir" / "drawing.svg"));

  ASSERT_EQ(Pixtra({"--version"}), 0);
  EXPECT_NE(output_.find("pixtra 0."), std::string::npos) << output_;
  // `scan` has no extension, so the format has to be recognised from the content.
  ASSERT_EQ(Pixtra({"info", (dir_ / "scan").string()}), 0) << output_;
  EXPECT_NE(output_.find("Breite: 1200 Pixel"), std::string::npos) << output_;
}

TEST_F(Vectorise, AnOutputThatIsAnInputIsRefusedBeforeAnyWork) {
  ASSERT_EQ(Pixtra({"raster", drawing_.string(), (dir_ / "scan.bmp").string()}), 0);
  const std::string scan = ReadText(dir_ / "scan.bmp");
  fs::create_directories(dir_ / "sub");
  // With the link the output has another name than the input but is the same file, so comparing
  // the paths as text would miss it.
  fs::create_symlink(dir_ / "scan.bmp", dir_ / "sub" / "link.bmp");
  const std::vector<std::vector<std::string>> calls = {
      {(dir_ / "scan.bmp").string(), (dir_ / "scan.bmp").string()},
      {(dir_ / "scan.bmp").string(), (dir_ / "sub" / "link.bmp").string()},
      {"--format", "bmp", drawing_.string(), (dir_ / "scan.bmp").string(), dir_.string()},
      {"-o", (dir_ / "sub" / ".." / "scan.bmp").string(), (dir_ / "scan.bmp").string()},
      {"--report", (dir_ / "scan.bmp").string(), (dir_ / "scan.bmp").string(),
       (dir_ / "r.svg").string()},
  };
  // Five ways to hit the input: the same path, a link to it, a name the batch derives from its
  // input and the directory, a path with `..` in it, and the report file. Each must be refused
  // with the scan unchanged and no result line printed.
  for (const auto& args : calls) {
    EXPECT_EQ(Vec(args), 2) << args[0] << output_;
    EXPECT_NE(output_.find("ist die Eingabe"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("vektorisiert"), std::string::npos) << output_;
    EXPECT_EQ(ReadText(dir_ / "scan.bmp"), scan);
  }
  // In the batch the drawing comes before the scan and has no conflict of its own. Its missing
  // result shows that the outputs of all inputs are checked before the first one is traced.
  EXPECT_FALSE(fs::exists(dir_ / "drawing.bmp"));  // refused as a whole
}

TEST_F(Vectorise, ShardsOfOneListCoverEveryInputOnceInAMirroredTree) {
  std::ofstream list(dir_ / "list");
  std::vector<std::string> expected;
  for (const char* name : {"a/1", "a/b/2", "c/3", "4", "a/5", "c/d/6", "7"}) {
    const fs::path in = dir_ / "scans" / (std::string(name) + ".pbm");
    fs::create_directories(in.parent_path());
    fs::copy_file(drawing_, in);
    list << in.string() << "\n";
    // The part of the path below --base is kept under the output directory: scans/a/b/2.pbm
    // becomes out/a/b/2.svg.
    expected.push_back((dir_ / "out" / (std::string(name) + ".svg")).string());
  }
  // Closing writes the buffered lines out; the program would otherwise read a list that is short
  // or empty.
  list.close();
  std::vector<std::string> written;
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    ASSERT_EQ(Vec({"-q", "--files-from", (dir_ / "list").string(), "--shard", shard, "--base",
                   (dir_ / "scans").string(), "--format", "svg", "-o", (dir_ / "out").string()}),
              0)
        << output_;
    const std::regex arrow(" -> (.*)\n");
    for (auto it = std::sregex_iterator(output_.begin(), output_.end(), arrow);
         it != std::sregex_iterator(); ++it) {
      // The output paths of the three shards are gathered in one list. They come from the result
      // lines and not from the directory, since a file written twice would look like one there.
      written.push_back((*it)[1]);
    }
  }
  std::sort(written.begin(), written.end());
  std::sort(expected.begin(), expected.end());
  // Sorting removes the order in which the shards ran. An input done by two shards then shows as
  // an entry too many, and one that no shard took as an entry missing.
  EXPECT_EQ(written, expected);
  for (const std::string& out : expected) EXPECT_TRUE(fs::exists(out)) << out;

  // Outside --base, a bad shard, an unreadable list.
  EXPECT_EQ(Vec({"--base", (dir_ / "scans" / "a").string(), "--files-from",
                 (dir_ / "list").string(), (dir_ / "o2").string()}),
            2);
  EXPECT_NE(output_.find("liegt nicht unter --base"), std::string::npos) << output_;
  EXPECT_EQ(Vec({"--shard", "4/3", drawing_.string(), (dir_ / "o2").string()}), 2);
  EXPECT_EQ(Vec({"--files-from", (dir_ / "nolist").string(), (dir_ / "o2").string()}), 2);
  EXPECT_FALSE(fs::exists(dir_ / "o2"));
}

TEST_F(Vectorise, SkipExistingResumesABatchKilledHalfWay) {
  fs::create_directories(dir_ / "in");
  std::ofstream list(dir_ / "list");
  // Enough inputs that the kill, which follows the third result, finds the batch still under way.
  constexpr int kInputs = 60;
  for (int i = 0; i < kInputs; ++i) {
    const fs::path in = dir_ / "in" / ("p" + std::to_string(i) + ".pbm");
    fs::copy_file(drawing_, in);
    list << in.string() << "\n";
  }
  list.close();
  const std::string run = "LANG=C TMPDIR=" + (dir_ / "tmp").string() + " " +
                          (kBin / "pixtra").string() + " vectorise -q --files-from list out";
  fs::create_directories(dir_ / "tmp");
  std::string out;
  // Killed outright once the first results are there.
  ASSERT_EQ(Shell(dir_,
                  run + " >/dev/null 2>&1 & pid=$!; "
                        "while [ \"$(ls out 2>/dev/null | wc -l)\" -lt 3 ]; do sleep 0.005; done; "
                        "kill -9 $pid; wait $pid; exit 0",
                  out),
            0)
      << out;
  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::directory_iterator(dir_ / "out")) {
    // The time of the last write serves as the mark by which a result that was made again is
    // recognised later.
    before[e.path().filename().string()] = fs::last_write_time(e.path());
  }
  ASSERT_GE(before.size(), 3u);
  ASSERT_EQ(Shell(dir_, run + " --skip-existing", out), 0) << out;
  int fresh = 0;
  for (int i = 0; i < kInputs; ++i) {
    const fs::path result = dir_ / "out" / ("p" + std::to_string(i) + ".dxf");
    ASSERT_TRUE(fs::exists(result)) << result;
    const std::string dxf = ReadText(result);
    // A DXF file ends with the line EOF. Results from before the kill are checked too, so a file
    // that the kill cut short under its final name, and that --skip-existing then took for done,
    // would fail here.
    EXPECT_EQ(dxf.substr(dxf.size() - 4), "EOF\n") << result;
    const auto it = before.find(result.filename().string());
    if (it == before.end()) {
      ++fresh;
    } else {
      EXPECT_EQ(fs::last_write_time(result), it->second) << result << " was done again";
    }
  }
  // If five results were there before, 55 must be new. Together with the unchanged times above and
  // the number of skip messages below, the files, their times and the output have to tell the same
  // story.
  EXPECT_EQ(fresh, kInputs - static_cast<int>(before.size()));
  const std::regex skipped("schon vorhanden, übersprungen");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(out.begin(), out.end(), skipped), std::sregex_iterator()),
      static_cast<long>(before.size()));
}

TEST_F(Vectorise, OutputSettingsReachTheConverterOnBothRoutes) {
  struct Row {
    std::vector<std::string> args;  // before IN OUT
    const char* out;
    std::vector<std::string> texts;  // in the result
    // The default lets rows leave this out when nothing has to be missing.
    std::vector<std::string> absent = {};
  };
  // 1200 pixels at 300 dpi are 4 inches or 288 points; the expected 288.024962 is what 11810
  // pixels per metre give. 50 mm are 50 / 25.4 * 72 = 141.732283 points, and a line of 1 mm is
  // 2.834646. The height of 100.393701 is 850 / 1200 of that width, so it must lead to the same
  // picture. With both sizes given, 1 inch of width needs just 51 points of height, well within 50
  // mm, so the width decides.
  const Row rows[] = {
      {{}, "a.svg", {"width=\"288.024962pt\"", "stroke-width=\"0.708661\""}},
      {{"-W", "50mm", "--line-width", "1"},
       "b.svg",
       {"width=\"141.732283pt\"", "stroke-width=\"2.834646\""}},
      {{"-W", "5cm"}, "c.svg", {"width=\"141.732283pt\""}},
      {{"--height", "100.393701pt"}, "d.svg", {"width=\"141.73228"}},
      {{"-W", "1in", "-H", "50mm"}, "e.svg", {"width=\"72.0pt\""}},  // the smaller scale
      {{"--mode", "dtp", "-W", "50mm"}, "f.svg", {"width=\"141.732283pt\""}},
      {{"--units", "inch", "--dxf-version", "r2000", "--layer", "WALLS"},
       "g.dxf",
       {"AC1015", "$INSUNITS\n 70\n1\n", "\nWALLS\n"}},
      {{"--mode", "dtp", "--units", "inch", "--layer", "L2"},
       "h.dxf",
       {"$INSUNITS\n 70\n1\n", "\nL2\n"}},
      // Outlines are filled unless strokes are asked for.
      {{"--mode", "dtp"}, "i.svg", {"fill-rule=\"evenodd\""}},
      {{"--mode", "dtp", "--outlines", "stroke"}, "j.svg", {"fill=\"none\""}, {"evenodd"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), "-q");
    args.insert(args.end(), {drawing_.string(), (dir_ / r.out).string()});
    ASSERT_EQ(Vec(args), 0) << r.out << output_;
    const std::string text = ReadText(dir_ / r.out);
    for (const std::string& t : r.texts)
      EXPECT_NE(text.find(t), std::string::npos) << r.out << " " << t;
    for (const std::string& t : r.absent)
      EXPECT_EQ(text.find(t), std::string::npos) << r.out << " " << t;
  }
  // One unusable value per option: an unknown unit, a negative size, a character the layer name
  // may not have, an unknown version or word. Status 2 and the option's name in the message are
  // required for each.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--width", "3furlong"},
                                             {"--height", "-2mm"},
                                             {"--units", "km"},
                                             {"--layer", "a;b"},
                                             {"--dxf-version", "r14"},
                                             {"--line-width", "x"},
                                             {"--outlines", "hollow"}}) {
    std::vector<std::string> args = bad;
    args.insert(args.end(), {drawing_.string(), (dir_ / "bad.svg").string()});
    EXPECT_EQ(Vec(args), 2) << bad[0] << output_;
    EXPECT_NE(output_.find(bad[0]), std::string::npos) << output_;
  }
  // The bad calls share one output name, so a single look at the end covers them together.
  EXPECT_FALSE(fs::exists(dir_ / "bad.svg"));
}

TEST_F(Vectorise, ConvertFromTheUsersCommand) {
  const std::string vaf = (dir_ / "d.vaf").string();
  ASSERT_EQ(Vec({"-q", drawing_.string(), vaf}), 0) << output_;
  ASSERT_EQ(Pixtra({"convert", vaf, (dir_ / "n.svg").string()}), 0) << output_;
  EXPECT_EQ(ReadText(dir_ / "n.svg").substr(0, 5), "<?xml");
  // The extension .out says nothing about the format, so the two letters do: V for the VAF source
  // and D for the DXF target. The layer name on a line of its own shows that an option after the
  // file names still reaches the converter.
  ASSERT_EQ(Pixtra({"convert", "VD", vaf, (dir_ / "c.out").string(), "--layer", "X1"}), 0)
      << output_;
  EXPECT_NE(ReadText(dir_ / "c.out").find("\nX1\n"), std::string::npos);
  ASSERT_EQ(Pixtra({"convert", (dir_ / "n.svg").string(), (dir_ / "back.dxf").string()}), 2);
  EXPECT_NE(output_.find("'S'"), std::string::npos) << output_;  // SVG is no source
  EXPECT_EQ(Pixtra({"convert", vaf, vaf}), 2);
  EXPECT_NE(output_.find("ist die Eingabe"), std::string::npos) << output_;
  EXPECT_EQ(Pixtra({"convert", vaf, (dir_ / "x.doc").string()}), 2);
  // The call is well formed and the source file is missing, hence 1, unlike the calls above that
  // give 2.
  EXPECT_EQ(Pixtra({"convert", (dir_ / "none.vaf").string(), (dir_ / "x.svg").string()}), 1);
  EXPECT_FALSE(fs::exists(dir_ / "x.svg"));
}

TEST_F(Vectorise, JsonReportsReadBackByPython) {
  fs::create_directories(dir_ / "out");
  fs::copy_file(drawing_, dir_ / "b.pbm");
  std::ofstream(dir_ / "bad.bmp") << "no bitmap";
  // This is the name the batch derives for b.pbm, so --skip-existing must pass that input over.
  // The content is no SVG on purpose: the check is for the file's existence, and the text is
  // compared again at the end.
  std::ofstream(dir_ / "out" / "b.svg") << "done before";
  // A name with a quote, a tab and a byte that is not UTF-8.
  const std::string odd = "q\"u\tote\xff.pbm";
  fs::copy_file(drawing_, dir_ / odd);
  const std::vector<std::string> inputs = {drawing_.string(), (dir_ / "b.pbm").string(),
                                           (dir_ / "bad.bmp").string(), (dir_ / odd).string()};
  // A line per input on standard output, in parallel, with one skipped.
  std::vector<std::string> args = {"--json", "-q", "-j", "3", "--skip-existing", "--format", "svg"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  args.push_back((dir_ / "out").string());
  std::string json;
  const std::string pixtra =
      "LANG=C TMPDIR=" + (dir_ / "tmp").string() + " " + (kBin / "pixtra").string() + " vectorise";
  std::string line = pixtra;
  // Single quotes carry the double quote, the tab and the odd byte through the shell as they are.
  // A name with a single quote in it would break this line.
  for (const std::string& a : args) line += " '" + a + "'";
  fs::create_directories(dir_ / "tmp");
  // One failed input makes the whole batch end with 1, although the others are done. Standard
  // error is thrown away, so the report holds what went to standard output and nothing else.
  EXPECT_EQ(Shell(dir_, line + " > report.jsonl 2>/dev/null", json), 1) << json;
  // And appended to a file beside the result lines.
  ASSERT_EQ(Vec({"-q", "--report", (dir_ / "file.jsonl").string(), drawing_.string(),
                 (dir_ / "one.dxf").string()}),
            0);
  // A report to a file leaves the ordinary result line in place, whereas --json takes standard
  // output for itself.
  EXPECT_NE(output_.find(" -> "), std::string::npos);
  const fs::path check = dir_ / "check.py";
  // json.loads on each line fails if anything but an object a line got into the report, or if two
  // workers' lines were mixed. The rows are looked up by file name because parallel runs report in
  // no fixed order. The byte 0xFF must arrive as the character U+00FF, and a count that was never
  // taken as null, which Python reads as None.
  std::ofstream(check) << R"(import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding='utf-8')]
by = {r['input'].rsplit('/', 1)[-1]: r for r in rows}
assert len(rows) == 4, rows
assert by['q"u\tote\u00ff.pbm']['status'] == 'ok', by.keys()
assert by['drawing.pbm']['status'] == 'ok', by
assert by['drawing.pbm']['output'].endswith('/out/drawing.svg')
assert by['drawing.pbm']['width'] == 1200 and by['drawing.pbm']['height'] == 850
assert by['drawing.pbm']['lines'] + by['drawing.pbm']['beziers'] > 100
assert by['drawing.pbm']['seconds'] >= by['drawing.pbm']['trace_seconds'] >= 0
assert by['b.pbm']['status'] == 'skipped' and by['b.pbm']['lines'] is None
assert by['bad.bmp']['status'] == 'failed' and 'BMP' in by['bad.bmp']['message']
one = [json.loads(l) for l in open(sys.argv[2])]
assert len(one) == 1 and one[0]['status'] == 'ok' and one[0]['output'].endswith('one.dxf')
print('ok')
)";
  std::string out;
  ASSERT_EQ(Shell(dir_, "python3 check.py report.jsonl file.jsonl", out), 0) << out;
  EXPECT_EQ(ReadText(dir_ / "out" / "b.svg"), "done before");
}

TEST_F(Vectorise, ProgressOnATerminalInPlaceElsewhereOnlyWhenAsked) {
  fs::copy_file(drawing_, dir_ / "b.pbm");
  fs::create_directories(dir_ / "tmp");
  const std::string pixtra =
      "LANG=C TMPDIR=" + (dir_ / "tmp").string() + " " + (kBin / "pixtra").string() + " vectorise ";
  // `script` gives the command a terminal; its output is what the terminal got.
  auto onTerminal = [&](const std::string& args) {
    // -c runs the command, -q leaves out the messages of `script` itself, and -e passes on the
    // command's exit status, without which a failure would go unnoticed. The command stands in
    // double quotes, so `args` may not contain any.
    return "script -qec \"" + pixtra + args + "\" /dev/null";
  };
  struct Row {
    std::string line;
    std::vector<std::string> present, absent;
  };
  const Row rows[] = {
      {pixtra + "drawing.pbm a.svg 2>err; cat err", {" -> "}, {"Bilddaten laden", "Zeile"}},
      {pixtra + "--progress drawing.pbm a.svg 2>err; cat err",
       {"drawing.pbm: Bilddaten laden\n", "drawing.pbm: Vektorisierung (CAD)\n"},
       {"\r", "Zeile"}},
      {onTerminal("drawing.pbm a.svg"), {"\r\033[Kdrawing.pbm: Vektorisierung (CAD)"}, {"Zeile"}},
      {onTerminal("-j 2 --format svg drawing.pbm b.pbm out"),
       {"2 von 2 Dateien fertig", "b.pbm: ", "drawing.pbm: ", "\033[J"},
       {"kPels"}},
      {onTerminal("-q drawing.pbm a.svg"), {" -> "}, {"Bilddaten laden"}},
  };
  // In the first two rows stderr goes to a file, so it is no terminal: by default no steps may
  // show, and with --progress they come as plain lines without a carriage return. On the terminal
  // the line is redrawn in place, two workers give the board with its total, and -q silences the
  // steps but not the result line.
  for (const Row& r : rows) {
    std::string out;
    ASSERT_EQ(Shell(dir_, r.line, out), 0) << r.line << "\n" << out;
    for (const std::string& t : r.present)
      EXPECT_NE(out.find(t), std::string::npos) << r.line << ": " << t << "\n" << out;
    for (const std::string& t : r.absent)
      EXPECT_EQ(out.find(t), std::string::npos) << r.line << ": " << t << "\n" << out;
  }
}

TEST_F(Vectorise, TextsFollowTheLocale) {
  const std::string vaf = (dir_ / "t.vaf").string();
  ASSERT_EQ(Vec({"-q", drawing_.string(), vaf}), 0) << output_;
  struct Row {
    std::vector<std::string> environment;
    std::vector<std::string> args;
    const char* text;
  };
  const std::string missing = (dir_ / "missing.bmp").string();
  // The engine's own counts, as the dialog's start set traces.
  const std::vector<std::string> result = {"vectorise",       "-q", "--raw", "--curves", "beziers",
                                           drawing_.string(), vaf};
  const std::vector<std::string> badPreset = {"vectorise", "--preset", "8", drawing_.string(), vaf};
  const std::vector<std::string> load = {"info", missing};
  // The counts 273 and 33 are exact, so a change to the engine or to the sample drawing that
  // alters the trace has to update both rows that hold them. Those rows write the VAF file again,
  // which does not disturb the `vaf` rows: the picture size they look for stays the same.
  const Row rows[] = {
      {{"LANG=C"}, result, "vektorisiert: 273 Vektoren 0 Arcs 33 Beziers -> "},
      {{"LANG=POSIX"}, load, "Fehler beim Bild laden: Kann BMP File nicht öffnen"},
      {{"LANG=de_DE.UTF-8"}, badPreset, "--preset: eine Zahl von 1 bis 5, nicht '8'"},
      {{"LANG=de_DE.UTF-8"}, {"vaf", vaf}, "Bild: 1200 x 850 Pixel"},
      {{"LANG=en_US.UTF-8"}, result, "kB  vectorised: 273 lines 0 arcs 33 Beziers -> "},
      {{"LANG=en_US.UTF-8"}, load, "Error loading the image: cannot open the BMP file"},
      {{"LANG=en_US.UTF-8"}, badPreset, "--preset: a number from 1 to 5, not '8'"},
      {{"LANG=en_US.UTF-8"}, {"vaf", vaf}, "Image: 1200 x 850 pixels"},
      {{"LANG=en_US.UTF-8"}, {"vectorise", "--frob", "a", "b"}, "unexpected argument: --frob"},
      {{"LANG=en_US.UTF-8"}, {"vectorise", "--help"}, "no progress, only errors"},
      {{"LANG=de_DE.UTF-8"}, {"vectorise", "--help"}, "kein Fortschritt, nur Fehler"},
      // As gettext: LANGUAGE before the locale, but never under C.
      {{"LANG=fr_FR.UTF-8", "LANGUAGE=fr:en"}, {"info", drawing_.string()}, "Width: 1200 pixels"},
      {{"LANG=en_GB.UTF-8", "LANGUAGE=de"}, {"info", drawing_.string()}, "Breite: 1200 Pixel"},
      {{"LANG=C", "LANGUAGE=en"}, {"info", drawing_.string()}, "Breite: 1200 Pixel"},
      {{"LANG=en_US.UTF-8", "LC_ALL=C"}, {"info", drawing_.string()}, "Breite: 1200 Pixel"},
      {{"LANG=de_DE.UTF-8", "LC_MESSAGES=en_US.UTF-8"},
       {"info", drawing_.string()},
       "Width: 1200 pixels"},
  };
  for (const Row& r : rows) {
    // The status is left aside because calls that succeed and calls that fail are mixed here; the
    // text alone decides. The variables of the row come after LANG=C in the command and so replace
    // it.
    Pixtra(r.args, r.environment);
    EXPECT_NE(output_.find(r.text), std::string::npos)
        << r.environment[0] << " " << r.args[0] << ":\n"
        << output_;
  }
}

TEST_F(Vectorise, HelpExplainsEveryOption) {
  ASSERT_EQ(Vec({"--help"}), 0);
  for (const char* option :
       {"--mode", "--preset", "--pre", "--options", "--dpi", "--format", "-j", "--lines-only",
        "--bezier-accuracy", "--line-condition", "--corner-angle", "--curves", "--raw",
        "--snap-angle", "1.5 px", ".dxf", ".svg", ".gbr", "zusammenlegen"}) {
    // Beside the option names the list holds a unit, some extensions and a German word from the
    // descriptions, so a help text that was cut down to bare names would fail.
    EXPECT_NE(output_.find(option), std::string::npos) << option;
  }
}

// The README's main job: circles arrive as CIRCLE entities, in millimetres,
// on the named layer, and ezdxf finds nothing to mend.
TEST_F(Vectorise, CadDxfHasCirclesUnitsAndLayer) {
  const fs::path dxf = dir_ / "drawing.dxf";
  ASSERT_EQ(Vec({"-q", drawing_.string(), dxf.string()}), 0) << output_;
  // The script is taken from the source tree and not from the build directory, so the test needs
  // both at run time.
  const fs::path script = fs::path(PIXTRA_SOURCE_DIR) / "companion/convert/tests/dxf_entities.py";
  ProgramResult r = RunProgram(
      {"/usr/bin/python3", {script.string(), dxf.string()}, dir_, dir_ / "ezdxf.txt", true});
  ASSERT_TRUE(r.Succeeded()) << ReadText(dir_ / "ezdxf.txt");
  const std::string listing = ReadText(dir_ / "ezdxf.txt");
  size_t circles = 0;
  // The space belongs to the search text: it ties the match to the kind at the start of an entry
  // and not to a longer word.
  for (size_t at = listing.find("CIRCLE "); at != std::string::npos;
       at = listing.find("CIRCLE ", at + 1)) {
    ++circles;
  }
  // The plate's bore, collar and four holes and the hub: seven circles.
  EXPECT_GE(circles, 7u) << listing;
  // 4 is the DXF code for millimetres in $INSUNITS.
  EXPECT_NE(listing.find("units 4 layers PIXTRA:-3 on PIXTRA\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("audit 0 0"), std::string::npos) << listing;
}

// --raw writes what the engine traced: its DXF is the engine's VAF file
// converted as it is; without --raw the clean-up leaves fewer pieces.
TEST_F(Vectorise, RawGivesTheEngineResultUnchanged) {
  const fs::path raw = dir_ / "raw.vaf";
  ASSERT_EQ(Vec({"-q", "--raw", drawing_.string(), raw.string()}), 0) << output_;
  const Counts rawCounts = LastCounts();
  EXPECT_GT(rawCounts.arcs, 0) << "arcs are the default curves";
  ASSERT_EQ(Vec({"-q", "--raw", drawing_.string(), (dir_ / "raw.dxf").string()}), 0) << output_;
  // The separate `convert` program turns the raw VAF file into DXF, which gives an independent
  // second way to the same drawing.
  ProgramResult r = RunProgram({(kBin / "convert").string(),
                                {"VD", raw.string(), (dir_ / "converted.dxf").string()},
                                dir_,
                                dir_ / "convert.log",
                                true});
  ASSERT_TRUE(r.Succeeded()) << ReadText(dir_ / "convert.log");
  // The DXF is made from the engine's unrounded geometry, the VAF file holds
  // it rounded: the same entities at nearly the same places.
  auto entities = [](const std::string& dxf) {
    std::map<std::string, int> n;
    for (const char* kind : {"LINE", "ARC", "CIRCLE", "POLYLINE", "VERTEX"}) {
      // In DXF a group code 0 on a line of its own announces an entity and the next line names it.
      // With the line ends in the key, LINE matches neither POLYLINE nor longer names that begin
      // with LINE.
      const std::string key = std::string("\n  0\n") + kind + "\n";
      for (size_t at = dxf.find(key); at != std::string::npos; at = dxf.find(key, at + 1))
        ++n[kind];
    }
    return n;
  };
  EXPECT_EQ(entities(ReadText(dir_ / "raw.dxf")), entities(ReadText(dir_ / "converted.dxf")));

  ASSERT_EQ(Vec({"-q", drawing_.string(), (dir_ / "cleaned.vaf").string()}), 0) << output_;
  const Counts cleaned = LastCounts();
  // Fewer pieces, not others: joining what belongs together lowers the sum of lines and arcs.
  EXPECT_LT(cleaned.lines + cleaned.arcs, rawCounts.lines + rawCounts.arcs);
  ASSERT_EQ(Vec({"-q", "--raw", "--curves", "beziers", drawing_.string(), raw.string()}), 0);
  EXPECT_EQ(LastCounts().arcs, 0) << output_;
  // Lines only: the clean-up builds no circles out of them either.
  ASSERT_EQ(Vec({"-q", "--curves", "lines", drawing_.string(), raw.string()}), 0);
  EXPECT_EQ(LastCounts().arcs + LastCounts().beziers, 0) << output_;
}

}  // namespace

namespace {

// Sets the two resolution fields of a BMP file's info header.
void SetBmpResolution(const fs::path& bmp, int32_t ppmX, int32_t ppmY) {
  std::vector<uint8_t> bytes = pixtra::testsupport::ReadBytes(bmp);
  // The last byte written below is number 45, so a shorter file would be written past its end. A
  // failure here leaves just this helper; the calling test goes on.
  ASSERT_GT(bytes.size(), 46u);
  for (int i = 0; i < 4; ++i) {
    // BMP stores these fields with the lowest byte first. Going through uint32_t makes the shift
    // well defined for negative values: -5 becomes 0xFFFFFFFB and is written as FB FF FF FF.
    bytes[38 + i] = static_cast<uint8_t>(static_cast<uint32_t>(ppmX) >> (8 * i));
    bytes[42 + i] = static_cast<uint8_t>(static_cast<uint32_t>(ppmY) >> (8 * i));
  }
  pixtra::testsupport::WriteBytes(bmp, bytes);
}

// The DXF drawing's width in millimetres, from $LIMMAX.
double DxfWidth(const std::string& dxf) {
  std::smatch m;
  // In the header the variable's name is followed by group code 10 and then its x value. -1 means
  // it was not found, which the caller's check for more than 10 mm catches.
  if (!std::regex_search(dxf, m, std::regex("\\$LIMMAX\\s+10\\s+([-0-9.e+]+)"))) return -1;
  return std::stod(m[1]);
}

// A resolution from a damaged or hostile header would make the drawing
// microscopic or kilometres wide: a warning, and 300 dpi instead.
TEST_F(Vectorise, ImplausibleResolutionsAreReplacedWithAWarning) {
  ASSERT_EQ(Pixtra({"raster", drawing_.string(), (dir_ / "d.bmp").string()}), 0) << output_;
  ASSERT_EQ(Vec({"-q", (dir_ / "d.bmp").string(), (dir_ / "ref.dxf").string()}), 0) << output_;
  // 300 / 0.0254 is 11811 pixels a metre, so 1200 pixels come to about 101.6 mm. This is the width
  // the replaced resolutions have to reproduce.
  SetBmpResolution(dir_ / "d.bmp", 11811, 11811);
  ASSERT_EQ(Vec({"-q", (dir_ / "d.bmp").string(), (dir_ / "at300.dxf").string()}), 0) << output_;
  const double width = DxfWidth(ReadText(dir_ / "at300.dxf"));
  ASSERT_GT(width, 10);
  // The largest value would shrink the drawing to less than a thousandth of a millimetre, 1 would
  // stretch it to 1200 m, and a negative one has no meaning as a size.
  for (int32_t ppm : {2147483647, 1, -5}) {
    SCOPED_TRACE(ppm);
    SetBmpResolution(dir_ / "d.bmp", ppm, ppm);
    ASSERT_EQ(Vec({"-q", (dir_ / "d.bmp").string(), (dir_ / "x.dxf").string()}), 0) << output_;
    EXPECT_NE(output_.find("unglaubwuerdige Aufloesung " + std::to_string(ppm)), std::string::npos)
        << output_;
    // One per cent leaves room for the rounding between 300 dpi and whole pixels a metre, but not
    // for a resolution that was taken over from the header.
    EXPECT_NEAR(DxfWidth(ReadText(dir_ / "x.dxf")), width, width * 0.01);
  }
}

// Messages that used to lose their cause or report success.
TEST_F(Vectorise, MisleadingEndsGetTheirCauseAndStatus) {
  std::ofstream(dir_ / "empty.vaf").close();
  // `plain` is a file, so no directory can be created below it; the case further down relies on
  // that.
  std::ofstream(dir_ / "plain") << "x";
  // The header is complete and well formed and merely states a size of nothing, so the refusal
  // must come from the size and not from a read error.
  std::ofstream(dir_ / "zero.pbm") << "P4\n0 0\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"vaf", "empty.vaf"}, 1, "keine VAF-Datei (leer)"},
      {{"sample", "drawing", "x.tif"}, 2, "schreibt nur PBM"},
      {{"vectorise", drawing_.string(), "plain/sub/x.dxf"},
       1,
       "Ausgabeverzeichnis plain/sub kann nicht angelegt werden"},
      {{"vectorise", "-q", "zero.pbm", "zero.dxf"}, 1, "das Bild hat keine Pixel (0 x 0)"},
      {{"prepare", "zero.pbm", "zero.bmp"}, 1, "das Bild hat keine Pixel (0 x 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // The relative names in the cases resolve because Pixtra() runs the program in dir_.
    EXPECT_EQ(Pixtra(c.args), c.status) << output_;
    EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
    // Refused before the work, not after it.
    EXPECT_EQ(output_.find("Vektorisierung ("), std::string::npos) << output_;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.tif"));
  EXPECT_FALSE(fs::exists(dir_ / "zero.bmp"));
}

// A replaced output keeps its mode: a private drawing stays private.
TEST_F(Vectorise, AReplacedOutputKeepsItsMode) {
  // DXF is made in memory and VAF goes through a work directory, so the two extensions stand for
  // the two ways a result reaches its place. Writing a new file and moving it over the old one
  // would give it the default mode unless the old mode is carried over.
  for (const char* ext : {"dxf", "vaf"}) {
    SCOPED_TRACE(ext);
    const fs::path out = dir_ / (std::string("private.") + ext);
    std::ofstream(out) << "old";
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(Vec({"-q", drawing_.string(), out.string()}), 0) << output_;
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The old content had three bytes; a larger file shows that the output really was replaced and
    // not just left alone with its mode.
    EXPECT_GT(fs::file_size(out), 100u);
  }
  const fs::path sample = dir_ / "private.pbm";
  std::ofstream(sample) << "old";
  fs::permissions(sample, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Pixtra({"sample", "drawing", sample.string()}), 0) << output_;
  EXPECT_EQ(fs::status(sample).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_GT(fs::file_size(sample), 100u);
}

}  // namespace

namespace {

// An interrupt stops the parallel workers too, whether it went to the command
// alone (kill PID; it passes it on) or, as Ctrl-C does, to its workers as
// well: status 130, no work directory left (a worker that ended at once would
// leave its own), no result half written, and the two inputs under way when
// it came are not finished.
TEST_F(Vectorise, InterruptsStopTheParallelWorkers) {
  struct Row {
    const char* name;
    int signal;
    // Whether the signal goes to the whole process group, as from a terminal, or to the command
    // alone.
    bool toGroup;
    const char* format;
  };
  int early = 0;
  for (const Row& row :
       {Row{"kill PID", SIGTERM, false, "dxf"}, Row{"Ctrl-C", SIGINT, true, "vaf"}}) {
    SCOPED_TRACE(row.name);
    const int side = 10000;  // black: its thinning takes about half a second
    std::string pbm = "P4\n" + std::to_string(side) + " " + std::to_string(side) + "\n";
    // 10000 is divisible by 8, so a row is exactly 1250 bytes without padding, and a picture has
    // 12.5 million bytes. All bits set means all black.
    pbm.resize(pbm.size() + static_cast<size_t>(side / 8) * side, '\xff');
    std::vector<std::string> args{"vectorise", "-q", "-j", "2", "--format", row.format};
    // The second round uses the same directories; results left from the first would be counted and
    // have the wrong extension.
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "tmp");
    for (int i = 0; i < 2; ++i) {
      const fs::path in = dir_ / "in" / ("black" + std::to_string(i) + ".pbm");
      pixtra::testsupport::WriteBytes(in, std::vector<uint8_t>(pbm.begin(), pbm.end()));
      args.push_back(in.string());
    }
    args.push_back((dir_ / "out").string());
    pixtra::testsupport::SpawnedProgram run(
        kBin / "pixtra", args, {dir_ / "tmp", true, dir_, "/dev/null", dir_ / "err", row.toGroup});
    // Time for the command to start its workers and for these to begin, yet less than the thinning
    // of one picture takes. Sent too early, the signal would not meet any worker; sent too late,
    // the work would be done.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (row.toGroup) {
      run.SignalGroup(row.signal);
    } else {
      run.Signal(row.signal);
    }
    const int status = run.Wait();
    // On a fast machine the run can end before the signal. That round proves nothing either way,
    // so it is counted and left out rather than failed.
    if (status == 0) {
      ++early;  // every input was done before the signal came
      continue;
    }
    EXPECT_EQ(status, 130) << ReadText(dir_ / "err");
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    size_t results = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) {
      EXPECT_EQ(e.path().extension(), std::string(".") + row.format) << e.path();
      // The closing EOF is what a cut-off DXF file would lack. For VAF just the extension is
      // checked.
      if (e.path().extension() == ".dxf") {
        EXPECT_NE(ReadText(e.path()).find("EOF"), std::string::npos) << e.path();
      }
      ++results;
    }
    // Two results would mean that both inputs were finished in spite of the signal; one may have
    // been completed just before it.
    EXPECT_LT(results, 2u) << "the workers went on after the signal";
  }
  // Skipped only if neither round was interrupted in time; one that was has been checked above.
  if (early == 2) GTEST_SKIP() << "every input was done before the signal came";
}

}  // namespace
