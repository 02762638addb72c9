/*
 * Checks on a real file system that results replace their targets whole or not at all, that work
 * files open only as plain files, and that copies go through the same replacement. The Replace
 * helper takes a text through Open, File and Commit and returns the failure message. Tests then
 * compare contents, modes and, above all, the names in the scratch directory, where a forgotten
 * temporary file would show. ReplacementFileForms runs its tests twice, flipping a process-wide
 * switch between unnamed and named temporary files.
 */
#include "platform/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/memory_file.h"
#include "testsupport/file_bytes.h"
#include "testsupport/scratch_dir.h"

namespace pixtra::platform {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::ScratchDir;

void WriteText(const fs::path& p, const std::string& text) {
  testsupport::WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

// Writes `text` through a ReplacementFile; the message on failure.
std::string Replace(const fs::path& target, const std::string& text,
                    ReplacementFile::Access access = ReplacementFile::Access::kSequential) {
  // On each early return the destructor discards what was begun.
  ReplacementFile out;
  if (!out.Open(target, access)) return out.message();
  std::FILE* f = out.File();
  if (!f) return out.message();
  std::fputs(text.c_str(), f);
  if (!out.Commit()) return out.message();
  return "";
}

// Follows links, unlike LinkModeOf, and gives 0 when there is nothing to look at; the file type
// bits are included.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

mode_t LinkModeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

// bind creates the name in the file system, and it stays there after the close, so the tests find
// a socket nobody serves.
bool MakeSocket(const fs::path& p) {
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
  bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (s >= 0) ::close(s);
  return ok;
}

// Reads a FIFO to its end on a thread of its own, so a writer can open it.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& p) : path_(p), thread_([this, p] { text_ = ReadText(p); }) {}
  std::string Finish() {
    // Releases a reader still waiting for a writer that never came.
    int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    // The open fails when no reader has the FIFO open; when it succeeds, closing it at once gives
    // the reader its end of file.
    if (fd >= 0) ::close(fd);
    // `text_` belongs to the thread until this join.
    thread_.join();
    return text_;
  }

 private:
  fs::path path_;
  std::string text_;
  // Must stay the last member: the thread starts during construction and writes `text_`, which has
  // to exist by then.
  std::thread thread_;
};

// The tests of regular targets run for both forms of the file being written:
// unnamed until complete, and (where a file system has no unnamed files) a
// temporary name beside the target.
class ReplacementFileForms : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ReplacementFile::UseUnnamedFiles(GetParam()); }
  // The switch outlives the test, so it goes back to unnamed files for the tests outside this
  // fixture.
  void TearDown() override { ReplacementFile::UseUnnamedFiles(true); }
};
INSTANTIATE_TEST_SUITE_P(Forms, ReplacementFileForms, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Unnamed" : "NamedBeside";
                         });

TEST_P(ReplacementFileForms, RegularTargetsAreReplacedWholeKeepingTheirMode) {
  ScratchDir dir;
  struct Case {
    const char* what;
    mode_t mode;  // 0: no file before
  };
  const Case cases[] = {{"private", 0600}, {"group", 0640}, {"public", 0644}, {"new", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path target = dir / c.what;
    if (c.mode) {
      // Longer than the new text, so leftovers of the old contents would show.
      WriteText(target, "old contents that are longer");
      ::chmod(target.c_str(), c.mode);
    }
    EXPECT_EQ(Replace(target, "new"), "");
    EXPECT_EQ(ReadText(target), "new");
    // The mask can be read only by setting it, so the old one is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets what a plain creation would give it: with a mask of 022 that is 0644, not
    // the 0600 of the temporary file.
    EXPECT_EQ(ModeOf(target) & 07777, c.mode ? c.mode : 0666 & ~mask);
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"group", "new", "private", "public"}));
}

