// The command line as the suite's three callers use it: exit status 0 and
// the target present on success; on bad input a message on stderr, a
// non-zero status and no target (an existing one left as it was); Ctrl-C
// stops the conversion without a partial target.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "convert_fixtures.h"
#include "testsupport/spawned_program.h"

extern char** environ;

namespace pixtra::convert {
namespace {

using namespace testing;

struct Outcome {
  int status = -1;
  std::string err;
};

// `environment`: assignments put before the command.
Outcome Convert(const std::vector<std::string>& args, const TempDir& dir,
                const std::string& environment = "") {
  std::string cmd = environment + " " + Quote(Program("convert"));
  for (const std::string& a : args) cmd += " " + (a.empty() ? "''" : Quote(a));
  Outcome o;
  o.status = RunCommand(cmd + " 2>" + Quote(dir / "stderr.txt"));
  o.err = ReadText(dir / "stderr.txt");
  return o;
}

// Files of the directory other than the ones named: left-over temporaries.
std::vector<std::string> Strays(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> strays;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) strays.push_back(name);
  }
  return strays;
}

std::vector<uint8_t> SampleVaf(const TempDir& dir) {
  EXPECT_TRUE(WriteDrawing('V', SampleDrawing(), {}, dir / "sample.vaf").ok());
  return ReadBytes(dir / "sample.vaf");
}

TEST(ConvertCommand, EveryTargetFromVaf) {
  TempDir dir;
  SampleVaf(dir);
  for (char target : std::string("VGWPDERBSF")) {
    std::string name = std::string("out.") + target;
    Outcome o = Convert(
        {std::string("V") + target, (dir / "sample.vaf").string(), (dir / name).string()}, dir);
    EXPECT_EQ(o.status, 0) << target << ": " << o.err;
    EXPECT_GT(std::filesystem::file_size(dir / name), 0u) << target;
  }
  EXPECT_EQ(Strays(dir, {"sample.vaf", "stderr.txt", "out.V", "out.G", "out.W", "out.P", "out.D",
                         "out.E", "out.R", "out.B", "out.S", "out.F"}),
            std::vector<std::string>{});
}

TEST(ConvertCommand, AnySourceToAnyTargetAndToBmp) {
  TempDir dir;
  SampleVaf(dir);
  for (char source : std::string("GWPDE")) {
    std::string src = (dir / (std::string("src.") + source)).string();
    ASSERT_EQ(Convert({std::string("V") + source, (dir / "sample.vaf").string(), src}, dir).status,
              0);
    for (char target : std::string("VGWPDEB")) {
      auto dst = dir / (std::string("dst.") + source + target);
      Outcome o = Convert({std::string(1, source) + target, src, dst.string()}, dir);
      EXPECT_EQ(o.status, 0) << source << target << ": " << o.err;
      EXPECT_TRUE(std::filesystem::exists(dst)) << source << target;
    }
  }
}

