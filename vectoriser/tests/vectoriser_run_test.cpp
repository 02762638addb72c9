/*
 * Runs the whole vectoriser on a work directory with the bitmap, an optional options file, the VAF
 * result and the log. The checks cover what a caller can see: the outcome, the files, and the
 * windows and messages of the front end. A run reads the options before it opens the image, and
 * the log closes with "End." even after a fatal error. Runs within a test share one EngineState,
 * so most option values carry over, while a fatal run leaves the earlier vector file in place.
 */
#include "vectoriser/vectoriser_run.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "run_test_doubles.h"
#include "testsupport/file_bytes.h"
#include "trace_bitmap_fixture.h"
#include "vectoriser/vaf_reader.h"

namespace pixtra::vectoriser {
namespace {

using testing::RecordingFrontEnd;
using testing::TempPath;
using testing::WriteTraceBitmap;

using pixtra::testsupport::ReadText;

// Gives a test its own emptied directory, named after the test, and its own engine. Files of other
// tests cannot leak in, but engine_ lives through the whole test, so a second Run starts from the
// option values the first one left.
class VectoriserRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempPath(std::string("run-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    paths_ = MakeVectoriserPaths(dir_);
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // Run reads it.
  void WriteOptions(const std::string& text) { std::ofstream(paths_.options) << text; }
  RunOutcome Run(RecordingFrontEnd& ui) { return RunVectoriser(engine_, paths_, ui); }

  std::filesystem::path dir_;
  VectoriserPaths paths_;
  EngineState engine_;
};

TEST_F(VectoriserRunTest, PathsAreTheFourWorkFiles) {
  VectoriserPaths p = MakeVectoriserPaths("/opt/pxt");
  EXPECT_EQ(p.image, "/opt/pxt/trace.bmp");
  EXPECT_EQ(p.vectorFile, "/opt/pxt/trace.vaf");
  EXPECT_EQ(p.options, "/opt/pxt/trace.opt");
  EXPECT_EQ(p.log, "/opt/pxt/trace.err");
}

TEST_F(VectoriserRunTest, WhiteImageWithoutOptionsFile) {
  WriteTraceBitmap(paths_.image, "--------\n--------\n", 3937, 7874);
  RecordingFrontEnd ui;
  RunOutcome r = Run(ui);
  EXPECT_FALSE(r.fatal);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(ReadText(paths_.log), "OPTFILE:  Take default internal parameters\n\rEnd.\n\r");
  VafReadResult vaf = ReadVafFile(paths_.vectorFile);
  ASSERT_TRUE(vaf.ok);
  EXPECT_EQ(vaf.document.fileSize, 58u);
  EXPECT_EQ(vaf.document.resolution, (VafResolution{3937, 7874}));
  EXPECT_EQ(vaf.document.CountFor(kVafLine), 0);
  EXPECT_EQ(ui.windowsOpened, 1);
  EXPECT_EQ(ui.windowsClosed, 1);
  EXPECT_EQ(ui.label110, "Arcs");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.lastTexts[kProgressX], "8");
  EXPECT_EQ(ui.lastTexts[kProgressY], "2");
  // Rows are numbered from 0, so the last of two rows shows as 1.
  EXPECT_EQ(ui.lastTexts[kProgressRow], "1");
  EXPECT_FALSE(std::filesystem::exists(paths_.vectorFile.string() + ".part"));
}

TEST_F(VectoriserRunTest, OutlineModeLabelsTheFifthColumnObjekte) {
  WriteTraceBitmap(paths_.image, "----\n");
  WriteOptions("OPT_DTP_VEK YES\n");
  RecordingFrontEnd ui;
  Run(ui);
  EXPECT_EQ(ui.label110, "Objekte");
  EXPECT_EQ(ReadText(paths_.log), "End.\n\r");
  // This file does not mention OPT_DTP_VEK. If the flag carried over as LENFACTOR does, the second
  // run would still be in outline mode.
  WriteOptions("CONICON YES\n");
  Run(ui);
  EXPECT_EQ(ui.label110, "Arcs") << "the outline flag is reset before every read";
}

TEST_F(VectoriserRunTest, FatalErrorsLeaveTheOldVafFileAndLogTheMessage) {
  struct Case {
    const char* what;
    const char* options;  // nullptr: no file
    bool writeImage;
    const char* message;
  };
  const Case cases[] = {
      {"missing image", nullptr, false, kBitmapErrorMessage},
      {"unknown key", "CONICON YES\nFOO 1\n", true, "OPTERR:  Unkown switch 'FOO'."},
      {"bad number", "LENFACTOR abc\n", true, "OPTFILE:  lenfactor value incorrect"},
  };
  for (const Case& c : cases) {
    // The cases share one directory, so the files of the case before are removed first. With
    // nullptr no options file exists, and the log then starts with the line about default
    // parameters, ahead of the error.
    std::filesystem::remove(paths_.options);
    std::filesystem::remove(paths_.image);
    if (c.options != nullptr) WriteOptions(c.options);
    if (c.writeImage) WriteTraceBitmap(paths_.image, "*---\n");
    // Stands in for an earlier result. It is no VAF data, so finding the same text afterwards
    // shows that the run did not replace the file.
    std::ofstream(paths_.vectorFile) << "previous";
    RecordingFrontEnd ui;
    RunOutcome r = Run(ui);
    EXPECT_TRUE(r.fatal) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    ASSERT_EQ(ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(ui.messages[0].first, c.message);
    EXPECT_EQ(ui.messages[0].second, "Vektorisierungsfehler");
    std::string log =
        std::string(c.options == nullptr ? "OPTFILE:  Take default internal parameters\n\r" : "") +
        c.message + "\n\rEnd.\n\r";
    EXPECT_EQ(ReadText(paths_.log), log) << c.what;
    EXPECT_EQ(ReadText(paths_.vectorFile), "previous") << c.what;
    EXPECT_EQ(ui.windowsOpened, ui.windowsClosed) << c.what;
  }
}

// A one-pixel checkerboard is no line drawing: in centre-line mode nearly every pixel
// becomes a line. The output limit stops it with its message; the old file stays.
TEST_F(VectoriserRunTest, OutputLimitStopsAPictureThatIsNoDrawing) {
  std::string art;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) art += (x + y) % 2 == 0 ? '*' : '-';
    art += '\n';
  }
  WriteTraceBitmap(paths_.image, art);
  struct Case {
    const char* what;
    bool outlines;
    std::optional<uint64_t> limit;
    bool stopped;
  };
  // A limit of 0 means none, and nullopt leaves the choice to the run. Its default does not go
  // below 100000 for a small picture, far above what these 1600 pixels give.
  const Case cases[] = {
      {"centre lines, limit 50", false, 50, true},
      {"outlines, limit 50", true, 50, true},
      {"centre lines, no limit", false, 0, false},
      {"centre lines, default limit", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    WriteOptions(c.outlines ? "OPT_DTP_VEK YES\n" : "OPT_DTP_VEK NO\n");
    std::ofstream(paths_.vectorFile) << "previous";
    engine_.outputLimit = c.limit;
    RecordingFrontEnd ui;
    const RunOutcome r = Run(ui);
    EXPECT_EQ(r.fatal, c.stopped) << c.what;
    EXPECT_EQ(r.limitReached, c.stopped) << c.what;
    const RunCounters& n = engine_.vaf.counters();
    // Objects are left out of the sum, because the limit is on lines, arcs and Beziers.
    const long long written = n.lineCount + n.arcCount + n.bezierCount;
    if (c.stopped) {
      EXPECT_EQ(r.message,
                "LIMIT:  Mehr als 50 Linien, Boegen und Beziers: Lauf abgebrochen "
                "(PIXTRA_OUTPUT_LIMIT setzt die Grenze, 0 keine).")
          << c.what;
      EXPECT_EQ(ReadText(paths_.vectorFile), "previous") << c.what;
      // A run may pass the limit a little before it stops; 200 is the overrun this test tolerates.
      EXPECT_LT(written, 50 + 200) << c.what << ": stops soon after the limit";
    } else {
      EXPECT_GT(written, 50) << c.what;
      EXPECT_TRUE(ReadVafFile(paths_.vectorFile).ok) << c.what;
    }
    EXPECT_EQ(ui.windowsOpened, ui.windowsClosed) << c.what;
  }
}

TEST(OutputLimit, DefaultGrowsWithThePixelsAndTheEnvironmentSetsIt) {
  const char* saved = std::getenv("PIXTRA_OUTPUT_LIMIT");
  // The text is copied because setenv and unsetenv may invalidate what getenv returned. Afterwards
  // saved is only tested for null, to tell a variable that was unset from one whose value must be
  // put back.
  const std::string keep = saved ? saved : "";
  unsetenv("PIXTRA_OUTPUT_LIMIT");
  // Without pixels the limit is 100000, and 3200 * 1000 = 3.2 million pixels give 200000. A
  // negative width counts as no pixels.
  EXPECT_EQ(DefaultOutputLimit(0, 0), 100000u);
  EXPECT_EQ(DefaultOutputLimit(3200, 1000), 200000u);
  EXPECT_EQ(DefaultOutputLimit(-5, 7), 100000u);
  // A valid setting replaces the limit derived from the size: 0 is passed on as it is, and 2M is 2
  // * 1048576 = 2097152. Text such as x or -1 is ignored, which leaves the 200000 of this picture
  // size.
  const std::pair<const char*, uint64_t> settings[] = {
      {"0", 0}, {"1234", 1234}, {"2M", 2u << 20}, {"x", 200000}, {"", 200000}, {"-1", 200000}};
  for (const auto& [text, limit] : settings) {
    setenv("PIXTRA_OUTPUT_LIMIT", text, 1);
    EXPECT_EQ(DefaultOutputLimit(3200, 1000), limit) << text;
  }
  if (saved) {
    setenv("PIXTRA_OUTPUT_LIMIT", keep.c_str(), 1);
  } else {
    unsetenv("PIXTRA_OUTPUT_LIMIT");
  }
}

TEST_F(VectoriserRunTest, BadBitmapsAreBitErr) {
  WriteTraceBitmap(paths_.image, "*---\n-*--\n");
  std::string good = ReadText(paths_.image);
  // Byte 14 starts the size of the info header, byte 18 the width (0x0fffffff is 268435455) and
  // byte 28 the bits per pixel. The intact file has 70 + 2 * 4 = 78 bytes, so 30 bytes end inside
  // the headers, and dropping 3 bytes cuts into the last stored row.
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", good.substr(0, 30)},
      {"1-bit", good.substr(0, 28) + '\x01' + good.substr(29)},
      {"8-bit", good.substr(0, 28) + '\x08' + good.substr(29)},
      {"OS/2 header", good.substr(0, 14) + '\x0c' + good.substr(15)},
      {"absurd dimensions", good.substr(0, 18) + "\xff\xff\xff\x0f" + good.substr(22)},
      {"short rows", good.substr(0, good.size() - 3)},
  };
  for (const auto& [what, bytes] : cases) {
    std::ofstream(paths_.image, std::ios::binary) << bytes;
    RecordingFrontEnd ui;
    RunOutcome r = Run(ui);
    EXPECT_TRUE(r.fatal) << what;
    EXPECT_EQ(r.message, kBitmapErrorMessage) << what;
  }
}

TEST_F(VectoriserRunTest, VafTargetInAMissingDirectoryIsVafError) {
  WriteTraceBitmap(paths_.image, "*---\n");
  // The run does not create missing directories for its result, so opening the vector file fails
  // although image and options are fine.
  paths_.vectorFile = dir_ / "no-such-dir" / "trace.vaf";
  RecordingFrontEnd ui;
  RunOutcome r = Run(ui);
  EXPECT_TRUE(r.fatal);
  EXPECT_EQ(r.message, kVafErrorMessage);
  EXPECT_EQ(ReadText(paths_.log), std::string("OPTFILE:  Take default internal parameters\n\r") +
                                      kVafErrorMessage + "\n\rEnd.\n\r");
}

TEST_F(VectoriserRunTest, CancelEndsAfterTheCurrentRowWithACompleteFile) {
  std::string art;
  for (int row = 0; row < 50; ++row) art += "--------\n";
  WriteTraceBitmap(paths_.image, art);
  RecordingFrontEnd ui(/*cancelAtRow=*/7);
  RunOutcome r = Run(ui);
  EXPECT_FALSE(r.fatal);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(ui.rowsSeen.back(), 7);
  EXPECT_EQ(ui.lastTexts[kProgressRow], "7");
  VafReadResult vaf = ReadVafFile(paths_.vectorFile);
  ASSERT_TRUE(vaf.ok);
  const VafDocument& d = vaf.document;
  // CountFor gives -1 for an absent key, so equality also shows that the count records are there.
  EXPECT_EQ(d.CountFor(kVafLine), d.RecordsOf(kVafLine));
  EXPECT_EQ(d.CountFor(kVafArc), d.RecordsOf(kVafArc));
  EXPECT_EQ(d.CountFor(kVafObjectBegin), d.RecordsOf(kVafObjectBegin));
  EXPECT_EQ(d.CountFor(kVafBezier), d.RecordsOf(kVafBezier));
  EXPECT_TRUE(ReadText(paths_.log).ends_with("End.\n\r"));
}

TEST_F(VectoriserRunTest, CancelledOutlineRunKeepsWhatWasTracedWithMatchingCounts) {
  std::string art;
  // Rows 0 to 2 of every six hold three separate blocks, 2 pixels wide and 3 high, so 60 rows give
  // 10 * 3 = 30 objects.
  for (int row = 0; row < 60; ++row) art += row % 6 < 3 ? "-**--**--**-\n" : "------------\n";
  WriteTraceBitmap(paths_.image, art);
  WriteOptions("OPT_DTP_VEK YES\n");
  RecordingFrontEnd full;
  ASSERT_FALSE(Run(full).fatal);
  const int32_t allObjects = ReadVafFile(paths_.vectorFile).document.CountFor(kVafObjectBegin);
  EXPECT_EQ(allObjects, 30);

  // The bitmap is written afresh so that marks from the full run cannot hide blocks from the
  // second one.
  WriteTraceBitmap(paths_.image, art);
  RecordingFrontEnd ui(/*cancelAtRow=*/13);
  RunOutcome r = Run(ui);
  EXPECT_TRUE(r.cancelled);
  VafReadResult vaf = ReadVafFile(paths_.vectorFile);
  ASSERT_TRUE(vaf.ok);
  const VafDocument& d = vaf.document;
  // Row 13 lies inside the band that starts at row 12. Its three blocks still count in full,
  // because an outline is followed to its end from the row where it is first met: 3 bands * 3
  // blocks = 9.
  EXPECT_EQ(d.CountFor(kVafObjectBegin), 9) << "the blocks starting in rows 0, 6 and 12";
  for (uint8_t key : kVafCountKeys) EXPECT_EQ(d.CountFor(key), d.RecordsOf(key)) << int(key);
  EXPECT_EQ(d.RecordsOf(kVafObjectEnd), d.RecordsOf(kVafObjectBegin));
  EXPECT_EQ(engine_.vaf.counters().objectCount, 9);
  EXPECT_EQ(ui.label110, "Objekte");
  EXPECT_EQ(ui.lastTexts[kProgressFifth], "9") << "the fifth column counts objects";
}

TEST_F(VectoriserRunTest, WriteCacheDecidesWhetherTheLastWindowReachesTheImage) {
  WriteTraceBitmap(paths_.image, "----\n");
  std::string before = ReadText(paths_.image);
  // YES has to come last, because the check after the loop reads the value that the final run left
  // in the engine.
  for (const char* opt : {"WRITECACHE NO\n", "WRITECACHE YES\n"}) {
    WriteOptions(opt);
    RecordingFrontEnd ui;
    EXPECT_FALSE(Run(ui).fatal);
    // Nothing marks a white image, so either way the pixels are what they were.
    EXPECT_EQ(ReadText(paths_.image), before) << opt;
  }
  EXPECT_TRUE(engine_.options.writecache) << "the option persists in the engine record";
}

// The whole image is held in a private mapping: marks reach the file only through the
// write-back that WRITECACHE YES asks for.
TEST_F(VectoriserRunTest, MarksReachTheImageOnlyWithWriteCache) {
  for (const bool writeCache : {false, true}) {
    // The bitmap is rewritten in each pass, so the comparison with before concerns this run's
    // marks alone.
    WriteTraceBitmap(paths_.image, "-------\n-*****-\n-------\n---*---\n");
    const std::string before = ReadText(paths_.image);
    WriteOptions(writeCache ? "WRITECACHE YES\n" : "WRITECACHE NO\n");
    // The largest 64-bit value lifts the size limit for holding the image whole.
    engine_.wholeImageLimit = ~uint64_t{0};
    RecordingFrontEnd ui;
    EXPECT_FALSE(Run(ui).fatal);
    if (writeCache) {
      EXPECT_NE(ReadText(paths_.image), before);
      // ReadTraceBitmapArt shows pixel value 0 as '*', so finding none means that no pixel still
      // has the ink value.
      EXPECT_EQ(testing::ReadTraceBitmapArt(paths_.image).find('*'), std::string::npos)
          << "every ink pixel was traced and marked";
    } else {
      EXPECT_EQ(ReadText(paths_.image), before);
    }
  }
}

TEST_F(VectoriserRunTest, LeavesTheFloatingPointEnvironmentAsItFoundIt) {
  WriteTraceBitmap(paths_.image, "-**-\n-**-\n");
  WriteOptions("OPT_DTP_VEK YES\n");
  // The whole environment is saved because the rounding mode and the flag set below would
  // otherwise carry over into later tests of this process.
  std::fenv_t saved;
  std::fegetenv(&saved);
  // Upward rounding is not the default, so a run that merely reset the mode to nearest would be
  // noticed.
  std::fesetround(FE_UPWARD);
  std::feraiseexcept(FE_INEXACT);
  RecordingFrontEnd ui;
  EXPECT_FALSE(Run(ui).fatal);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  EXPECT_TRUE(std::fetestexcept(FE_INEXACT)) << "the caller's flags are back";
  std::fesetenv(&saved);
}

TEST_F(VectoriserRunTest, OptionsPersistAcrossRuns) {
  WriteTraceBitmap(paths_.image, "----\n");
  WriteOptions("LENFACTOR 7\n");
  RecordingFrontEnd ui;
  Run(ui);
  WriteOptions("CONICON NO\n");
  Run(ui);
  // The 7 outlasts a file that names another key, and further down also a run with no options file
  // at all.
  EXPECT_EQ(engine_.options.lenfactor, 7);
  EXPECT_FALSE(engine_.options.conicon);
  std::filesystem::remove(paths_.options);
  Run(ui);
  EXPECT_EQ(engine_.options.lenfactor, 7) << "a missing file keeps the values in force";
}

}  // namespace
}  // namespace pixtra::vectoriser
