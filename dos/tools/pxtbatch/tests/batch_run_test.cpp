/*
 * Runs the batch driver inside the test process, with scripted keys and small shell scripts in
 * place of the chain's programs. Keys turns a set of Answers into key presses, Run queues them and
 * calls RunBatch, and Calls, Listing and WorkFiles then show what was started and what was left on
 * disk. The fixture builds a new directory tree for each test and makes its work directory
 * current, because the driver's work files and the "../in" style answers depend on it. Both
 * screen_ and calls.log go on collecting over several runs in one test, until the test replaces or
 * removes them.
 */
#include "pxtbatch/batch_run.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "raster/dat_file.h"
#include "raster/vectoriser_bitmap.h"
#include "testsupport/file_bytes.h"

namespace fs = std::filesystem;
using namespace pixtra::platform;
using namespace pixtra::pxtbatch;

namespace {

using pixtra::testsupport::ReadText;

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A small DAT file: a black square in a white field.
void WriteDat(const fs::path& p, int size = 24) {
  // The size is narrowed to 16 bits for the header, so it must stay below 65536.
  pixtra::raster::DatHeader h{static_cast<uint16_t>(size), static_cast<uint16_t>(size), 300, 300};
  auto header = pixtra::raster::EncodeDatHeader(h);
  std::string bytes(header.begin(), header.end());
  const int rowBytes = (size + 7) / 8;
  for (int y = 0; y < size; ++y) {
    std::string row(rowBytes, '\xff');
    for (int x = 0; x < size; ++x) {
      // The square covers the middle half in both directions: for size 24 these are pixels 6 to
      // 17, or 12 by 12.
      if (x >= size / 4 && x < 3 * size / 4 && y >= size / 4 && y < 3 * size / 4) {
        row[x / 8] = static_cast<char>(row[x / 8] & ~(0x80 >> (x % 8)));
      }
    }
    bytes += row;
  }
  WriteFile(p, bytes);
}

// Stand-ins for the chain's programs: each logs its words to calls.log in
// the current directory and does the least its caller relies on. FAKE_FAIL
// names the one that fails.
const char* const kFakes[][2] = {
    {"filter", "[ \"$FAKE_FAIL\" = filter ] && exit 1\n"},
    {"skelett", "[ \"$FAKE_FAIL\" = skelett ] && exit 1\ncp move.dat move.skl\n"},
    {"trace",
     "[ -e move.dat ] && echo 'move.dat present' >> calls.log\n"
     "cp \"$3\" last-options.txt\n"
     "[ \"$FAKE_FAIL\" = trace ] && exit 1\necho vectors > \"$2\"\n"},
    {"convert", "[ \"$FAKE_FAIL\" = convert ] && exit 1\ncp \"$2\" \"$3\"\n"},
};

// Lets ScreenBuffer split the text into keys, so that a character of several bytes becomes a key
// in the same way as in the driver's own tests of the input field.
std::vector<Key> Text(const std::string& s) {
  ScreenBuffer b;
  b.QueueText(s);
  std::vector<Key> keys;
  while (!b.ScriptUsedUp()) keys.push_back(b.ReadKey());
  return keys;
}
const Key kEnter{KeyCode::Enter, 0};
const Key kEsc{KeyCode::Escape, 0};
const Key kDown{KeyCode::Down, 0};

// The defaults answer each question with its first item: no filter, no thinning, parameters
// accepted, DXF. The numbers are positions in the lists, counted from 0.
struct Answers {
  std::string input = "../in";
  std::string output = "../out";
  int filter = 0;
  int method = 0;
  std::vector<Key> parameters = {kEnter};  // "-- OK und weiter ---"
  int format = 0;
  bool vectorise = true;
};

// The order of the keys must match the order of the questions: input, output, filter, method,
// parameters, format. One key too many or too few shifts the answers that follow.
std::vector<Key> Keys(const Answers& a) {
  std::vector<Key> k = Text(a.input);
  k.push_back(kEnter);
  // The output field opens with the input directory, which has to be erased first. The size counts
  // bytes, so it can exceed the number of characters, but Backspace on an empty field does
  // nothing.
  for (size_t i = 0; i < a.input.size(); ++i) k.push_back({KeyCode::Backspace, 0});
  for (Key key : Text(a.output)) k.push_back(key);
  k.push_back(kEnter);
  k.insert(k.end(), a.filter, kDown);
  k.push_back(kEnter);
  k.insert(k.end(), a.method, kDown);
  k.push_back(kEnter);
  k.insert(k.end(), a.parameters.begin(), a.parameters.end());
  // The format is only asked for when vectorising, so otherwise no keys may be queued for it.
  if (a.vectorise) {
    k.insert(k.end(), a.format, kDown);
    k.push_back(kEnter);
  }
  return k;
}

class BatchRun : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("pixtra-batch-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* d : {"in", "out", "work", "bin"}) fs::create_directories(root_ / d);
    for (const auto& fake : kFakes) {
      const fs::path p = root_ / "bin" / fake[0];
      // Each word is logged in its own brackets, so a name with blanks that was split would show
      // up as several pairs. The closing "exit 0" is needed because a test line such as the
      // filter's ends with a nonzero status when FAKE_FAIL names another program.
      WriteFile(p,
                std::string("#!/bin/sh\nprintf '%s' ") + fake[0] +
                    " >> calls.log\nfor a in \"$@\"; do printf ' [%s]' \"$a\" >> calls.log; done\n"
                    "echo >> calls.log\n" +
                    fake[1] + "exit 0\n");
      // WriteFile creates a plain file; without the execute permission the driver could not start
      // it.
      fs::permissions(p, fs::perms::owner_all);
    }
    previous_ = fs::current_path();
    fs::current_path(root_ / "work");
    ::unsetenv("FAKE_FAIL");
  }
  void TearDown() override {
    // Leaves the work directory before the tree that contains it is deleted.
    fs::current_path(previous_);
    ::unsetenv("FAKE_FAIL");
    fs::remove_all(root_);
  }