TEST_P(ReplacementFileForms, ALinkedTargetReplacesTheFileItNamesAndKeepsTheLink) {
  ScratchDir dir;
  WriteText(dir / "real", "old");
  fs::create_symlink("real", dir / "link");
  EXPECT_EQ(Replace(dir / "link", "new"), "");
  EXPECT_TRUE(S_ISLNK(LinkModeOf(dir / "link")));
  EXPECT_EQ(ReadText(dir / "real"), "new");
  // Writing through a link to nothing must fail and must not create the file it names.
  fs::create_symlink("nowhere", dir / "dangling");
  EXPECT_NE(Replace(dir / "dangling", "x").find("ins Leere"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // Only root can give the link to another user.
  if (::geteuid() == 0) {
    // A link planted by another user (in a shared directory) is not followed.
    fs::create_symlink("real", dir / "planted");
    ASSERT_EQ(::lchown((dir / "planted").c_str(), 4242, 4242), 0);
    EXPECT_NE(Replace(dir / "planted", "evil").find("anderen Benutzers"), std::string::npos);
    EXPECT_EQ(ReadText(dir / "real"), "new");
  }
}

TEST(ReplacementFile, RefusesDirectoriesSocketsAndMissingDirectoriesWithTheirCause) {
  ScratchDir dir;
  fs::create_directory(dir / "sub");
  ASSERT_TRUE(MakeSocket(dir / "sock"));
  struct Case {
    fs::path target;
    const char* cause;
  };
  // The last path ends in a slash and so has no file name; it is refused before the file system is
  // asked.
  const Case cases[] = {
      {dir / "sub", "ist ein Verzeichnis"},
      {dir / "sock", "ist ein Socket"},
      {dir / "missing" / "x.dxf", "existiert nicht"},
      {dir.path() / "sub" / "", "kein Dateiname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The second Replace runs only when the check fails, to show the message.
    EXPECT_NE(Replace(c.target, "x").find(c.cause), std::string::npos) << Replace(c.target, "x");
  }
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  EXPECT_TRUE(S_ISSOCK(LinkModeOf(dir / "sock")));
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

TEST(ReplacementFile, DevicesAndFifosAreWrittenStraightIntoAndStayWhatTheyAre) {
  // Sequential access writes into the device itself, random access into a private file that Commit
  // copies over; both must end the same way.
  for (auto access :
       {ReplacementFile::Access::kSequential, ReplacementFile::Access::kRandomAccess}) {
    ScratchDir dir;
    fs::create_symlink("/dev/null", dir / "null");
    EXPECT_EQ(Replace(dir / "null", "gone", access), "");
    EXPECT_TRUE(S_ISLNK(LinkModeOf(dir / "null")));
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));

    // A full device fails the write instead of reporting success.
    fs::create_symlink("/dev/full", dir / "full");
    // A character device is an allowed kind of target, so the message comes from the errno, here
    // ENOSPC.
    EXPECT_NE(Replace(dir / "full", std::string(100000, 'x'), access).find("kein Platz"),
              std::string::npos);
    // Making a device node takes root.
    if (::geteuid() == 0) {
      // A clone of /dev/full of our own: it must stay a device node.
      ASSERT_EQ(::mknod((dir / "clone").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
      EXPECT_NE(Replace(dir / "clone", "x", access), "");
      EXPECT_TRUE(S_ISCHR(LinkModeOf(dir / "clone")));
    }

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Must run before Replace, because opening a FIFO for writing blocks until somebody reads.
    FifoReader reader(dir / "fifo");
    EXPECT_EQ(Replace(dir / "fifo", "through the pipe", access), "");
    EXPECT_EQ(reader.Finish(), "through the pipe");
    EXPECT_TRUE(S_ISFIFO(LinkModeOf(dir / "fifo")));
    // The links `null` and `full` and the FIFO make three, the clone a fourth; one more would be a
    // temporary file left behind.
    EXPECT_EQ(dir.Names().size(), ::geteuid() == 0 ? 4u : 3u);
  }
}

TEST_P(ReplacementFileForms, ALongTargetNameStillGetsAFileToWrite) {
  ScratchDir dir;
  // 246 + 4 = 250 bytes. The whole name plus the ten of ".tmpXXXXXX" would exceed the limit of
  // 255, so the temporary name keeps just 32 bytes of it, 42 in all.
  fs::path target = dir / (std::string(246, 'n') + ".dxf");
  EXPECT_EQ(Replace(target, "long"), "");
  EXPECT_EQ(ReadText(target), "long");
  EXPECT_EQ(dir.Names().size(), 1u);
}

TEST_P(ReplacementFileForms, DiscardOrAFailedWriteKeepsTheOldFileAndLeavesNothing) {
  ScratchDir dir;
  WriteText(dir / "keep", "good");
  {
    ReplacementFile out;
    ASSERT_TRUE(out.Open(dir / "keep"));
    std::fputs("half", out.File());
  }  // destroyed without Commit
  {
    ReplacementFile out;
    ASSERT_TRUE(out.Open(dir / "keep"));
    std::fputs("half", out.File());
    out.Discard();
    // Discard has cleared the write path, so there is nothing left to commit and the old file
    // stays.
    EXPECT_FALSE(out.Commit());
  }
  EXPECT_EQ(ReadText(dir / "keep"), "good");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep"});
}

TEST_P(ReplacementFileForms, OfTwoWritersToOneTargetTheLastCompleteWins) {
  ScratchDir dir;
  ReplacementFile first, second;
  ASSERT_TRUE(first.Open(dir / "same.vaf"));
  ASSERT_TRUE(second.Open(dir / "same.vaf"));
  // Each writer has a file of its own, so their texts cannot mix.
  EXPECT_NE(first.WritePath(), second.WritePath());
  std::fputs("first, a longer result", first.File());
  std::fputs("second", second.File());
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadText(dir / "same.vaf"), "second");
  // There was no target when `first` was opened, but there is one now. In the unnamed form the
  // plain link fails with EEXIST, and Commit goes on through a passing name and a rename.
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(ReadText(dir / "same.vaf"), "first, a longer result");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"same.vaf"});
}

// A writer killed half-way leaves no file of its own: while it writes, the
// target's directory shows the old file (or nothing), and so it stays.
TEST(ReplacementFile, AKilledWriterLeavesNothingBesideTheTarget) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing" : "new");
    ScratchDir dir;
    if (existing) WriteText(dir / "out.svg", "old");
    const std::vector<std::string> before = dir.Names();
    int ready[2];
    // Tells the parent when the child has got half-way, so the test need not guess with a sleep.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      ReplacementFile out;
      const bool open = out.Open(dir / "out.svg") && out.File() != nullptr;
      if (open) std::fputs("half of it", out.File());
      // Takes the text out of the stdio buffer, so that the file itself is half written when the
      // parent looks.
      if (open) std::fflush(out.File());
      const char state = open ? 'w' : 'x';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &state, 1);
      ::pause();
      ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'w');
    // Holds where the file system has unnamed files; the named form would show its temporary file
    // here.
    EXPECT_EQ(dir.Names(), before);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(dir.Names(), before);
    if (existing) {
      EXPECT_EQ(ReadText(dir / "out.svg"), "old");
    }
  }
}