TEST(ConvertCommand, SettingsOptionAsTheCallersWriteIt) {
  TempDir dir;
  SampleVaf(dir);
  std::ofstream(dir / "convert.inf") << "pen = 3\npagewriter = schnell\n";
  // pxtbatch puts two blanks before the option; the shell makes one argument of it.
  Outcome o = Convert({"VP", (dir / "sample.vaf").string(), (dir / "a.plt").string(),
                       "-s:" + (dir / "convert.inf").string()},
                      dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(ReadText(dir / "a.plt").find("SP3;"), std::string::npos);
  // A line that cannot be used is named on stderr; the rest still applies.
  EXPECT_NE(o.err.find("convert.inf Zeile 2 ignoriert: pagewriter = schnell"), std::string::npos)
      << o.err;
  // A settings file that is not there means the defaults.
  o = Convert({"VP", (dir / "sample.vaf").string(), (dir / "b.plt").string(),
               "-s:" + (dir / "missing.inf").string()},
              dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(ReadText(dir / "b.plt").find("SP1;"), std::string::npos);
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // SRC and DST stand for files of the test directory
  std::vector<uint8_t> source;    // written to SRC
  const char* message;            // part of the message on stderr
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Truncated() {
  TempDir d;
  std::vector<uint8_t> v = SampleVaf(d);
  v.resize(v.size() - 5);  // cut into the last record
  return v;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, FailsWithAMessageAndLeavesTheTargetAlone) {
  const BadCase& c = GetParam();
  TempDir dir;
  WriteBytes(dir / "src", c.source);
  WriteBytes(dir / "dst", Text("GOOD"));  // a target from an earlier run
  std::vector<std::string> args;
  for (std::string a : c.args) {
    if (a == "SRC") a = (dir / "src").string();
    if (a == "DST") a = (dir / "dst").string();
    if (a == "NODIR") a = (dir / "missing" / "out.dxf").string();
    args.push_back(a);
  }
  Outcome o = Convert(args, dir);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  EXPECT_EQ(ReadText(dir / "dst"), "GOOD");
  EXPECT_EQ(Strays(dir, {"src", "dst", "stderr.txt"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"UnknownCode", {"XD", "SRC", "DST"}, {}, "Quellformat"},
        BadCase{"UnknownTarget", {"VQ", "SRC", "DST"}, {}, "Zielformat"},
        BadCase{"GerberIsNoSource", {"RV", "SRC", "DST"}, {}, "Quellformat"},
        BadCase{"CodeTooLong", {"VDX", "SRC", "DST"}, {}, "Umwandlungscode"},
        BadCase{"MissingArgument", {"VD", "SRC"}, {}, "Aufruf"},
        BadCase{"MissingSource", {"VD", "NOSUCHFILE", "DST"}, {}, "nicht gefunden"},
        BadCase{"TruncatedVaf", {"VD", "SRC", "DST"}, Truncated(), "VAF"},
        BadCase{"EmptyVaf", {"VE", "SRC", "DST"}, {}, "VAF"},
        BadCase{"TargetInMissingDirectory", {"VD", "SRC", "NODIR"}, Truncated(), "Zielverzeichnis"},
        BadCase{"MalformedDxf",
                {"DV", "SRC", "DST"},
                Text("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n"),
                "DXF"},
        BadCase{"DxfNumberGarbage",
                {"DV", "SRC", "DST"},
                Text("  0\nSECTION\n  2\nENTITIES\n  0\nARC\n 10\n5.0NN\n  0\nENDSEC\n  0\nEOF\n"),
                "DXF"},
        BadCase{"DxfHugeCount",
                {"DV", "SRC", "DST"},
                Text("  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n 73\n480060959\n  0\nENDSEC\n  "
                     "0\nEOF\n"),
                "DXF"},
        BadCase{"BinaryIsNoDxf", {"DV", "SRC", "DST"}, {0, 1, 2, 3}, "DXF"},
        BadCase{"MalformedHpgl", {"PV", "SRC", "DST"}, Text("IN;PD10,20,30;"), "HPGL"},
        BadCase{"GarbageIsNoHpgl", {"PV", "SRC", "DST"}, Text("\x01\x02 hello"), "HPGL"},
        BadCase{"NoWmf", {"WV", "SRC", "DST"}, Text("not a metafile"), "Metadatei"},
        BadCase{"NoGem", {"GV", "SRC", "DST"}, Text("not a metafile"), "GEM"},
        BadCase{
            "EpsAbbreviationBomb",
            {"EV", "SRC", "DST"},
            Text("%!PS\n/a { newpath } def /b { a a a a a a a a } def /c { b b b b b b b b } def\n"
                 "/d { c c c c c c c c } def /e { d d d d d d d d } def\ne\n"),
            "EPS"},
        BadCase{"NoEps", {"EV", "SRC", "DST"}, Text("hello"), "PostScript"}),
    [](const auto& info) { return std::string(info.param.name); });

// dxflib never gets past a line of 1024 bytes or more: such a file is refused
// (status 2) before it reaches the library, a line of 1023 still converts.
TEST(ConvertCommand, OverLongDxfLinesAreRefused) {
  struct Case {
    size_t length;
    bool cr;
    bool inCode;  // the long line is a group code padded with blanks
    int status;
  };
  const Case cases[] = {
      {1023, false, false, 0}, {1023, false, true, 0},    {1022, true, false, 0},
      {1023, true, false, 2},  {1023, true, true, 2},     {1024, false, false, 2},
      {1024, false, true, 2},  {100000, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.cr ? " CR" : "") + (c.inCode ? " code" : ""));
    TempDir dir;
    const std::string nl = c.cr ? "\r\n" : "\n";
    std::string dxf;
    for (const char* l : {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "1.0", "20",
                          "2.0", "11", "3.0", "21", "4.0"}) {
      dxf += l + nl;
    }
    dxf += c.inCode ? std::string(c.length - 2, ' ') + "62" + nl + "1" + nl
                    : "999" + nl + std::string(c.length, 'x') + nl;
    dxf += "0" + nl + "ENDSEC" + nl + "0" + nl + "EOF" + nl;
    WriteBytes(dir / "long.dxf", Text(dxf));
    Outcome o = Convert({"DV", (dir / "long.dxf").string(), (dir / "out.vaf").string()}, dir);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status != 0) {
      EXPECT_NE(o.err.find("länger als 1023 Zeichen"), std::string::npos) << o.err;
      EXPECT_FALSE(std::filesystem::exists(dir / "out.vaf"));
    }
  }
}

// A VAF file with an implausible resolution (a damaged or hostile header)
// is converted at 300 dpi, with a warning, instead of at 0,0 or kilometres wide.
TEST(ConvertCommand, ImplausibleResolutionsGiveAWarningAnd300Dpi) {
  for (int32_t ppm : {2147483647, 1}) {
    SCOPED_TRACE(ppm);
    TempDir dir;
    Drawing d = SampleDrawing();
    d.ppmX = d.ppmY = ppm;
    ASSERT_TRUE(WriteDrawing('V', d, {}, dir / "odd.vaf").ok());
    d.ppmX = d.ppmY = kDefaultPixelsPerMetre;
    ASSERT_TRUE(WriteDrawing('V', d, {}, dir / "at300.vaf").ok());
    for (const char* name : {"odd", "at300"}) {
      Outcome o = Convert({"VD", (dir / (std::string(name) + ".vaf")).string(),
                           (dir / (std::string(name) + ".dxf")).string()},
                          dir);
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.err.find("unglaubwuerdige Aufloesung") != std::string::npos,
                std::string(name) == "odd")
          << o.err;
    }
    EXPECT_EQ(ReadText(dir / "odd.dxf"), ReadText(dir / "at300.dxf"));
  }
  // Other sources take their scale from their units, which may be far from
  // any scan's resolution (a placeable metafile of one unit per inch gives 39
  // units per metre): no warning, no change.
  TempDir dir;
  auto le16 = [](std::vector<uint8_t>& b, int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  std::vector<uint8_t> wmf;
  for (int v : {0xCDD7, 0x9AC6, 0, 0, 0, 100, 100, 1, 0, 0}) le16(wmf, v);
  uint16_t check = 0;
  for (size_t i = 0; i < wmf.size(); i += 2) check ^= uint16_t(wmf[i] | wmf[i + 1] << 8);
  le16(wmf, check);
  for (int v : {1, 9, 0x0300, 17, 0, 0, 7, 0, 0}) le16(wmf, v);  // 9 + 5 + 3 words
  for (int v : {7, 0, 0x0418, 90, 90, 10, 10}) le16(wmf, v);     // ELLIPSE
  for (int v : {3, 0, 0}) le16(wmf, v);                          // end
  WriteBytes(dir / "inch.wmf", wmf);
  Outcome o = Convert({"WV", (dir / "inch.wmf").string(), (dir / "out.vaf").string()}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err.find("unglaubwuerdige"), std::string::npos) << o.err;
}

TEST(ConvertCommand, TargetInAMissingDirectory) {
  TempDir dir;
  SampleVaf(dir);
  Outcome o =
      Convert({"VD", (dir / "sample.vaf").string(), (dir / "nowhere" / "a.dxf").string()}, dir);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("Zielverzeichnis"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

// With `pagewriter = cairo` and no usable libcairo (here a file of that
// name that is no library, found first), EPS, SVG and PDF targets are
// refused before the target is opened: a target that could not be opened
// gets the same message. Reading EPS and the own page writer need no cairo.
TEST(ConvertCommand, WithoutCairoItsPagesAreRefusedBeforeAnyOutput) {
  TempDir dir;
  SampleVaf(dir);
  std::filesystem::create_directory(dir / "lib");
  std::ofstream(dir / "lib" / "libcairo.so.2") << "no library\n";
  std::ofstream(dir / "cairo.inf") << "pagewriter = cairo\n";
  const std::string noCairo = "LD_LIBRARY_PATH=" + Quote(dir / "lib");
  const std::string settings = "-s:" + (dir / "cairo.inf").string();
  const std::string vaf = (dir / "sample.vaf").string();
  ASSERT_EQ(Convert({"VE", vaf, (dir / "direct.eps").string()}, dir, noCairo).status, 0);
  std::filesystem::create_directory(dir / "taken");
  for (const char* code : {"VE", "VS", "VF", "EE"}) {
    SCOPED_TRACE(code);
    const std::string source = code[0] == 'E' ? (dir / "direct.eps").string() : vaf;
    for (const char* target : {"out", "taken"}) {
      Outcome o = Convert({code, source, (dir / target).string(), settings}, dir, noCairo);
      EXPECT_EQ(o.status, 2) << o.err;
      EXPECT_NE(o.err.find("pagewriter = cairo: libcairo.so.2 nicht ladbar"), std::string::npos)
          << target << ": " << o.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "taken"));
  }
  Outcome read = Convert(
      {"EV", (dir / "direct.eps").string(), (dir / "back.vaf").string(), settings}, dir, noCairo);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(Strays(dir, {"sample.vaf", "stderr.txt", "lib", "cairo.inf", "direct.eps", "taken",
                         "back.vaf"}),
            std::vector<std::string>{});
}

// Targets that are not plain files: devices and FIFOs are written into and
// stay what they are, other kinds are refused with their cause.
TEST(ConvertCommand, TargetsThatAreNotPlainFiles) {
  TempDir dir;
  SampleVaf(dir);
  std::filesystem::create_symlink("/dev/null", dir / "null.dxf");
  std::filesystem::create_symlink("/dev/full", dir / "full.dxf");
  std::filesystem::create_directory(dir / "dir.dxf");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod((dir / "nullclone.dxf").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod((dir / "fullclone.dxf").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  }
  struct Case {
    const char* target;
    bool ok;
    const char* cause;
  };
  const Case cases[] = {
      {"null.dxf", true, ""},
      {"full.dxf", false, "kein Platz"},
      {"dir.dxf", false, "ist ein Verzeichnis"},
      {"nullclone.dxf", true, ""},
      {"fullclone.dxf", false, "kein Platz"},
  };
  for (const Case& c : cases) {
    if (!root && std::string(c.target).find("clone") != std::string::npos) continue;
    SCOPED_TRACE(c.target);
    Outcome o = Convert({"VD", (dir / "sample.vaf").string(), (dir / c.target).string()}, dir);
    EXPECT_EQ(o.status == 0, c.ok) << o.err;
    EXPECT_NE(o.err.find(c.cause), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("disk full"), std::string::npos) << o.err;
  }
  if (root) {
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "nullclone.dxf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "a device node is never replaced by a file";
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "null.dxf"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "dir.dxf"));

  // A FIFO gets the whole drawing, as a pipe would.
  ASSERT_EQ(::mkfifo((dir / "fifo.dxf").c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] { piped = ReadText(dir / "fifo.dxf"); });
  Outcome o = Convert({"VD", (dir / "sample.vaf").string(), (dir / "fifo.dxf").string()}, dir);
  int release = ::open((dir / "fifo.dxf").c_str(), O_WRONLY | O_NONBLOCK);
  if (release >= 0) ::close(release);
  reader.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(piped.find("ENTITIES"), std::string::npos);
  EXPECT_TRUE(Strays(dir, {"sample.vaf", "stderr.txt", "null.dxf", "full.dxf", "dir.dxf",
                           "nullclone.dxf", "fullclone.dxf", "fifo.dxf"})
                  .empty());
}

// Replacing a file keeps its mode: a private drawing stays private.
TEST(ConvertCommand, AReplacedTargetKeepsItsMode) {
  TempDir dir;
  SampleVaf(dir);
  WriteBytes(dir / "private.dxf", {'o', 'l', 'd'});
  ::chmod((dir / "private.dxf").c_str(), 0600);
  Outcome o = Convert({"VD", (dir / "sample.vaf").string(), (dir / "private.dxf").string()}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "private.dxf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GT(st.st_size, 3);
}

// A VAF record of a type the writer never makes is skipped by its length.
TEST(ConvertCommand, UnknownVafRecordsAreSkipped) {
  TempDir dir;
  std::vector<uint8_t> plain = SampleVaf(dir);
  std::vector<uint8_t> extended = plain;
  const uint8_t unknown[] = {99, 5, 0, 'h', 'e', 'l', 'l', 'o'};
  extended.insert(extended.begin() + 58, std::begin(unknown), std::end(unknown));
  WriteBytes(dir / "extended.vaf", extended);
  ASSERT_EQ(Convert({"VP", (dir / "sample.vaf").string(), (dir / "a.plt").string()}, dir).status,
            0);
  Outcome o = Convert({"VP", (dir / "extended.vaf").string(), (dir / "b.plt").string()}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadText(dir / "a.plt"), ReadText(dir / "b.plt"));
}

// Coordinates at both ends of the 16-bit range reach every target.
TEST(ConvertCommand, CoordinatesAtTheSixteenBitLimits) {
  TempDir dir;
  Drawing d;
  d.width = 200;
  d.height = 100;
  d.segments = {L(-32768, -32768, 32767, 32767), L(32767, -32768, -32768, 32767),
                ArcSegment{{32767, 32767}, 32767, 0, 3600 / 10.0, {0, 32767}, {0, 32767}},
                BezierSegment{{-32768, 0}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}};
  ASSERT_TRUE(WriteDrawing('V', d, {}, dir / "edge.vaf").ok());
  for (char target : std::string("VGWPDERBSF")) {
    auto out = dir / (std::string("edge.") + target);
    Outcome o =
        Convert({std::string("V") + target, (dir / "edge.vaf").string(), out.string()}, dir);
    EXPECT_EQ(o.status, 0) << target << ": " << o.err;
    if (std::string("GWPDE").find(target) != std::string::npos) {
      Outcome back =
          Convert({std::string(1, target) + "V", out.string(), (dir / "back.vaf").string()}, dir);
      EXPECT_EQ(back.status, 0) << target << " back: " << back.err;
    }
  }
}

// A VAF big enough that converting it takes a while: a grid of lines.
void WriteBigVaf(const std::filesystem::path& path, int lines) {
  Drawing d;
  d.width = d.height = 30000;
  d.segments.reserve(lines);
  for (int i = 0; i < lines; ++i) {
    double x = i % 29000, y = (i / 29000) * 7 % 29000;
    d.segments.push_back(L(x, y, x + 500, y + 300));
  }
  ASSERT_TRUE(WriteDrawing('V', d, {}, path).ok());
}

TEST(ConvertCommand, CtrlCStopsWithoutAPartialTarget) {
  TempDir dir;
  WriteBigVaf(dir / "big.vaf", 2000000);
  WriteBytes(dir / "out.dxf", Text("GOOD"));
  std::string program = Program("convert").string(), src = (dir / "big.vaf").string(),
              dst = (dir / "out.dxf").string();
  char* argv[] = {program.data(), const_cast<char*>("VD"), src.data(), dst.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Wait until the converter is writing its target.
  auto writing = [&] {
    return !Strays(dir, {"big.vaf", "out.dxf"}).empty() ||
           pixtra::testsupport::WritesUnnamedFileIn(pid, dir.path());
  };
  for (int i = 0; i < 2000 && !writing(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(writing()) << "the converter never started writing";
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadText(dir / "out.dxf"), "GOOD");
  EXPECT_EQ(Strays(dir, {"big.vaf", "out.dxf"}), std::vector<std::string>{});
}

// Under a memory limit the converter ends with a message and its failure
// status, not with an abort and a core file. (Sanitizer builds reserve
// address space of their own, so the limit cannot be set there.)
TEST(ConvertCommand, OutOfMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "no address space limit under AddressSanitizer";
#else
  TempDir dir;
  WriteBigVaf(dir / "big.vaf", 2000000);
  WriteBytes(dir / "out.dxf", Text("GOOD"));
  std::string cmd = "bash -c 'ulimit -c 0; ulimit -v 120000; exec " + Quote(Program("convert")) +
                    " VD " + Quote(dir / "big.vaf") + " " + Quote(dir / "out.dxf") + "' 2>" +
                    Quote(dir / "stderr.txt");
  int status = RunCommand(cmd);
  std::string err = ReadText(dir / "stderr.txt");
  if (status == 0) GTEST_SKIP() << "the conversion fitted into the limit";
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find("nicht genug Speicher"), std::string::npos) << err;
  EXPECT_EQ(ReadText(dir / "out.dxf"), "GOOD");
#endif
}

}  // namespace
}  // namespace pixtra::convert
