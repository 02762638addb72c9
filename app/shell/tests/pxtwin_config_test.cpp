/*
 * Checks the pxtwin program's configuration: paths derived from the program file, values read from
 * a profile, the keys written at exit, and the title, status and toolbar tables. Reading starts
 * from an installDir set beforehand, because the filter path falls back to it. The exit tests
 * compare an ordered key list first and then the profile text that results from writing it.
 */
#include "app/pxtwin_config.h"

#include <gtest/gtest.h>

#include "app/pxtwin_commands.h"
#include "platform/win/profile.h"

namespace pixtra::shell {
namespace {

TEST(PxtwinConfig, InstallDirectoryAndWorkPaths) {
  EXPECT_EQ(InstallDirectory("/opt/pixtra/lib/pixtra/pxtwin"), "/opt/pixtra/lib/pixtra");
  // Without a slash the name comes back whole, and a program in the root directory gives an empty
  // string.
  EXPECT_EQ(InstallDirectory("pxtwin"), "pxtwin");
  EXPECT_EQ(InstallDirectory("/pxtwin"), "");
  PxtwinConfig c;
  c.workDir = "/run/user/1000/pixtra/pxtwin-ab12";
  // The work directory must be set before this call, as all four paths are built from it.
  FormWorkPaths(c);
  EXPECT_EQ(c.bitmapWorkFile, "/run/user/1000/pixtra/pxtwin-ab12/trace.bmp");
  EXPECT_EQ(c.vectorWorkFile, "/run/user/1000/pixtra/pxtwin-ab12/trace.vaf");
  EXPECT_EQ(c.optionsWorkFile, "/run/user/1000/pixtra/pxtwin-ab12/trace.opt");
  EXPECT_EQ(c.logWorkFile, "/run/user/1000/pixtra/pxtwin-ab12/trace.err");
}

TEST(PxtwinConfig, DefaultsAndStoredValues) {
  PxtwinConfig c;
  c.installDir = "/opt/px";
  // An empty message list means that no value was refused. An empty profile gives a 640 x 400
  // window at 0,0.
  EXPECT_TRUE(ReadConfig(win::ProfileFile{}, c).empty());
  EXPECT_EQ(c.lastDir, "");
  EXPECT_EQ(c.filterPath, "/opt/px");
  EXPECT_EQ(c.geometry, (WindowGeometry{0, 0, 640, 400, false, false}));

  auto ini = win::ProfileFile::Parse(
      "[Pixtra fuer Windows]\nLastdir=/home/u\nFilterPath=/p\nZoomed=1\nX=10\nY=-3\nW=800\n"
      "H=70000\n");
  EXPECT_TRUE(ReadConfig(ini, c).empty());
  EXPECT_EQ(c.lastDir, "/home/u");
  EXPECT_EQ(c.filterPath, "/p");
  // The height stays 400; cut to 16 bits, 70000 would have become 4464. The negative Y is
  // accepted.
  EXPECT_EQ(c.geometry, (WindowGeometry{10, -3, 800, 400, true, false}));  // H beyond 16 bits
}

TEST(PxtwinConfig, TooLongPathIsRefusedNotCut) {
  PxtwinConfig c;
  c.installDir = "/opt/px";
  // The slash makes the path one byte longer than kMaxPathBytes.
  std::string longPath = "/" + std::string(kMaxPathBytes, 'a');
  auto ini = win::ProfileFile::Parse("[Pixtra fuer Windows]\nFilterPath=" + longPath + "\n");
  auto messages = ReadConfig(ini, c);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("FilterPath: Pfad zu lang"), std::string::npos);
  // The refused path leaves the fallback, the install directory, in place.
  EXPECT_EQ(c.filterPath, "/opt/px");
}

TEST(PxtwinConfig, GeometryRulesAtExit) {
  using Keys = std::vector<std::pair<std::string, std::string>>;
  PxtwinConfig c;
  c.installDir = "/opt/px";
  c.filterPath = "/opt/px";
  // An ordered list of pairs is used because Zoomed appears twice, which a map could not hold.
  // These three keys come first in all cases.
  const Keys head = {{"InstallDir", "/opt/px"}, {"Lastdir", ""}, {"FilterPath", "/opt/px"}};
  struct Case {
    WindowGeometry g;
    Keys tail;
  } cases[] = {
      // A normal window: its geometry.
      {{0, 0, 640, 400, false, false},
       {{"Zoomed", "0"}, {"X", "0"}, {"Y", "0"}, {"W", "640"}, {"H", "400"}, {"Zoomed", "0"}}},
      // Maximised on a screen whose frame is -4,-4,648,488: 5 pixels inside, Zoomed 0.
      {{-4, -4, 652, 492, true, false},
       {{"Zoomed", "1"}, {"X", "1"}, {"Y", "1"}, {"W", "642"}, {"H", "482"}, {"Zoomed", "0"}}},
      // Minimised: the geometry keys stay as they were.
      {{-32000, -32000, 160, 24, false, true}, {{"Zoomed", "0"}, {"Zoomed", "0"}}},
  };
  // In the maximised case X and Y are -4 + 5 = 1, and the sizes lose 5 on both sides: 652 - 10 =
  // 642 and 492 - 10 = 482.
  for (const Case& k : cases) {
    c.geometry = k.g;
    Keys expected = head;
    expected.insert(expected.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(ConfigAtExit(c), expected);
  }
  // Written into a profile that already holds other keys and sections.
  auto ini = win::ProfileFile::Parse("[Mine]\nA=1\n[Pixtra fuer Windows]\nX=7\nY=8\nW=9\nH=10\n");
  // The minimised case writes no geometry, so X to H keep 7 to 10. New keys go behind the existing
  // ones, the other section is untouched, and the two Zoomed entries end as a single line.
  c.geometry = cases[2].g;
  WriteConfig(ini, c);
  EXPECT_EQ(ini.Text(),
            "[Mine]\nA=1\n[Pixtra fuer Windows]\nX=7\nY=8\nW=9\nH=10\nInstallDir=/opt/px\n"
            "Lastdir=\nFilterPath=/opt/px\nZoomed=0\n");
}

TEST(PxtwinConfig, TitleAndStatusTexts) {
  EXPECT_EQ(StartStatusText(), "Pixtra für Windows, Version 4.0 (Feb 15 1994)");
  EXPECT_EQ(ImageTitle("/scans/a.bmp"), "Pixtra: /scans/a.bmp");
  EXPECT_EQ(BitmapStatusText("/scans/a.bmp", 2400, 3300),
            "Pixtra: Bitmapfile: /scans/a.bmp  2400 x 3300  1980 kByte");
  // The size is width * height / 4000 rounded down: 34799360 / 4000 is 8699.84.
  EXPECT_EQ(KByte(4960, 7016), 8699);
  EXPECT_EQ(DirectoryOf("/scans/a.bmp"), "/scans");
  // The root keeps its slash here and a bare name gives an empty string, whereas InstallDirectory
  // returns "" and the name itself.
  EXPECT_EQ(DirectoryOf("/a.bmp"), "/");
  EXPECT_EQ(DirectoryOf("a.bmp"), "");
}

TEST(PxtwinCommands, ToolbarTable) {
  struct Case {
    // Several buttons can share a command, as 400 and 450 do. A number without an entry gives -1,
    // such as 418.
    int button, command;
  } cases[] = {{400, 101}, {401, 1004}, {413, 701}, {417, 303}, {450, 101},
               {458, 106}, {600, -1},   {418, -1},  {0, -1}};
  for (const Case& c : cases) EXPECT_EQ(ToolbarCommand(c.button), c.command) << c.button;
  EXPECT_EQ(RasterOpOfCommand(kCmdDilate), 5);
  EXPECT_EQ(RasterOpOfCommand(kCmdSkeleton), 8);
  // 0 stands for a command that has no raster operation number.
  EXPECT_EQ(RasterOpOfCommand(kCmdFilter), 0);
}

}  // namespace
}  // namespace pixtra::shell