  // Keys are added to whatever screen_ already holds, so a test can queue timed keys before
  // calling this.
  int Run(const std::vector<Key>& keys, const fs::path& programs = {}) {
    screen_.QueueKeys(keys);
    BatchEnvironment env{screen_, programs.empty() ? root_ / "bin" : programs,
                         [this](const fs::path& dat, const fs::path& bitmap) {
                           auto r =
                               pixtra::raster::DatToVectoriserBitmap(dat.string(), bitmap.string());
                           if (r.exitCode) screen_.Print(r.message);
                           return r.exitCode;
                         }};
    return RunBatch(env);
  }
  std::string Calls() { return ReadText(root_ / "work" / "calls.log"); }
  std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The order of a directory iterator is unspecified, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Leaves out the two files that the fakes write themselves; what remains was left behind by the
  // driver.
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> names = Listing(root_ / "work");
    std::erase_if(names,
                  [](const std::string& n) { return n == "calls.log" || n == "last-options.txt"; });
    return names;
  }

  fs::path root_;
  fs::path previous_;
  ScreenBuffer screen_;
};

TEST_F(BatchRun, WholeChainStartsEachProgramWithItsWords) {
  WriteDat(root_ / "in" / "PLAN.DAT");
  Answers a;
  // Filter and method are both 2, so every program of the chain takes part. The filter's position
  // in the list is also the number it gets as its first word.
  a.filter = 2;
  a.method = 2;
  EXPECT_EQ(Run(Keys(a)), 0) << screen_.Transcript();
  const std::string bin = (root_ / "bin").string();
  // The trace fake would add a line "move.dat present" if it found that file. Its absence here
  // shows that the DAT copy is gone before tracing starts, once the thinned move.skl exists.
  EXPECT_EQ(Calls(),
            "filter [2] [move.dat]\n"
            "skelett\n"
            "trace [pxtbatch.b2] [pxtbatch.vaf] [pxtbatch.opt]\n"
            "convert [VD] [pxtbatch.vaf] [../out/PLAN.DXF] [-s:" +
                bin + "/convert.inf]\n");
  EXPECT_EQ(Listing(root_ / "out"), std::vector<std::string>{"PLAN.DXF"});
  EXPECT_TRUE(WorkFiles().empty());  // move.dat, move.skl, b2, vaf and opt all gone
  EXPECT_EQ(ReadText(root_ / "work" / "last-options.txt"),
            "CONICON YES\nCONICBUILD YES\nSMOOTHANGLE 1\nCONICANGLE 45\nLAMBDACORRECT 40\n"
            "LENFACTOR 25\nLAMBDAANGLE 4.300000");
  const std::string t = screen_.Transcript();
  EXPECT_NE(t.find("\nPLAN.DAT"), std::string::npos);
  EXPECT_NE(t.find("░░░  Bearbeite:     PLAN.DAT,   File  1 von  1"), std::string::npos) << t;
  EXPECT_NE(t.find("░░░             in Verzeichnis ../in"), std::string::npos);
}

