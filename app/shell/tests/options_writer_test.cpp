/*
 * Checks the text of the vectoriser's options file, how it is read back, and the presets that fill
 * the settings. The writer tests compare exact text, while the reader tests write small files,
 * read them into settings filled with telling values and look at single fields. Files go to the
 * temporary directory and are removed right after reading, before the checks, so a failed check
 * leaves nothing behind.
 */
#include "app/options_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "app/vectorize_presets.h"

namespace fs = std::filesystem;
using namespace pixtra;
using namespace pixtra::shell;

namespace {

// The process id keeps test programs running at the same time from using each other's files.
fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() / ("pixtra-shell-" + std::to_string(::getpid()) + "-" + name);
}

void WriteText(const fs::path& p, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the text is complete before the
  // reader opens the file. Binary mode keeps the line ends exactly as the test gives them.
  std::ofstream(p, std::ios::binary) << text;
}

TEST(OptionsWriter, WritesTheSixteenLinesOfTheStartValues) {
  // The whole text is compared, so key order, the uneven spacing after the keys and the six
  // decimals are all fixed by this test.
  EXPECT_EQ(FormatOptionsFile(VectorizeSettings{}),
            "CONICON   YES\n"
            "CONICBUILD   YES\n"
            "SMOOTHANGLE  1\n"
            "OPT_LONGSSSLONG NO\n"
            "OPT_BIGSMALLBIG NO\n"
            "OPT_RULE7SMOOTH NO\n"
            "OPT_PULLONLINE NO\n"
            "OPT_ONLYBEZIERS YES\n"
            "OPT_DTP_VEK NO\n"
            "OPT_CRITICAL YES\n"
            "CONICANGLE 40\n"
            "LAMBDACORRECT 46\n"
            "LENFACTOR 25\n"
            "LAMBDAANGLE 4.300000\n"
            "OPT_BEZIERGENAUIGKEIT 1.500000\n"
            "OPT_LINIENBEDINGUNG 2.000000\n");
}