// A file being written, named by its descriptor (a result in the making, a
// memory file), has nothing to replace: a writer given its name writes into it.
TEST(ReplacementFile, AFileWithoutANameIsWrittenStraightInto) {
  ScratchDir dir;
  ReplacementFile outer;
  ASSERT_TRUE(outer.Open(dir / "out.bmp"));
  MemoryFile memory;
  ASSERT_TRUE(memory.ok());
  // Both paths lead to files with a link count of 0, which is how Open recognises that there is no
  // name to replace.
  for (const fs::path& unnamed : {outer.WritePath(), memory.path()}) {
    SCOPED_TRACE(unnamed);
    EXPECT_EQ(Replace(unnamed, "inner", ReplacementFile::Access::kRandomAccess), "");
    EXPECT_EQ(ReadText(unnamed), "inner");
  }
  // Gives the name to the file the inner writer filled, though nothing was written through `outer`
  // itself.
  ASSERT_TRUE(outer.Commit());
  EXPECT_EQ(ReadText(dir / "out.bmp"), "inner");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.bmp"});
}

TEST(OpenWorkFile, NeverFollowsALinkNorOpensAnythingButAPlainFile) {
  ScratchDir dir;
  WriteText(dir / "victim", "precious");
  fs::create_symlink("victim", dir / "linked.err");
  fs::create_symlink("absent", dir / "dangling.err");
  // A second name for the same file is no link to follow, but truncating it would empty `victim`;
  // the link count of 2 gives it away.
  fs::create_hard_link(dir / "victim", dir / "hard.err");
  fs::create_directory(dir / "dir.err");
  // Nobody reads this FIFO, so a blocking open would hang the test. The message names the kind of
  // file, not the missing reader.
  ASSERT_EQ(::mkfifo((dir / "fifo.err").c_str(), 0600), 0);
  WriteText(dir / "old.err", "old log that is long");
  struct Case {
    const char* name;
    const char* cause;  // nullptr: opens
  };
  const Case cases[] = {
      {"linked.err", "symbolischer Verweis"},
      {"dangling.err", "symbolischer Verweis"},
      {"hard.err", "mehrere Namen"},
      {"dir.err", "Verzeichnis"},
      {"fifo.err", "keine gewoehnliche Datei"},
      {"new.err", nullptr},
      {"old.err", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    std::FILE* f = OpenWorkFile(dir / c.name, "w", message);
    if (c.cause) {
      EXPECT_EQ(f, nullptr);
      EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    } else {
      ASSERT_NE(f, nullptr) << message;
      std::fputs("log", f);
      std::fclose(f);
      // For old.err this also shows that the longer old log was cut off.
      EXPECT_EQ(ReadText(dir / c.name), "log");
    }
  }
  // Reachable as linked.err and as hard.err, and unchanged by both attempts.
  EXPECT_EQ(ReadText(dir / "victim"), "precious");
  EXPECT_FALSE(fs::exists(dir / "absent"));
}

TEST(CopyIntoPlace, CopiesAWholeFileOrKeepsTheTarget) {
  ScratchDir dir;
  // More than one buffer of 65536 bytes: three full reads make 196608, and a fourth brings the
  // other 3392.
  WriteText(dir / "from", std::string(200000, 'v'));
  WriteText(dir / "to", "old");
  ::chmod((dir / "to").c_str(), 0600);
  std::string message;
  EXPECT_TRUE(CopyIntoPlace(dir / "from", dir / "to", message)) << message;
  EXPECT_EQ(ReadText(dir / "to"), std::string(200000, 'v'));
  // The mode is that of the old target, not of the source.
  EXPECT_EQ(ModeOf(dir / "to") & 0777, 0600u);
  // The source is opened first, so a missing one fails before the target is touched.
  EXPECT_FALSE(CopyIntoPlace(dir / "absent", dir / "to", message));
  EXPECT_EQ(ReadText(dir / "to"), std::string(200000, 'v'));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"from", "to"}));
}

}  // namespace
}  // namespace pixtra::platform
