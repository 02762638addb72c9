/*
 * Checks the reading and writing of INI text, first on ProfileFile in memory and then through the
 * private profile functions on a real file. The main rule is that an edit touches only its own
 * line: comments, blank lines and lines that are not understood keep their place.
 */
#include "platform/win/profile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "testsupport/file_bytes.h"

namespace pixtra::win {
namespace {

TEST(Profile, FindsKeysWithoutLetterCaseAndKeepsWhatItDoesNotKnow) {
  const std::string text =
      "; written by hand\n"
      "[Other]\n"
      "Keep=this\n"
      "\n"
      "[Pixtra fuer Windows]\n"
      "x = 12\n"
      "odd line without equals\n"
      "Lastdir=/home/u/scans\n";
  ProfileFile p = ProfileFile::Parse(text);
  EXPECT_EQ(p.Get("pixtra FUER windows", "X"), "12");
  EXPECT_EQ(p.Get("Pixtra fuer Windows", "LASTDIR"), "/home/u/scans");
  EXPECT_EQ(p.Get("Pixtra fuer Windows", "Y"), std::nullopt);
  EXPECT_EQ(p.Get("Missing", "X"), std::nullopt);
  EXPECT_EQ(p.Text(), text);  // nothing lost, nothing reordered

  // A changed line is written anew with the caller's spelling and no spaces, so "x = 12" becomes
  // "X=5". A new key goes after the last entry of its section, before the blank line, and a new
  // section goes to the end.
  p.Set("Pixtra fuer Windows", "X", "5");
  p.Set("Other", "New", "1");
  p.Set("Fresh", "Key", "v");
  EXPECT_EQ(p.Text(),
            "; written by hand\n[Other]\nKeep=this\nNew=1\n\n[Pixtra fuer Windows]\nX=5\n"
            "odd line without equals\nLastdir=/home/u/scans\n[Fresh]\nKey=v\n");
}

// A line ending in several CRs came back one CR shorter each time it was written.
TEST(Profile, WrittenTextReadsBackTheSame) {
  for (std::string text : {"; note \r\r\n[a]\r\nk = v\r\r\r\n", "k=v\r\n\r\n[b]\r"}) {
    // The first pass may tidy the line ends, so its output is compared with a second pass and not
    // with the input.
    const std::string once = ProfileFile::Parse(text).Text();
    EXPECT_EQ(ProfileFile::Parse(once).Text(), once) << text;
  }
}

TEST(Profile, IntegersReadAsGetPrivateProfileIntDoes) {
  // Reading stops at the first character that is not a digit. No digits at all, or a value too
  // large for int, gives an empty result and not 0.
  struct Case {
    const char* value;
    std::optional<int> expected;
  } cases[] = {{"640", 640},
               {" -4", -4},
               {"+7", 7},
               {"12abc", 12},
               {"abc", std::nullopt},
               {"", std::nullopt},
               {"99999999999", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ProfileInt(c.value), c.expected) << c.value;
}

TEST(Profile, PrivateProfileFunctionsReadAndRewriteTheFile) {
  // The process id in the name keeps test runs at the same time apart.
  auto dir =
      std::filesystem::temp_directory_path() / ("pixtra_profile_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "PXTWIN.INI";
  // The file does not exist yet, so both reads must fall back to their defaults.
  EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", file), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("S", "W", 640, file), 640);
  ASSERT_TRUE(WritePrivateProfileString("S", "W", "800", file));
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "text", file));
  EXPECT_EQ(GetPrivateProfileInt("S", "W", 640, file), 800);
  EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", file), "text");
  // The second write keeps the first key, and the keys stand in the order they were written.
  EXPECT_EQ(testsupport::ReadText(file), "[S]\nW=800\nK=text\n");
  // A directory that cannot take the file: failure, nothing half-written.
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", dir / "missing" / "X.INI"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pixtra::win