TEST_F(BatchRun, ParameterMenuChangesReachTheOptionsFile) {
  WriteDat(root_ / "in" / "a.dat");
  Answers a;
  // One edit in the menu: move down, open the field with Enter, type, and close it with Enter. The
  // typed text replaces the old value, so no Backspace is needed.
  auto value = [](int downs, const std::string& text) {
    std::vector<Key> k(downs, kDown);
    k.push_back(kEnter);
    for (Key key : Text(text)) k.push_back(key);
    k.push_back(kEnter);
    return k;
  };
  a.parameters.clear();
  // Each part starts at the item where the one before stopped: 0 + 3 = 3, then 5, 6, 8 and 8
  // again. "12x" is read as 12, while "abc" has no number at all and leaves the value alone.
  for (auto part : {std::vector<Key>{kDown, kDown, kDown, kEnter},  // Kurvenerzeugung AUS
                    value(2, "60"),                                 // from item 3 to 5
                    value(1, "12x"),                                // Winkelverkürzung
                    value(2, "abc"),                                // V-Parameter stays
                    value(0, "5.5"),                                // V-Parameter
                    std::vector<Key>{kEsc}}) {
    a.parameters.insert(a.parameters.end(), part.begin(), part.end());
  }
  // Esc ended the menu: the program ends without a run.
  EXPECT_EQ(Run(Keys(a)), 3);
  EXPECT_EQ(Calls(), "");
  // Once more, ending the menu with OK: it opens on the last item chosen (8).
  screen_ = ScreenBuffer();
  a.parameters.back() = kEnter;
  // Inserted before the last element, so the eight Ups lead from item 8 to item 0 and the final
  // Enter then confirms OK.
  a.parameters.insert(a.parameters.end() - 1, 8, {KeyCode::Up, 0});
  EXPECT_EQ(Run(Keys(a)), 0) << screen_.Transcript();
  EXPECT_EQ(ReadText(root_ / "work" / "last-options.txt"),
            "CONICON YES\nCONICBUILD NO\nSMOOTHANGLE 1\nCONICANGLE 60\nLAMBDACORRECT 12\n"
            "LENFACTOR 25\nLAMBDAANGLE 5.500000");
  EXPECT_NE(screen_.Transcript().find("V-Parameter      5.5"), std::string::npos);
  EXPECT_NE(screen_.Transcript().find("Kurvenerzeugung  AUS"), std::string::npos);
}

TEST_F(BatchRun, EscAtEachQuestionEndsWithCode3) {
  WriteDat(root_ / "in" / "a.dat");
  const std::vector<Key> full = Keys(Answers{});
  // Positions of the answers' final keys: input, output, filter, method, parameters, format.
  std::vector<size_t> ends;
  // The default answers contain no list moves and no menu edits, so each question ends with
  // exactly one Enter and the six positions mark the six questions.
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] == kEnter) ends.push_back(i);
  }
  ASSERT_EQ(ends.size(), 6u);
  for (size_t question = 0; question < ends.size(); ++question) {
    SCOPED_TRACE(question);
    // Keeps the keys up to the question's closing Enter but not the Enter itself; the Esc takes
    // its place.
    std::vector<Key> keys(full.begin(), full.begin() + static_cast<long>(ends[question]));
    keys.push_back(kEsc);
    screen_ = ScreenBuffer();
    EXPECT_EQ(Run(keys), 3);
    EXPECT_EQ(Calls(), "");
    // Even an Esc at the last question leaves no options file.
    EXPECT_FALSE(fs::exists(root_ / "work" / "pxtbatch.opt"));
  }
}

