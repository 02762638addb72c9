/*
 * Checks the reader of the options text file, from splitting one line into tokens to applying a
 * whole file to a set of options. Each file test writes its text to a temporary file, reads it
 * into an options object and compares status, message and resulting values. Options carry over
 * from one read to the next except for the outline flag, so what the object held before the call
 * is part of the outcome.
 */
#include "vectoriser/options_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "trace_bitmap_fixture.h"

namespace pixtra::vectoriser {
namespace {

using testing::TempPath;

// Gives the splitter a writable, terminated copy of the line and copies the tokens out while that
// buffer still exists. It also checks the contract on the array of four: the first n entries are
// set and the rest are null.
std::vector<std::string> Split(std::string line) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  char* tokens[4];
  int n = SplitOptionLine(buffer.data(), tokens);
  std::vector<std::string> out;
  for (int i = 0; i < 4; ++i) {
    if (i < n) {
      EXPECT_NE(tokens[i], nullptr);
      out.emplace_back(tokens[i]);
    } else {
      EXPECT_EQ(tokens[i], nullptr);
    }
  }
  return out;
}

// An empty token appears when the line end comes first or directly after a blank: "key \n" gives
// "key" and "", while "a b c\n" gives just three tokens. Blanks without a line end give no token
// at all. The fourth token takes the unsplit rest of the line, its newline included.
TEST(SplitOptionLine, TokensAndTheEmptyTokenQuirk) {
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      {"CONICON   YES\n", V{"CONICON", "YES"}},
      {"conicon\tyes\r\n", V{"conicon", "yes"}},
      {"  lenfactor 12", V{"lenfactor", "12"}},
      {"\n", V{""}},
      {"    \n", V{""}},
      {"\r\n", V{""}},
      {"key \n", V{"key", ""}},
      {"a b c d e f\n", V{"a", "b", "c", "d e f\n"}},
      {"a b c\n", V{"a", "b", "c"}},
      {"   ", V{}},
      {"", V{}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(Split(line), expected) << line;
}

OptionsReadResult ReadText(const std::string& text, VectoriserOptions& options) {
  auto path = TempPath("options.opt");
  // Binary mode keeps "\r\n" and "\n" as written on every platform. The temporary stream is closed
  // at the end of this statement, so the text is complete on disk before it is read.
  std::ofstream(path, std::ios::binary) << text;
  return ReadOptionsFile(path, options);
}

// One file text and its outcome. The expected options come from a function that starts with the
// defaults and changes only what the text should change, so an unwanted change to another field
// fails the comparison too.
struct OptionCase {
  const char* text;
  OptionsReadResult::Status status;
  const char* message;
  VectoriserOptions (*expected)();  // from the built-in defaults
};

VectoriserOptions Defaults() { return {}; }

void PrintTo(const OptionCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class OptionsFileTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsFileTest, ReadsLikeTheEngineReader) {
  const OptionCase& c = GetParam();
  VectoriserOptions options;
  OptionsReadResult r = ReadText(c.text, options);
  EXPECT_EQ(r.status, c.status) << c.text;
  // Messages are compared character for character, spelling included, so a change to the reader's
  // wording has to be made here as well.
  EXPECT_EQ(r.message, c.message) << c.text;
  EXPECT_EQ(options, c.expected()) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsFileTest,
    ::testing::Values(
        OptionCase{"CONICON   NO\n", OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     o.conicon = false;
                     return o;
                   }},
        OptionCase{"conicon yes\n", OptionsReadResult::kRead, "", Defaults},
        OptionCase{"CoNiCoN yEs\nCONICON Y\n", OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     // Key and value ignore case, but only the full word YES switches on. The
                     // second line's Y counts as no and overrides the first line.
                     o.conicon = false;
                     return o;
                   }},
        OptionCase{"conicbuild\n", OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     // A switch without a value is read as off and is not an error, unlike a
                     // numeric key without one.
                     o.conicbuild = false;
                     return o;
                   }},
        OptionCase{"LAMBDAANGLE 1,5\n", OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     // Parsing stops at the comma, so 1,5 gives 1.0 and no error. In the same way
                     // 12abc gives 12 below, whereas abc, with no leading digits, is a bad line.
                     o.lambdaangle = 1.0;
                     return o;
                   }},
        OptionCase{"LAMBDAANGLE 3.250000\r\nOPT_BEZIERGENAUIGKEIT 0.5\r\n"
                   "OPT_LINIENBEDINGUNG 1e1\r\n",
                   OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     o.lambdaangle = 3.25;
                     o.opt_beziergenauigkeit = 0.5;
                     o.opt_linienbedingung = 10;
                     return o;
                   }},
        OptionCase{"LENFACTOR 12abc\n", OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     o.lenfactor = 12;
                     return o;
                   }},
        OptionCase{"LENFACTOR abc\n", OptionsReadResult::kBadLine,
                   "OPTFILE:  lenfactor value incorrect", Defaults},
        OptionCase{"LAMBDACORRECT 33\nCONICANGLE -5\nSMOOTHANGLE  0\n", OptionsReadResult::kRead,
                   "",
                   [] {
                     // Negative values and zero are accepted as they are.
                     VectoriserOptions o;
                     o.lambdacorrect = 33;
                     o.conicangle = -5;
                     o.smoothangle = 0;
                     return o;
                   }},
        OptionCase{"LAMBDACORRECT 2.9\n", OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     // This field is a whole number: reading stops at the decimal point, so 2.9
                     // becomes 2 and is not rounded.
                     o.lambdacorrect = 2;
                     return o;
                   }},
        OptionCase{"CONICANGLE 70000\n", OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     // The value wraps at 16 bits: 70000 - 65536 = 4464.
                     o.conicangle = 4464;
                     return o;
                   }},
        OptionCase{"opt_critical YES and more words\n", OptionsReadResult::kRead, "", Defaults},
        OptionCase{"OPT_DTP_VEK YES\nWRITECACHE yes\nOPT_ONLYBEZIERS YES\n",
                   OptionsReadResult::kRead, "",
                   [] {
                     VectoriserOptions o;
                     o.opt_dtp_vek = true;
                     o.writecache = true;
                     o.opt_onlybeziers = true;
                     return o;
                   }},
        OptionCase{"CONICON NO\n\n", OptionsReadResult::kBadLine, "OPTERR:  Unkown switch ''.",
                   [] {
                     // Lines before the bad one stay in force. CONICON NO has already been applied
                     // when the empty line ends the read with an error.
                     VectoriserOptions o;
                     o.conicon = false;
                     return o;
                   }},
        OptionCase{"# comment\n", OptionsReadResult::kBadLine, "OPTERR:  Unkown switch '#'.",
                   Defaults},
        OptionCase{"   \n", OptionsReadResult::kBadLine, "OPTERR:  Unkown switch ''.", Defaults},
        OptionCase{"lambdaangle\n", OptionsReadResult::kBadLine,
                   "OPTFILE:  lambdaangle value incorrect", Defaults},
        OptionCase{"opt_beziergenauigkeit x\n", OptionsReadResult::kBadLine,
                   "OPTFILE:  opt_beziergenauigkeit value incorrect", Defaults},
        OptionCase{"opt_linienbedingung .\n", OptionsReadResult::kBadLine,
                   "OPTFILE:  opt_linienbedingung value incorrect", Defaults},
        OptionCase{"lambdacorrect -\n", OptionsReadResult::kBadLine,
                   "OPTFILE:  lambdacorrect value incorrect", Defaults},
        OptionCase{"conicangle\n", OptionsReadResult::kBadLine,
                   "OPTFILE:  conicangle value incorrect", Defaults},
        OptionCase{"smoothangle on\n", OptionsReadResult::kBadLine,
                   "OPTFILE:  smoothangle value incorrect", Defaults},
        OptionCase{"", OptionsReadResult::kRead, "", Defaults},
        OptionCase{"CONICON NO", OptionsReadResult::kRead, "", [] {
                     // The last line counts even without a line end.
                     VectoriserOptions o;
                     o.conicon = false;
                     return o;
                   }}));

