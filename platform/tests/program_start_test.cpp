/*
 * Runs real shell commands through RunProgram and checks exit codes, messages and the output
 * caught in a file or by a console. The fixture gives each test a scratch directory that serves as
 * working directory and holds the output files. Scripted consoles stand in for a user, and the
 * last test covers the DOS names without starting anything.
 */
#include "platform/program_start.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/program_directory.h"
#include "testsupport/file_bytes.h"

namespace fs = std::filesystem;
using namespace pixtra::platform;

namespace {

using pixtra::testsupport::ReadText;

// The process id in the name keeps test processes running side by side apart; TearDown removes the
// directory with all that a test left in it.
class ProgramStartTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pixtra-start-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The "sh" after the script becomes $0, so the loop sees just the three words behind it. Each
// comes out in its own brackets, which would show a split or an expansion.
TEST_F(ProgramStartTest, ArgumentsReachTheProgramUnchanged) {
  // The words are handed over as they are: no blank splitting, no ';' or $().
  ProgramStart s{"/bin/sh",
                 {"-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", "sh", "a b;c",
                  "$(touch gotcha)", "*"},
                 dir_,
                 dir_ / "out.txt",
                 false};
  ProgramResult r = RunProgram(s);
  ASSERT_TRUE(r.Succeeded()) << r.message;
  EXPECT_EQ(ReadText(dir_ / "out.txt"), "[a b;c]\n[$(touch gotcha)]\n[*]\n");
  EXPECT_FALSE(fs::exists(dir_ / "gotcha"));
}

TEST_F(ProgramStartTest, ReportsExitCodesSignalsAndStartFailures) {
  struct Row {
    ProgramStart start;
    bool started;
    int exitCode;
  };
  // Signal 9 gives 128 + 9 = 137. The last row has a valid program but fails at chdir, which
  // counts as not started just like a failed exec.
  const Row rows[] = {
      {{"/bin/sh", {"-c", "exit 7"}, {}, {}, false}, true, 7},
      {{"/bin/sh", {"-c", "kill -9 $$"}, {}, {}, false}, true, 137},
      {{dir_ / "no-such-program", {}, {}, {}, false}, false, -1},
      {{"/bin/sh", {"-c", "true"}, dir_ / "no-such-dir", {}, false}, false, -1},
  };
  for (const Row& row : rows) {
    ProgramResult r = RunProgram(row.start);
    EXPECT_EQ(r.started, row.started) << row.start.program;
    EXPECT_EQ(r.exitCode, row.exitCode) << row.start.program;
    // Holds for the first two rows too: a program that started but ended with a code other than 0
    // has not succeeded.
    EXPECT_FALSE(r.Succeeded());
    if (!row.started) {
      EXPECT_FALSE(r.message.empty());
    }
  }
}

// `cat` ends at once because its input is /dev/null, so the file holds the line from `pwd` alone.
TEST_F(ProgramStartTest, RunsInTheGivenDirectoryWithoutOurInput) {
  ProgramStart s{"/bin/sh", {"-c", "pwd; cat"}, dir_, dir_ / "out.txt", true};
  ASSERT_TRUE(RunProgram(s).Succeeded());
  EXPECT_EQ(ReadText(dir_ / "out.txt"), fs::canonical(dir_).string() + "\n");
}

// noInput is set as well: the input file wins over it.
TEST_F(ProgramStartTest, ReadsItsInputFromAFile) {
  std::ofstream(dir_ / "in.txt") << "keys\n";
  ProgramStart s{"/bin/sh", {"-c", "cat"}, dir_, dir_ / "out.txt", true, dir_ / "in.txt"};
  ASSERT_TRUE(RunProgram(s).Succeeded());
  EXPECT_EQ(ReadText(dir_ / "out.txt"), "keys\n");
}

// A console that answers once the program has asked (its output ends in
// `prompt`), then gives what `after` says.
struct ScriptedConsole : ProgramConsole {
  std::string prompt, answer;
  Input after;
  std::string seen;
  int polls = 0;
  bool answered = false;
  void Output(std::string_view bytes) override { seen += bytes; }
  Input Poll() override {
    ++polls;
    // Looks at all output so far, since a prompt may arrive in several pieces.
    if (!answered && !prompt.empty() && seen.ends_with(prompt)) {
      answered = true;
      return {answer, false, false};
    }
    // Before the answer it reports nothing, so the program is not cut short; without a prompt
    // `after` applies from the first poll on.
    return answered || prompt.empty() ? after : Input{};
  }
};

TEST_F(ProgramStartTest, TalksToItsUserThroughAConsole) {
  struct Row {
    const char* script;
    const char* prompt;
    const char* answer;
    ProgramConsole::Input after;
    int exitCode;
    const char* output;
  };
  // In the last row `exec` puts sleep in the shell's own process, the one RunProgram signals, and
  // the result is 128 + SIGINT = 130.
  const Row rows[] = {
      // Asks, reads the answer, writes to both outputs.
      {"printf 'Wahl? '; read a; echo \"[$a]\"; echo fehlt >&2; exit 3", "Wahl? ", "2\n", {}, 3,
       "Wahl? [2]\nfehlt\n"},
      // End of input: a reader sees end of file.
      {"cat; echo ende", "", "", {"", true, false}, 0, "ende\n"},
      // Broken off by the user.
      {"echo los; exec sleep 20", "los\n", "", {"", false, true}, 128 + SIGINT, "los\n"},
  };
  for (const Row& row : rows) {
    ScriptedConsole console;
    console.prompt = row.prompt;
    console.answer = row.answer;
    console.after = row.after;
    ProgramStart s{"/bin/sh", {"-c", row.script}, dir_, {}, false};
    s.console = &console;
    const ProgramResult r = RunProgram(s);
    EXPECT_TRUE(r.started) << row.script;
    EXPECT_EQ(r.exitCode, row.exitCode) << row.script;
    EXPECT_EQ(console.seen, row.output) << row.script;
  }
}

TEST_F(ProgramStartTest, AConsoleThatThrowsStopsTheProgram) {
  struct Throwing : ProgramConsole {
    std::string seen;
    void Output(std::string_view bytes) override { seen += bytes; }
    Input Poll() override {
      // Waits for a whole line, so that the process id in `seen` is complete when the test reads
      // it.
      if (seen.find('\n') != std::string::npos) throw std::runtime_error("weg");
      return {};
    }
  } console;
  ProgramStart s{"/bin/sh", {"-c", "echo $$; exec sleep 20"}, dir_, {}, false};
  s.console = &console;
  EXPECT_THROW(RunProgram(s), std::runtime_error);
  const pid_t pid = std::stoi(console.seen);
  // Signal 0 only asks whether the process exists. A zombie would still count, so failure here
  // shows that it was waited for.
  EXPECT_NE(::kill(pid, 0), 0);  // ended and waited for
}

TEST(DosNames, MapToOurProgramsNextToThisOne) {
  EXPECT_EQ(CompanionForDosName("FILTER.EXE"), "filter");
  EXPECT_EQ(CompanionForDosName("skelett.exe"), "skelett");
  EXPECT_EQ(CompanionForDosName("TRACE"), "trace");
  EXPECT_EQ(CompanionForDosName("CONVERT.exe"), "convert");
  // Only ".EXE" is cut off, so "COMMAND.COM" is looked up as it stands and is not in the table.
  EXPECT_FALSE(CompanionForDosName("COMMAND.COM"));
  EXPECT_FALSE(CompanionForDosName(".EXE"));
  EXPECT_EQ(DosProgramPath("TRACE.EXE"), ProgramDirectory() / "trace");
}

}  // namespace