TEST_F(BatchRun, WrongPathIsShownAndAskedAgain) {
  WriteDat(root_ / "in" / "a.dat");
  std::vector<Key> keys = Text("../nowhere");
  keys.push_back(kEnter);
  keys.push_back(Key::Char('x'));  // acknowledges the message
  // The ordinary answers follow from the start. They type "../in" without erasing anything first,
  // so the question must come back with an empty field.
  std::vector<Key> rest = Keys(Answers{});
  keys.insert(keys.end(), rest.begin(), rest.end());
  EXPECT_EQ(Run(keys), 0);
  EXPECT_NE(screen_.Transcript().find(" Fehler: Angegebener Pfad existiert nicht ! "),
            std::string::npos);
  EXPECT_NE(screen_.Transcript().find(std::string(" Fehler: Angegebener Pfad existiert nicht ! ") +
                                      [] {
                                        std::string shade;
                                        for (int i = 0; i < 45; ++i) shade += "░";
                                        return shade;
                                      }()),
            std::string::npos);
  // Trying the path must not change the current directory. canonical is needed because the
  // temporary directory may itself be reached through a link.
  EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "work"));
  EXPECT_EQ(Listing(root_ / "out"), std::vector<std::string>{"a.DXF"});
}

TEST_F(BatchRun, NothingChosenWritesNothingButCleansUp) {
  WriteDat(root_ / "in" / "a.dat");
  // A leftover from an earlier run: the driver has to remove it although this run does no work of
  // its own.
  WriteFile(root_ / "work" / "move.skl", "old");
  Answers a;
  a.parameters = {kDown, kEnter};  // "keine Vektorisierung"
  a.vectorise = false;
  EXPECT_EQ(Run(Keys(a)), 0);
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(Listing(root_ / "out").empty());
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(BatchRun, WithoutVectorisingTheWorkFileIsStored) {
  WriteDat(root_ / "in" / "a.dat");
  // The mixed case shows that the extension is matched in any case, and that the stored file gets
  // it in capitals.
  WriteDat(root_ / "in" / "b.Dat");
  Answers a;
  a.parameters = {kDown, kEnter};
  a.vectorise = false;
  a.filter = 1;
  EXPECT_EQ(Run(Keys(a)), 0);
  EXPECT_EQ(Listing(root_ / "out"), (std::vector<std::string>{"a.DAT", "b.DAT"}));
  // The output directory is not emptied in between, so the list below holds the DAT files of the
  // first run next to the SKL files of this one.
  a.method = 2;  // thinned: the SKL result
  screen_ = ScreenBuffer();
  EXPECT_EQ(Run(Keys(a)), 0);
  EXPECT_EQ(Listing(root_ / "out"), (std::vector<std::string>{"a.DAT", "a.SKL", "b.DAT", "b.SKL"}));
}

TEST_F(BatchRun, VectorisingAloneUsesTheInputAndTheFormatsExtension) {
  WriteDat(root_ / "in" / "PLAN.DAT");
  Answers a;
  a.format = 2;          // HPGL
  a.output = "../out/";  // the trailing separator is dropped
  EXPECT_EQ(Run(Keys(a)), 0);
  EXPECT_EQ(Listing(root_ / "out"), std::vector<std::string>{"PLAN.HP"});
  // Without filter or thinning no working copy is needed, and the trace fake finds no move.dat.
  EXPECT_EQ(Calls().find("move.dat present"), std::string::npos);
  EXPECT_NE(Calls().find("convert [VP] [pxtbatch.vaf] [../out/PLAN.HP]"), std::string::npos);
}

TEST_F(BatchRun, OddFileNamesReachTheProgramsAsOneWord) {
  // If a shell ever saw these names, touch would create pwned or pwned2 in the work directory,
  // which is checked below.
  WriteDat(root_ / "in" / "a b;touch pwned.dat");
  WriteDat(root_ / "in" / "$(touch pwned2).DAT");
  Answers a;
  a.filter = 1;
  EXPECT_EQ(Run(Keys(a)), 0) << screen_.Transcript();
  EXPECT_EQ(Listing(root_ / "out"),
            (std::vector<std::string>{"$(touch pwned2).DXF", "a b;touch pwned.DXF"}));
  EXPECT_FALSE(fs::exists(root_ / "work" / "pwned"));
  EXPECT_FALSE(fs::exists(root_ / "work" / "pwned2"));
  EXPECT_NE(Calls().find("[../out/a b;touch pwned.DXF]"), std::string::npos);
}

TEST_F(BatchRun, NoFilesIsReported) {
  WriteFile(root_ / "in" / "readme.txt", "x");
  // A directory with the right extension does not count as an input file, and finding nothing is
  // no error: the code is 0.
  fs::create_directories(root_ / "in" / "dir.dat");
  EXPECT_EQ(Run(Keys(Answers{})), 0);
  EXPECT_NE(screen_.Transcript().find("\n\n\n\n !! Keine Files zur Bearbeitung gefunden !! \n\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "work" / "pxtbatch.opt"));
}

TEST_F(BatchRun, FailingProgramsFollowTheirRules) {
  struct Row {
    const char* failing;
    int filter;
    int method;
    Key answer;  // to the FEHLER question
    int exitCode;
    std::vector<std::string> outputs;
    bool errorText;
  };
  // A failing filter or skelett ends the batch with 3 whichever key answers. After a failing trace
  // or convert only Esc ends it; with another key the next file is tried and the code stays 0. The
  // error text appears only when the batch ends without an Esc.
  const Row rows[] = {
      {"filter", 1, 0, Key::Char(' '), 3, {}, true},
      {"filter", 1, 0, kEsc, 3, {}, false},
      {"skelett", 0, 2, Key::Char(' '), 3, {}, true},
      {"trace", 0, 0, Key::Char(' '), 0, {}, false},  // both files tried, no converter
      {"convert", 0, 0, Key::Char(' '), 0, {}, false},
      {"trace", 0, 0, kEsc, 3, {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.failing) + (r.answer == kEsc ? " esc" : " key"));
    // The fakes append to the log, so calls from the previous row would upset the check for
    // convert.
    fs::remove(root_ / "work" / "calls.log");
    WriteDat(root_ / "in" / "a.dat");
    WriteDat(root_ / "in" / "b.dat");
    ::setenv("FAKE_FAIL", r.failing, 1);
    Answers a;
    a.filter = r.filter;
    a.method = r.method;
    screen_ = ScreenBuffer();
    // Answers for both files, kept from the Esc checks: they only look for
    // keys typed ahead.
    screen_.QueueKeyAfterPolls(r.answer, 1000);
    screen_.QueueKeyAfterPolls(r.answer, 1000);
    EXPECT_EQ(Run(Keys(a)), r.exitCode);
    const std::string t = screen_.Transcript();
    EXPECT_NE(
        t.find("\n\n --------------------------------------------------\n FEHLER!!  Zum "
               "Abbrechen ESC drücken....\n --------------------------------------------------"),
        std::string::npos);
    EXPECT_EQ(t.find("Error bei Ausführen eines Programms") != std::string::npos, r.errorText);
    // The converter comes last, so it is logged only when the programs before it succeeded, which
    // here means that it is the failing one itself.
    EXPECT_EQ(Calls().find("convert") != std::string::npos, std::string(r.failing) == "convert");
    if (r.exitCode == 0) {
      EXPECT_NE(t.find("File  2 von  2"), std::string::npos);
    }
  }
}

TEST_F(BatchRun, KeyDuringTheRunAsksAndOnlyEscEnds) {
  WriteDat(root_ / "in" / "a.dat");
  WriteDat(root_ / "in" / "b.dat");
  // The first key becomes available after one check for typed-ahead keys, and the second is ready
  // at once for the question that follows.
  screen_.QueueKeyAfterPolls(Key::Char('p'), 1);  // pressed during the first file
  screen_.QueueKeyAfterPolls(Key::Char('n'), 0);  // not Esc: go on
  EXPECT_EQ(Run(Keys(Answers{})), 0);
  EXPECT_NE(screen_.Transcript().find("\n Zum Abbrechen nochmals ESC drücken...."),
            std::string::npos);
  EXPECT_EQ(Listing(root_ / "out"), (std::vector<std::string>{"a.DXF", "b.DXF"}));

  screen_ = ScreenBuffer();
  fs::remove_all(root_ / "out");
  fs::create_directories(root_ / "out");
  screen_.QueueKeyAfterPolls(Key::Char('p'), 1);
  screen_.QueueKeyAfterPolls(kEsc, 0);
  EXPECT_EQ(Run(Keys(Answers{})), 3);
  // The key arrives while the first file is being worked on, and the Esc ends the batch before
  // that file's output is stored.
  EXPECT_TRUE(Listing(root_ / "out").empty());
}

TEST_F(BatchRun, BadFilesEndTheBatchWithTheirCodes) {
  // A DAT file shorter than its header: the bitmap conversion ends with 255.
  WriteFile(root_ / "in" / "short.dat", "tiny");
  // The code returned by the conversion callback becomes the exit code of the whole batch.
  EXPECT_EQ(Run(Keys(Answers{})), 255);
  EXPECT_NE(screen_.Transcript().find("Leseprobleme bei File"), std::string::npos);
  // A work file that cannot be written: the copy ends the batch with 3.
  fs::remove(root_ / "in" / "short.dat");
  WriteDat(root_ / "in" / "a.dat");
  // A directory under the work file's name makes the copy fail. The filter is chosen below because
  // only then is the DAT file copied.
  fs::create_directories(root_ / "work" / "move.dat");
  Answers a;
  a.filter = 1;
  screen_ = ScreenBuffer();
  EXPECT_EQ(Run(Keys(a)), 3);
  EXPECT_NE(screen_.Transcript().find(
                "\n !! Error:  Kann File ../in/a.dat nicht nach move.dat kopieren!"),
            std::string::npos);
}

// Only the last extension is cut off. A trailing slash or backslash is dropped, except from "/"
// itself, and an empty name becomes the current directory.
TEST(BatchNames, BaseNamesAndDirectories) {
  EXPECT_EQ(BaseName("PLAN.DAT"), "PLAN");
  EXPECT_EQ(BaseName("PLAN"), "PLAN");
  EXPECT_EQ(BaseName("a.b.dat"), "a.b");
  EXPECT_EQ(NormaliseDirectory(""), ".");
  EXPECT_EQ(NormaliseDirectory("in/"), "in");
  EXPECT_EQ(NormaliseDirectory("in\\"), "in");
  EXPECT_EQ(NormaliseDirectory("/"), "/");
}

}  // namespace

namespace {

// The work files have fixed names in the current directory: links planted
// under them are never written through (the options file, the DAT copy).
TEST_F(BatchRun, PlantedLinksUnderWorkFileNamesAreNotWrittenThrough) {
  WriteDat(root_ / "in" / "PLAN.DAT");
  WriteFile(root_ / "victim", "precious");
  for (const char* name : {"pxtbatch.opt", "move.dat"}) {
    SCOPED_TRACE(name);
    fs::create_symlink(root_ / "victim", root_ / "work" / name);
    Answers a;
    // Filtering makes the driver write move.dat, so the second link comes into play too.
    a.filter = 2;
    a.method = 2;
    EXPECT_NE(Run(Keys(a)), 0) << screen_.Transcript();
    EXPECT_EQ(ReadText(root_ / "victim"), "precious");
    EXPECT_NE(screen_.Transcript().find("symbolischer Verweis"), std::string::npos)
        << screen_.Transcript();
    // Removes the link and not its target, so the next round has just one link in place.
    fs::remove(root_ / "work" / name);
  }
}

}  // namespace
