// The clipboard between two programs on a real X display (Xvfb): a bitmap
// put by one program arrives in the other, and a grey picture arrives as
// black and white at mid grey.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/file_bytes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts argv with its output to `output`; `fd3`, when given, becomes its fd 3.
pid_t Spawn(std::vector<std::string> argv, const fs::path& output, int fd3 = -1) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

class DesktopClipboard : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("clipboard-desktop-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    // Xvfb picks a free display and writes its number to fd 3.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    xvfb_ = Spawn(
        {"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"},
        dir_ / "xvfb.log", fds[1]);
    ::close(fds[1]);
    ASSERT_GT(xvfb_, 0);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << pixtra::testsupport::ReadText(dir_ / "xvfb.log");
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (pid_t p : {putter_, xvfb_}) {
      if (p > 0) {
        ::kill(p, SIGTERM);
        ::waitpid(p, nullptr, 0);
      }
    }
    fs::remove_all(dir_);
  }
  // Puts with one peer, gets with another; the getter's line.
  std::string RoundTrip(const std::string& putMode) {
    const std::string peer = std::string(PIXTRA_TEST_DIR) + "/clipboard_peer";
    putter_ = Spawn({peer, putMode}, dir_ / "put.out");
    EXPECT_GT(putter_, 0);
    EXPECT_TRUE(
        WaitFor([&] { return pixtra::testsupport::ReadText(dir_ / "put.out") == "ready\n"; }));
    pid_t getter = Spawn({peer, "get"}, dir_ / "get.out");
    int status = 0;
    ::waitpid(getter, &status, 0);
    return pixtra::testsupport::ReadText(dir_ / "get.out");
  }

  fs::path dir_;
  std::string display_;
  pid_t xvfb_ = -1, putter_ = -1;
};

TEST_F(DesktopClipboard, ABitmapCopiedInOneProgramPastesInAnother) {
  EXPECT_EQ(RoundTrip("put"), "37 23 23\n");
}

TEST_F(DesktopClipboard, AGreyPictureArrivesAsBlackAndWhite) {
  EXPECT_EQ(RoundTrip("put-grey"), "40 10 200\n");
}

}  // namespace
