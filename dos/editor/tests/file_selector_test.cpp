// The file selector's lists over a directory with names of both cases.

#include "editor/file_selector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor_rig.h"

namespace pixtra::editor {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

TEST(FileSelector, FilesThenDirectoriesThenDrives) {
  test::Rig rig;
  fs::create_directories(rig.dir / "scans" / "Alt");
  fs::create_directories(rig.dir / "scans" / "NEU");
  for (const char* name : {"plan.tif", "Flansch.TIF", "AAA.PCX", "b.tif", "not an 8.3 name.tif"})
    std::ofstream(rig.dir / "scans" / name) << "x";

  const FileList tif = BuildFileList(rig.pc.dos, "c:\\scans", "*.tif", "");
  EXPECT_TRUE(tif.valid);
  EXPECT_EQ(tif.directory, "C:\\SCANS\\");
  EXPECT_EQ(tif.entries, (Entries{"B.TIF", "FLANSCH.TIF", "PLAN.TIF", "..\\", "ALT\\", "NEU\\"}));

  // Relative to the current directory; a mask nothing fits leaves the directories.
  ASSERT_EQ(rig.pc.dos.ChangeDirectory("\\SCANS"), 0);
  const FileList alt = BuildFileList(rig.pc.dos, "Alt", "*.IMG", "");
  EXPECT_EQ(alt.directory, "C:\\SCANS\\ALT\\");
  EXPECT_EQ(alt.entries, (Entries{"..\\"}));

  EXPECT_FALSE(BuildFileList(rig.pc.dos, "C:\\NIRGENDS\\", "*.TIF", "").valid);

  const FileList drives = BuildFileList(rig.pc.dos, "..\\", "*.TIF", "A C" + std::string(23, ' '));
  EXPECT_EQ(drives.directory, "");
  EXPECT_EQ(drives.entries, (Entries{"A:\\", "C:\\"}));
}

}  // namespace
}  // namespace pixtra::editor