TEST(OptionsWriter, DialogStartSetAndPrimitivesShowInTheFile) {
  VectorizeSettings s;
  // Both fields start at 0, so the YES and the 1 expected below can come only from the start set.
  s.curveBuilding = 0;
  s.lineSmoothing = 0;
  ApplyDialogStartSet(s);
  const std::string text = FormatOptionsFile(s);
  for (const char* line : {"CONICON   YES\n", "CONICBUILD   YES\n", "SMOOTHANGLE  1\n",
                           "OPT_LONGSSSLONG YES\n", "OPT_CRITICAL NO\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Clearing this field after the start set is what ApplyDialogChoice does for primitives 1.
  s.curveBuilding = 0;
  EXPECT_NE(FormatOptionsFile(s).find("CONICBUILD   NO\n"), std::string::npos);
}

TEST(OptionsWriter, HugeValuesKeepTheirWholeLine) {
  VectorizeSettings s;
  s.bezierAccuracy = 1e300;  // "%3lf" prints 301 digits and six decimals
  const std::string text = FormatOptionsFile(s);
  const size_t at = text.find("OPT_BEZIERGENAUIGKEIT 1000000000");
  ASSERT_NE(at, std::string::npos);
  // The key with its space has 22 characters, the number 301 digits, and the point with six
  // decimals 7.
  EXPECT_EQ(text.find('\n', at) - at, 22u + 301u + 7u);
  // The last 37 characters are 8 for the end of the huge number and its newline, then 29 for the
  // next line. They show that the line after it is neither cut nor overwritten.
  EXPECT_EQ(text.substr(text.size() - 37), ".000000\nOPT_LINIENBEDINGUNG 2.000000\n");
}

TEST(OptionsWriter, ReportsAnUnwritableFile) {
  // The directory "missing" is not created, so opening a file below it fails.
  ShellResult r = WriteOptionsFile(VectorizeSettings{}, TempFile("missing") / "trace.opt");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Optionendatei fuer Vektorisierung nicht beschreibar");
  EXPECT_EQ(r.caption, "Write - Error");
}

// Fields that a preset must set start with values other than the expected ones, and fields that it
// must leave alone get values no preset uses. A missing write and an unwanted write therefore both
// show up.
TEST(OptionsWriter, PresetsSetTheirValuesAndLeaveTheRest) {
  struct Row {
    int preset;
    int16_t lsl, bsb, r7, pull, curveRec, smooth, maxAngle;
    double v;
    int16_t critical;
    double lineCondition;
  };
  const Row rows[] = {
      {1, 0, 0, 0, 1, 1, 0, 40, 4.3, 1, 3.0}, {2, 0, 0, 0, 0, 1, 1, 45, 4.3, 1, 3.0},
      {3, 1, 1, 1, 0, 1, 0, 40, 4.3, 0, 2.0}, {4, 0, 0, 0, 0, 1, 1, 50, 5.0, 0, 2.1},
      {5, 1, 1, 0, 0, 1, 1, 70, 7.0, 0, 2.5},
  };
  for (const Row& r : rows) {
    VectorizeSettings s;
    s.curveBuilding = 0;
    s.bezierAccuracy = 9.5;
    s.cornerAngle = 11;
    s.onlyBeziers = 0;
    s.angleShortening = 1;
    s.lengthShortening = 2;
    ASSERT_TRUE(ApplyPreset(s, r.preset));
    EXPECT_EQ(s.preset, r.preset);
    EXPECT_EQ(s.longShortLong, r.lsl) << r.preset;
    EXPECT_EQ(s.bigSmallBig, r.bsb) << r.preset;
    EXPECT_EQ(s.rule7Smoothing, r.r7) << r.preset;
    EXPECT_EQ(s.pullOntoLine, r.pull) << r.preset;
    EXPECT_EQ(s.curveRecognition, r.curveRec) << r.preset;
    EXPECT_EQ(s.lineSmoothing, r.smooth) << r.preset;
    EXPECT_EQ(s.maxLineAngle, r.maxAngle) << r.preset;
    EXPECT_DOUBLE_EQ(s.vParameter, r.v) << r.preset;
    EXPECT_EQ(s.critical, r.critical) << r.preset;
    EXPECT_DOUBLE_EQ(s.lineCondition, r.lineCondition) << r.preset;
    // These three are the same in all five presets, so they have no column in the rows.
    EXPECT_EQ(s.onlyBeziers, 1);
    EXPECT_EQ(s.angleShortening, 46);
    EXPECT_EQ(s.lengthShortening, 25);
    EXPECT_EQ(s.curveBuilding, 0);
    EXPECT_DOUBLE_EQ(s.bezierAccuracy, 9.5);
    EXPECT_DOUBLE_EQ(s.cornerAngle, 11);
  }
  VectorizeSettings s;
  // 0 and 6 lie just outside the range 1 to 5. The preset number must remain at its start value,
  // 3.
  EXPECT_FALSE(ApplyPreset(s, 0));
  EXPECT_FALSE(ApplyPreset(s, 6));
  EXPECT_EQ(s.preset, 3);
  EXPECT_EQ(PresetName(1), "sehr genau, viele Linien");
  EXPECT_EQ(PresetName(5), "stark zusammenlegen");
}

TEST(OptionsReader, ReadsBackWhatTheWriterWrote) {
  for (int preset = 1; preset <= 5; ++preset) {
    VectorizeSettings written;
    ApplyPreset(written, preset);
    // Odd presets switch DTP on and even ones off, so both values of the key make the round trip.
    written.dtpVectorisation = preset % 2;
    written.curveBuilding = 0;
    written.bezierAccuracy = 2.25;
    const fs::path p = TempFile("roundtrip.opt");
    ASSERT_TRUE(WriteOptionsFile(written, p).ok);
    VectorizeSettings read;
    // The preset number is not stored in the file; a value different from most written ones shows
    // that the reader leaves it alone.
    read.preset = 1;
    ReadOptionsFile(read, p);
    fs::remove(p);
    // Comparing the formatted texts covers exactly the fields that the file can carry.
    EXPECT_EQ(FormatOptionsFile(read), FormatOptionsFile(written)) << preset;
    EXPECT_EQ(read.preset, 1);  // not a key
  }
}

TEST(OptionsReader, FollowsTheDialogRules) {
  struct Row {
    const char* name;
    const char* text;
    // A plain function pointer is enough because the lambdas in the rows capture nothing.
    void (*check)(const VectorizeSettings&);
  };
  const Row rows[] = {
      {"lower_case_value", "CONICON   yes\n",
       [](const VectorizeSettings& s) { EXPECT_EQ(s.curveRecognition, 0); }},
      {"lower_case_key_is_no_match", "conicon NO\n",
       [](const VectorizeSettings& s) { EXPECT_EQ(s.curveRecognition, 1); }},
      {"first_line_wins", "CONICANGLE 12\nCONICANGLE 70\n",
       [](const VectorizeSettings& s) { EXPECT_EQ(s.maxLineAngle, 12); }},
      {"tabs_crlf_and_extra_words", "\tLENFACTOR\t12abc x y z\r\nOPT_CRITICAL NO\r\n",
       [](const VectorizeSettings& s) {
         // Reading the number stops at the first letter, so 12abc counts as 12. The words after it
         // are ignored, and the carriage return does not spoil the NO in the next line.
         EXPECT_EQ(s.lengthShortening, 12);
         EXPECT_EQ(s.critical, 0);
       }},
      {"smoothangle_positive_only", "SMOOTHANGLE  -3\n",
       [](const VectorizeSettings& s) { EXPECT_EQ(s.lineSmoothing, 0); }},
      {"decimal_comma_stops", "LAMBDAANGLE 1,5\nOPT_LINIENBEDINGUNG abc\n",
       [](const VectorizeSettings& s) {
         // The comma ends the number, so 1,5 gives 1.0, and text without digits gives 0.
         EXPECT_DOUBLE_EQ(s.vParameter, 1.0);
         EXPECT_DOUBLE_EQ(s.lineCondition, 0.0);
       }},
      {"key_without_value", "OPT_ONLYBEZIERS\nCONICANGLE\n",
       [](const VectorizeSettings& s) {
         // A key without a value still counts as found: it reads as not YES, or as 0, and replaces
         // the base value.
         EXPECT_EQ(s.onlyBeziers, 0);
         EXPECT_EQ(s.maxLineAngle, 0);
       }},
      {"empty_file_gives_the_base_values", "",
       [](const VectorizeSettings& s) {
         EXPECT_EQ(s.curveBuilding, 0);
         EXPECT_EQ(s.dtpVectorisation, 0);
         EXPECT_EQ(s.critical, 1);
         EXPECT_EQ(s.maxLineAngle, 40);
         EXPECT_EQ(s.longShortLong, 1);  // not a base value: kept
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path p = TempFile("rules.opt");
    WriteText(p, r.text);
    VectorizeSettings s;
    // These values differ from what the reader should leave behind. An empty file must turn 99
    // into the base value 40, and a key that does not match must turn curveRecognition from 0 into
    // 1, while longShortLong has no base value and stays 1.
    s.longShortLong = 1;
    s.curveRecognition = 0;
    s.maxLineAngle = 99;
    ReadOptionsFile(s, p);
    fs::remove(p);
    r.check(s);
  }
}

TEST(OptionsReader, LongLinePiecesAreReadAsLinesOfTheirOwn) {
  // 99 characters of the first line, then "CONICANGLE 77" as a line of its own.
  const fs::path p = TempFile("long.opt");
  // The X and 98 spaces fill the first piece exactly. With one space fewer the C would still
  // belong to it, and the rest, ONICANGLE, would match no key.
  WriteText(p, "X" + std::string(98, ' ') + "CONICANGLE 77\n");
  VectorizeSettings s;
  ReadOptionsFile(s, p);
  fs::remove(p);
  EXPECT_EQ(s.maxLineAngle, 77);
}

TEST(OptionsReader, MissingFileLeavesTheBaseValues) {
  VectorizeSettings s;
  // Both fields start away from their base values, so the checks show that the reader sets these
  // even when there is no file.
  s.curveBuilding = 1;
  s.vParameter = 9;
  ReadOptionsFile(s, TempFile("none.opt"));
  EXPECT_EQ(s.curveBuilding, 0);
  EXPECT_DOUBLE_EQ(s.vParameter, 4.3);
}

}  // namespace
