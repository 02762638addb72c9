/*
 * Checks that ProgramDirectory reports where the running executable really lies, even when it was
 * started through a symbolic link. As the answer belongs to a whole process, the link test runs a
 * copy of this very binary through a link and lets PrintForParent, in that child, write its answer
 * to a file.
 */
#include "platform/program_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using pixtra::platform::CompanionPath;
using pixtra::platform::ProgramDirectory;

TEST(ProgramDirectory, IsTheDirectoryOfThisTestExecutable) {
  fs::path dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(CompanionPath("trace"), dir / "trace");
}

TEST(ProgramDirectory, FollowsASymbolicLinkToTheProgram) {
  // A copy of this test started through a link must still report the real directory.
  fs::path tmp = fs::temp_directory_path() / ("pixtra-pd-" + std::to_string(::getpid()));
  fs::create_directories(tmp / "bin");
  fs::create_directories(tmp / "lib");
  fs::path self = fs::canonical("/proc/self/exe");
  fs::copy_file(self, tmp / "lib" / "prog", fs::copy_options::overwrite_existing);
  fs::create_symlink(tmp / "lib" / "prog", tmp / "bin" / "prog");
  std::string cmd = (tmp / "bin" / "prog").string() +
                    " --gtest_filter=ProgramDirectory.PrintForParent > " + (tmp / "out").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(tmp / "out");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The answer must name lib, which holds the copy, and not bin, which holds only the link.
  EXPECT_NE(text.find("DIR=" + (tmp / "lib").string() + "\n"), std::string::npos) << text;
  fs::remove_all(tmp);
}

// Asserts nothing; its output matters only in the child started above.
TEST(ProgramDirectory, PrintForParent) {
  std::printf("DIR=%s\n", ProgramDirectory().c_str());
}