TEST(OptionsFile, LongLinesContinueAsLinesOfTheirOwn) {
  VectoriserOptions options;
  // 99 characters fill the first read; the rest "CONICON NO" is a line of its own.
  std::string first = "CONICANGLE 7" + std::string(99 - 12, ' ');
  OptionsReadResult r = ReadText(first + "CONICON NO\n", options);
  EXPECT_EQ(r.status, OptionsReadResult::kRead) << r.message;
  EXPECT_EQ(options.conicangle, 7);
  EXPECT_FALSE(options.conicon);

  // The key and value take 12 characters and the blanks fill the read up to 99, so "rest" begins
  // the next one. It is then looked up as a key and not ignored as a surplus word of the first
  // line.
  r = ReadText("CONICANGLE 7" + std::string(99 - 12, ' ') + "rest\n", options);
  EXPECT_EQ(r.message, "OPTERR:  Unkown switch 'rest'.");
}

// Reads build on each other: LENFACTOR 9 and CONICON NO survive a second file that does not
// mention them, while opt_dtp_vek falls back to false unless the new file sets it.
TEST(OptionsFile, OnlyTheOutlineFlagIsResetBetweenReads) {
  VectoriserOptions options;
  ASSERT_EQ(ReadText("OPT_DTP_VEK YES\nLENFACTOR 9\nCONICON NO\n", options).status,
            OptionsReadResult::kRead);
  EXPECT_TRUE(options.opt_dtp_vek);
  ASSERT_EQ(ReadText("CONICBUILD NO\n", options).status, OptionsReadResult::kRead);
  EXPECT_FALSE(options.opt_dtp_vek) << "a file without the key selects centre-line mode";
  EXPECT_EQ(options.lenfactor, 9);
  EXPECT_FALSE(options.conicon);
  EXPECT_FALSE(options.conicbuild);
}

// The message speaks of default parameters, yet the caller's lenfactor of 3 stays. Only
// opt_dtp_vek changes, because it is cleared even when no file can be read. A caller that wants
// outline mode without a file has to set the flag after this call.
TEST(OptionsFile, MissingOrUnreadableFileKeepsTheValues) {
  VectoriserOptions options;
  options.lenfactor = 3;
  options.opt_dtp_vek = true;
  for (auto path : {TempPath("does-not-exist.opt"), TempPath("")}) {
    OptionsReadResult r = ReadOptionsFile(path, options);
    EXPECT_EQ(r.status, OptionsReadResult::kMissing) << path;
    EXPECT_EQ(r.message, "OPTFILE:  Take default internal parameters");
    EXPECT_EQ(options.lenfactor, 3);
    EXPECT_FALSE(options.opt_dtp_vek);
  }
}

}  // namespace
}  // namespace pixtra::vectoriser
