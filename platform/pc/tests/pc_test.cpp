/*
 * Checks the emulated PC part by part: DOS file, search and program services, wildcards, video
 * card, font, mouse, keyboard, text console, and the conversion and scripting of its screen. The
 * DOS tests map drive letters onto a scratch directory on the host and compare what DOS names lead
 * to with the real files there. The device tests work a device through its services, ports or
 * video memory and read the result back. Scripted input moves on while the test polls the mouse or
 * the keyboard, so the presenter tests loop over such polls.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "pc/dos.h"
#include "pc/font.h"
#include "pc/headless_presenter.h"
#include "pc/pc.h"
#include "pc/screen_image.h"
#include "testsupport/file_bytes.h"

namespace fs = std::filesystem;
using namespace pixtra::pc;

namespace {

PcConfig Config(CardKind card, bool mouse = true) {
  PcConfig c;
  c.card = card;
  c.mouse = mouse;
  return c;
}

// Gives a test an empty directory of its own. Process id and test name in the path keep parallel
// runs apart, and clearing it in SetUp as well removes what a crashed run with the same name left
// behind.
class ScratchDir : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("pixtra-pc-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  fs::path dir_;
};

// ---- DOS -------------------------------------------------------------

using DosTest = ScratchDir;

TEST_F(DosTest, ResolvesPathsWithoutRegardToCase) {
  Touch(dir_ / "Drawings" / "Plan.Dat");
  Dos dos;
  ASSERT_TRUE(dos.MapDrive('D', dir_));
  struct Row {
    const char* dos;
    uint16_t error;
    fs::path host;
  };
  // The last part of a path may be missing, and then keeps the case it was typed in; a folder on
  // the way may not, and a file in a folder's place counts as a missing path. Parts that exist
  // take the spelling found on the disk.
  const Row rows[] = {
      {"D:\\DRAWINGS\\PLAN.DAT", 0, dir_ / "Drawings" / "Plan.Dat"},
      {"d:\\drawings\\plan.dat", 0, dir_ / "Drawings" / "Plan.Dat"},
      {"D:/Drawings/../DRAWINGS/./plan.dat", 0, dir_ / "Drawings" / "Plan.Dat"},
      {"D:\\..\\..\\DRAWINGS\\PLAN.DAT", 0, dir_ / "Drawings" / "Plan.Dat"},  // stays at the root
      {"D:\\DRAWINGS\\NEW.DAT", 0, dir_ / "Drawings" / "NEW.DAT"},            // may be created
      {"D:\\DRAWINGS\\TRACE.BMP ", 0, dir_ / "Drawings" / "TRACE.BMP"},       // trailing blank
      {"D:\\NOWHERE\\PLAN.DAT", dos_error::kPathNotFound, {}},
      {"D:\\DRAWINGS\\PLAN.DAT\\X", dos_error::kPathNotFound, {}},
      {"Q:\\PLAN.DAT", dos_error::kInvalidDrive, {}},
  };
  for (const Row& row : rows) {
    const Dos::Resolved r = dos.Resolve(row.dos);
    EXPECT_EQ(r.error, row.error) << row.dos;
    if (row.error == 0) {
      EXPECT_EQ(r.host, row.host) << row.dos;
    }
  }
}

TEST_F(DosTest, CurrentDirectoryAndRelativeNames) {
  Touch(dir_ / "sub" / "a.txt");
  Dos dos;
  ASSERT_TRUE(dos.MapDrive('C', dir_));
  EXPECT_EQ(dos.ChangeDirectory("C:\\SUB"), 0);
  EXPECT_EQ(dos.CurrentDirectory('C'), "SUB");
  EXPECT_EQ(dos.Resolve("A.TXT").host, dir_ / "sub" / "a.txt");
  EXPECT_EQ(dos.ChangeDirectory("C:\\NONE"), dos_error::kPathNotFound);
  EXPECT_EQ(dos.SetCurrentDrive('X'), dos_error::kInvalidDrive);
}

TEST_F(DosTest, FullPathFillsInDriveAndCurrentDirectory) {
  fs::create_directories(dir_ / "sub");
  Dos dos;
  ASSERT_TRUE(dos.MapDrive('C', dir_));
  ASSERT_TRUE(dos.MapDrive('D', dir_));
  ASSERT_EQ(dos.ChangeDirectory("C:\\SUB"), 0);
  struct Row {
    std::string dos;
    uint16_t error;
    std::string full;
  };
  // The folders named need not exist, the typed case stays, and a success ends in a backslash. C
  // starts from \SUB, D from its root, although both share one host folder. The last row states
  // its length, 4, because a plain literal would end at the zero byte.
  const Row rows[] = {
      {"", 0, "C:\\SUB\\"},
      {"ALT", 0, "C:\\SUB\\ALT\\"},  // need not exist
      {"c:..", 0, "C:\\"},
      {"D:", 0, "D:\\"},
      {"\\A\\.\\B\\..\\C", 0, "C:\\A\\C\\"},
      {"C:\\..\\..\\A", 0, "C:\\A\\"},  // stays at the root
      {"C:/A/B/", 0, "C:\\A\\B\\"},
      {"\\A  \\B ", 0, "C:\\A\\B\\"},  // trailing blanks dropped
      {"\\Mixed\\case", 0, "C:\\Mixed\\case\\"},
      {"Q:\\A", dos_error::kInvalidDrive, ""},
      {std::string("\\A\0B", 4), dos_error::kPathNotFound, ""},
  };
  for (const Row& row : rows) {
    // A leftover value shows whether a failing call really empties the result.
    std::string full = "old";
    EXPECT_EQ(dos.FullPath(row.dos, full), row.error) << row.dos;
    EXPECT_EQ(full, row.full) << row.dos;
  }
}

TEST_F(DosTest, DirectorySearchWithAttributesAndWildcards) {
  Touch(dir_ / "one.dat");
  Touch(dir_ / "Two.DAT");
  Touch(dir_ / "three.pcx");
  Touch(dir_ / "a-very-long-name.dat");  // no 8.3 name: invisible
  fs::create_directories(dir_ / "sub");
  Dos dos;
  ASSERT_TRUE(dos.MapDrive('C', dir_));
  // Collects names until a call returns an error. An empty list could thus mean no match or a bad
  // path, which is why the two error codes are checked on their own below.
  auto names = [&](const std::string& pattern, uint8_t attributes) {
    std::vector<std::string> out;
    DirectorySearch search;
    FindEntry e;
    for (uint16_t err = dos.FindFirst(pattern, attributes, search, e); err == 0;
         err = dos.FindNext(search, e))
      out.push_back(e.name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names("C:\\*.DAT", 0), (V{"ONE.DAT", "TWO.DAT"}));
  EXPECT_EQ(names("C:\\T*.*", 0), (V{"THREE.PCX", "TWO.DAT"}));
  EXPECT_EQ(names("C:\\???.*", 0), (V{"ONE.DAT", "TWO.DAT"}));
  EXPECT_EQ(names("C:\\*.*", dos_attribute::kDirectory),
            (V{"ONE.DAT", "SUB", "THREE.PCX", "TWO.DAT"}));
  EXPECT_EQ(names("C:\\*.*", 0), (V{"ONE.DAT", "THREE.PCX", "TWO.DAT"}));
  // An empty directory still holds "." and "..", so the search succeeds.
  EXPECT_EQ(names("C:\\SUB\\*.*", dos_attribute::kAny), (V{".", ".."}));
  DirectorySearch search;
  FindEntry e;
  EXPECT_EQ(dos.FindFirst("C:\\*.TIF", 0, search, e), dos_error::kNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("C:\\NONE\\*.*", 0, search, e), dos_error::kPathNotFound);
}

TEST_F(DosTest, FileServicesReportDosErrors) {
  Dos dos;
  ASSERT_TRUE(dos.MapDrive('C', dir_));
  int h = -1;
  EXPECT_EQ(dos.Open("C:\\MISSING.DAT", Dos::Access::Read, h), dos_error::kFileNotFound);
  EXPECT_EQ(dos.Open("C:\\NODIR\\X.DAT", Dos::Access::Read, h), dos_error::kPathNotFound);
  ASSERT_EQ(dos.Create("C:\\DATA.BIN", h), 0);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  size_t n = 0;
  EXPECT_EQ(dos.Write(h, bytes, n), 0);
  EXPECT_EQ(n, 5u);
  int64_t pos = 0;
  // From offset 1 of the five bytes written, four are left. The read asks for eight and gets those
  // four without an error, starting with the 2.
  EXPECT_EQ(dos.Seek(h, 1, 0, pos), 0);
  uint8_t back[8] = {};
  EXPECT_EQ(dos.Read(h, back, n), 0);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(dos.Close(h), dos_error::kInvalidHandle);
  EXPECT_EQ(dos.Read(h, back, n), dos_error::kInvalidHandle);
  EXPECT_EQ(dos.Rename("C:\\data.bin", "C:\\OTHER.BIN"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "OTHER.BIN"));
  EXPECT_EQ(dos.Delete("C:\\OTHER.BIN"), 0);
  EXPECT_EQ(dos.Delete("C:\\OTHER.BIN"), dos_error::kFileNotFound);
  uint64_t free = 0;
  EXPECT_EQ(dos.FreeSpace('C', free), 0);
  EXPECT_GT(free, 0u);
  EXPECT_EQ(dos.FreeSpace('Q', free), dos_error::kInvalidDrive);
}

TEST_F(DosTest, LockKeepsASecondHolderOut) {
  Dos a, b;
  ASSERT_TRUE(a.MapDrive('C', dir_));
  ASSERT_TRUE(b.MapDrive('C', dir_));
  int ha = -1, hb = -1;
  ASSERT_EQ(a.Create("C:\\LOCK", ha), 0);
  ASSERT_EQ(b.Open("C:\\LOCK", Dos::Access::ReadWrite, hb), 0);
  EXPECT_EQ(a.Lock(ha), 0);
  EXPECT_EQ(b.Lock(hb), dos_error::kLockViolation);
  a.Close(ha);  // closing releases it
  EXPECT_EQ(b.Lock(hb), 0);
}

TEST_F(DosTest, ExecRunsOurProgramsAndReturnsTheirExitCodes) {
  // Stand-ins for the companions: a script that echoes its words and exits
  // with the code its first word names.
  for (const char* name : {"filter", "skelett", "trace", "convert"}) {
    const fs::path p = dir_ / "bin" / name;
    Touch(p, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\nexit $1\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  Touch(dir_ / "work" / "Plan.dat");
  Dos dos;
  ASSERT_TRUE(dos.MapDrive('C', dir_ / "work"));
  dos.SetProgramDirectory(dir_ / "bin");
  std::string console;
  dos.SetConsoleSink([&](std::string_view t) { console += t; });
  struct Row {
    const char* program;
    const char* tail;
    uint16_t error;
    int exitCode;
  };
  // Folder and extension of the program name do not matter: skelett.exe under C:\PXT and a bare
  // CONVERT both find their script in bin. COMMAND.COM has no counterpart there. 255 is the
  // largest exit code a Unix process can hand back.
  const Row rows[] = {
      {"FILTER.EXE", "0 PLAN.DAT", 0, 0},
      {"C:\\PXT\\skelett.exe", "3", 0, 3},
      {"TRACE.EXE", "7", 0, 7},
      {"CONVERT", "255", 0, 255},
      {"COMMAND.COM", "/C DIR", dos_error::kFileNotFound, 0},
  };
  for (const Row& row : rows) {
    int code = -1;
    EXPECT_EQ(dos.Exec(row.program, row.tail, code), row.error) << row.program;
    if (row.error == 0) {
      EXPECT_EQ(code, row.exitCode) << row.program;
    }
  }
  // The DOS name of a file reaches the program as the host's name; no shell
  // sees the words.
  EXPECT_NE(console.find("[Plan.dat]"), std::string::npos) << console;
  // With its drive given, the name becomes a full host path; typed bare, as in the first row, it
  // arrived as Plan.dat alone. Words that name no file pass unchanged, with $( ) and ; neither
  // expanded nor split.
  EXPECT_EQ(dos.ExecArguments("C:\\PLAN.DAT $(x) a;b"),
            (std::vector<std::string>{(dir_ / "work" / "Plan.dat").string(), "$(x)", "a;b"}));
  // A drive on a folder whose name has blanks and shell characters: the
  // file's host path is still one word for the program.
  const fs::path odd = dir_ / "my scans; $(rm x) 'a'";
  Touch(odd / "Plan.dat");
  ASSERT_TRUE(dos.MapDrive('E', odd));
  EXPECT_EQ(dos.ExecArguments("0 E:\\PLAN.DAT"),
            (std::vector<std::string>{"0", (odd / "Plan.dat").string()}));
  console.clear();
  int code = -1;
  EXPECT_EQ(dos.Exec("FILTER.EXE", "0 E:\\PLAN.DAT", code), 0);
  EXPECT_NE(console.find("[" + (odd / "Plan.dat").string() + "]"), std::string::npos) << console;
}

TEST_F(DosTest, ExecHandsTheTypedLineToAProgramThatAsks) {
  const fs::path program = dir_ / "bin" / "filter";
  Touch(program, "#!/bin/sh\nprintf 'Welcher? '\nif read a; then echo \"[$a]\"; else echo Ende; fi\n");
  fs::permissions(program, fs::perms::owner_all);
  Dos dos;
  ASSERT_TRUE(dos.MapDrive('C', dir_));
  dos.SetProgramDirectory(dir_ / "bin");
  struct Row {
    std::vector<int> keys;  // -1: no console to type on
    const char* screen;     // the program's question, the echo, its answer
    int exitCode;
  };
  // Traced for the second row: 9 is echoed, 8 rubs it out with backspace, blank, backspace, 5 is
  // echoed, and 13 ends the line, so the program reads just 5. Key 27 rubs out the whole line,
  // here two characters. A 0 means no key is ready yet and adds nothing. 128 + 2 is the shell's
  // way of reporting an end by signal 2, the interrupt.
  const Row rows[] = {
      {{'2', 13}, "Welcher? 2\r\n[2]\r\n", 0},
      {{'9', 8, '5', 13}, "Welcher? 9\b \b5\r\n[5]\r\n", 0},
      {{'1', '2', 27, '3', 13}, "Welcher? 12\b\b  \b\b3\r\n[3]\r\n", 0},
      {{0, 0, 'a', 0, 'b', 13}, "Welcher? ab\r\n[ab]\r\n", 0},
      {{26}, "Welcher? \r\nEnde\r\n", 0},  // Ctrl-Z: end of input
      {{-1}, "Welcher? Ende\r\n", 0},
      {{3}, "Welcher? ^C\r\n", 128 + 2},  // Ctrl-C breaks it off
  };
  for (const Row& row : rows) {
    std::string screen;
    dos.SetConsoleSink([&](std::string_view t) { screen += t; });
    size_t next = 0;
    // Keys are held back until the question has arrived; otherwise the echo could land before it
    // and the expected screen would depend on timing. An empty optional means there is no console,
    // which the program sees as end of input.
    dos.SetConsoleInput([&]() -> std::optional<uint8_t> {
      // The user answers once the question is on the screen.
      if (screen.find("Welcher? ") == std::string::npos || next >= row.keys.size()) return 0;
      const int key = row.keys[next++];
      if (key < 0) return std::nullopt;
      return static_cast<uint8_t>(key);
    });
    int code = -1;
    EXPECT_EQ(dos.Exec("FILTER.EXE", "", code, Dos::ExecInput::Keyboard), 0);
    EXPECT_EQ(code, row.exitCode) << row.screen;
    EXPECT_EQ(screen, row.screen);
    // Without keyboard input the program reads end of input at once.
    screen.clear();
    next = 0;
    EXPECT_EQ(dos.Exec("FILTER.EXE", "", code), 0);
    EXPECT_EQ(screen, "Welcher? Ende\r\n");
    EXPECT_EQ(next, 0u);
  }
  // A character the program writes in two pieces reaches the screen whole;
  // a line end it writes as CR LF stays one.
  Touch(dir_ / "bin" / "trace", "#!/bin/sh\nprintf 'Gr\\303'; sleep 0.1; printf '\\266\\303\\237e\\r\\n'\n");
  fs::permissions(dir_ / "bin" / "trace", fs::perms::owner_all);
  std::string screen;
  // A new sink is needed here: the one from the loop writes into a string that no longer exists.
  dos.SetConsoleSink([&](std::string_view t) { screen += t; });
  int code = -1;
  // The script writes the two UTF-8 bytes of ö, octal 303 and 266, a tenth of a second apart.
  // Converting each piece on its own would lose the letter, so an unfinished character has to wait
  // for its rest.
  EXPECT_EQ(dos.Exec("TRACE.EXE", "", code), 0);
  EXPECT_EQ(screen, ToCodePage437("Größe\r\n"));
}

TEST(DosWildcard, MatchesEightDotThreeFields) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Row rows[] = {
      {"*.*", "ABC.DAT", true},   {"*.*", "ABC", true},
      {"*.DAT", "abc.dat", true}, {"*.DAT", "ABC.PCX", false},
      {"A?C.*", "ABC.X", true},   {"A??.*", "AB.X", true},
      {"A?.*", "ABC.X", false},   {"*", "ABC", true},
      {"*", "ABC.DAT", false},    {"PXT$$$$?.PXT", "PXT$$$$1.PXT", true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(MatchDosWildcard(r.pattern, r.name), r.match) << r.pattern << " " << r.name;
  // The DOS name is the host name in capitals, or empty if it does not fit 8.3: 11 characters
  // before the dot, two dots, or nothing before the dot.
  EXPECT_EQ(DosNameOf("plan.dat"), "PLAN.DAT");
  EXPECT_EQ(DosNameOf("toolongname.dat"), "");
  EXPECT_EQ(DosNameOf("a.b.c"), "");
  EXPECT_EQ(DosNameOf(".hidden"), "");
}

// ---- video, font, mouse --------------------------------------------------

TEST(VideoCard, AnswersTheDetectionServicesOfEachCard) {
  struct Row {
    CardKind card;
    uint8_t combination;
    uint8_t bl, bh;
    uint8_t bootMode;
  };
  const Row rows[] = {
      {CardKind::Vga, 0x1A, 3, 0, 3},  {CardKind::EgaColour, 0, 3, 0, 3},
      {CardKind::EgaMono, 0, 3, 1, 7}, {CardKind::Hercules, 0, 0x10, 0, 7},
      {CardKind::None, 0, 0x10, 0, 0},
  };
  for (const Row& r : rows) {
    Pc pc(Config(r.card));
    EXPECT_EQ(pc.video.DisplayCombination(), r.combination);
    EXPECT_EQ(pc.video.EgaInformation().bl, r.bl);
    // BL comes back as 0x10 where the service is not answered; BH then says nothing, so the 0 in
    // those rows is not compared.
    if (r.bl <= 3) {
      EXPECT_EQ(pc.video.EgaInformation().bh, r.bh);
    }
    EXPECT_EQ(pc.video.CurrentMode(), r.bootMode);
  }
}

TEST(VideoCard, HerculesGraphicsComesOnThroughItsPorts) {
  Pc pc(Config(CardKind::Hercules));
  EXPECT_EQ(pc.video.Frame().kind, DisplayFrame::Kind::Text);
  // A Hercules card refuses graphics until the switch at 3BFh permits them, so that port is
  // written before the mode port 3B8h.
  pc.Out(0x3BF, 3);
  pc.Out(0x3B8, 0x0A);
  const DisplayFrame f = pc.video.Frame();
  EXPECT_EQ(f.kind, DisplayFrame::Kind::HerculesGraphics);
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.segment, 0xB000);
  pc.Out(0x3B8, 0x8A);  // page 1
  EXPECT_EQ(pc.video.Frame().segment, 0xB800);
  pc.video.SetMode(7);  // the BIOS puts text back
  EXPECT_EQ(pc.video.Frame().kind, DisplayFrame::Kind::Text);
}

TEST(RomFont, CoversTheCharactersOfTheScreens) {
  Pc pc;
  // The upper half is where vector 1Fh points.
  const FarPointer upper = pc.memory.Vector(0x1F);
  ASSERT_NE(upper.segment, 0);
  for (const char* s : {"A", "z", "0", "ä", "ö", "ü", "Ä", "Ö", "Ü", "ß",
                        "µ", "«", "░", "█", "┌", "─", "┐", "│", "└", "┘"}) {
    const std::string cp = ToCodePage437(s);
    ASSERT_EQ(cp.size(), 1u) << s;
    const auto c = static_cast<uint8_t>(cp[0]);
    int ink = 0;
    for (int r = 0; r < 8; ++r) {
      // A character takes 8 bytes, one per pixel row. Codes below 128 lie in the ROM table, the
      // rest at vector 1Fh counted from 128: A, code 65, starts 520 bytes in; │, code 179, starts
      // (179 − 128) × 8 = 408 bytes in.
      const uint8_t rom =
          c < 128
              ? pc.memory.Byte(kRomFont.segment, static_cast<uint16_t>(kRomFont.offset + c * 8 + r))
              : pc.memory.Byte(upper.segment,
                               static_cast<uint16_t>(upper.offset + (c - 128) * 8 + r));
      EXPECT_EQ(rom, RomFont()[c][r]);
      ink += __builtin_popcount(rom);
    }
    EXPECT_GT(ink, 0) << s;
    EXPECT_EQ(FromCodePage437(cp), s);
  }
  // The box lines meet across cells.
  EXPECT_EQ(RomFont()[0xC4][3], 0xFF);
  EXPECT_EQ(RomFont()[0xB3][0] & RomFont()[0xB3][7], 0x10);
}

TEST(MouseDriver, DrawsTheCursorAndPutsTheScreenBack) {
  for (CardKind card : {CardKind::Vga, CardKind::Hercules}) {
    Pc pc(Config(card));
    if (card == CardKind::Vga) {
      pc.video.SetMode(0x11);
    } else {
      pc.Out(0x3BF, 3);
      pc.Out(0x3B8, 0x0A);
      // The driver tells text from graphics by this byte, not by the ports, so it has to be set by
      // hand.
      pc.memory.SetByte(kBiosDataSegment, kBiosVideoMode, 6);
    }
    const DisplayFrame f = pc.video.Frame();
    // A pattern, so a wrong restore shows.
    auto bytes = pc.memory.Span(f.segment, 0, 0x8000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37);
    const std::vector<uint8_t> before(bytes.begin(), bytes.end());
    ASSERT_TRUE(pc.mouse.Reset().present);
    pc.mouse.SetCursor(DefaultArrow());
    pc.mouse.SetPosition(101, 53);
    pc.mouse.Show();
    ASSERT_NE(std::vector<uint8_t>(bytes.begin(), bytes.end()), before) << "no cursor drawn";
    // AND then XOR: the tip pixel is black, the pixel below it white.
    const ScreenImage shown = CaptureScreen(pc.memory, f);
    EXPECT_EQ(shown.At(101, 53), 0);
    EXPECT_EQ(shown.At(102, 55), 255);
    // Each move has to put back the old spot before it draws at the new one. The stops include the
    // lower right corner, where the arrow is cut off, and a point outside the screen; a byte lost
    // at any of them shows in the comparison after Hide.
    for (auto [x, y] : {std::pair{3, 5}, {f.width - 2, f.height - 1}, {-5, -5}, {200, 100}})
      pc.mouse.HostMove(x, y);
    pc.mouse.Hide();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), before);
  }
}

TEST(MouseDriver, TakesHerculesForGraphicsByTheModeByte) {
  Pc pc(Config(CardKind::Hercules));
  pc.Out(0x3BF, 3);
  pc.Out(0x3B8, 0x0A);
  auto page = pc.memory.Span(0xB000, 0, 0x8000);
  pc.mouse.Reset();
  pc.mouse.Show();
  // An untouched text page holds blanks with attribute 7, or zeros; any other byte would come from
  // a drawn cursor.
  EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) {
    return b == 0 || b == ' ' || b == 7;
  })) << "drawn although the mode byte still says text";
  pc.mouse.Hide();
  pc.memory.SetByte(kBiosDataSegment, kBiosVideoMode, 6);
  std::fill(page.begin(), page.end(), 0);
  pc.mouse.Reset();
  // An x of 700 would not fit a 640-pixel screen, so keeping it shows that Reset picked the wider
  // range.
  pc.mouse.SetPosition(700, 300);  // the 720-pixel screen
  EXPECT_EQ(pc.mouse.State().x, 700);
  pc.mouse.Show();
  EXPECT_FALSE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0; }));
}

TEST(MouseDriver, StaysHiddenUntilEveryHideIsShownAgain) {
  Pc pc;
  pc.video.SetMode(0x11);
  pc.mouse.Reset();
  EXPECT_FALSE(pc.mouse.CursorVisible());
  pc.mouse.Show();
  EXPECT_TRUE(pc.mouse.CursorVisible());
  // Read as a count that shows the cursor at 0: two hides take it to −2, one show to −1, still
  // hidden, and the next show back to 0.
  pc.mouse.Hide();
  pc.mouse.Hide();
  pc.mouse.Show();
  EXPECT_FALSE(pc.mouse.CursorVisible());
  pc.mouse.Show();
  EXPECT_TRUE(pc.mouse.CursorVisible());
  Pc none(Config(CardKind::Vga, false));
  EXPECT_FALSE(none.mouse.Reset().present);
}

TEST(Keyboard, BuffersSixteenStrokes) {
  Keyboard k;
  for (int i = 0; i < 20; ++i) k.HostKey(CharacterKey(static_cast<char>('a' + i)));
  EXPECT_EQ(k.Pending(), Keyboard::kBufferSize);
  EXPECT_EQ(k.ReadKey().ascii, 'a');
}

TEST(TextConsole, ProgramsWriteIntoTheTextScreen) {
  Pc pc;
  pc.SetEchoToHost(false);
  // A text cell is two bytes, character then attribute, and a row has 80 of them, so row 1 starts
  // at offset 160. The first eight columns are enough for these texts.
  auto row = [&](int r) {
    std::string text;
    for (int c = 0; c < 8; ++c)
      text += static_cast<char>(pc.memory.Byte(0xB800, static_cast<uint16_t>((r * 80 + c) * 2)));
    return text;
  };
  pc.dos.WriteConsole("Hallo\r\nWelt\r\n");
  EXPECT_EQ(row(0), "Hallo   ");
  EXPECT_EQ(row(1), "Welt    ");
  for (int i = 0; i < 30; ++i) pc.dos.WriteConsole("Zeile " + std::to_string(i) + "\r\n");
  EXPECT_EQ(row(23), "Zeile 29");  // scrolled up, the cursor on the last row
  EXPECT_EQ(row(24), "        ");
  size_t put = 0;
  const uint8_t bell[] = {7};
  EXPECT_EQ(pc.dos.Write(1, bell, put), 0);  // handle 1 is the console
  EXPECT_EQ(pc.speaker.Tones().size(), 1u);
}

// ---- presenters ----------------------------------------------------------

TEST(ScreenImage, ConvertsHerculesInterleaveAndScales) {
  Pc pc(Config(CardKind::Hercules));
  pc.Out(0x3BF, 3);
  pc.Out(0x3B8, 0x0A);
  // Row 5 lies in bank 1 at (5 div 4) × 90: its first pixel white.
  pc.memory.SetByte(0xB000, 0x2000 + 90, 0x80);
  const DisplayFrame f = pc.video.Frame();
  const ScreenImage img = CaptureScreen(pc.memory, f);
  EXPECT_EQ(img.width, 720);
  EXPECT_EQ(img.height, 348);
  EXPECT_EQ(img.At(0, 5), 255);
  EXPECT_EQ(img.At(1, 5), 0);
  EXPECT_EQ(img.At(0, 4), 0);
  const ScaleFactors s = ScaleFor(f, 2);
  EXPECT_EQ(s.x, 2);
  EXPECT_EQ(s.y, 3);  // 720 × 348 pixels are taller than wide
  std::vector<uint32_t> out(static_cast<size_t>(720 * 2) * 348 * 3);
  ConvertScaled(pc.memory, f, s, out.data(), 1440);
  // Pixel (0, 5) becomes a block 2 wide and 3 high: columns 0 and 1 of rows 5 × 3 = 15 to 17.
  // Column 2 belongs to the next pixel and is black.
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      EXPECT_EQ(out[static_cast<size_t>((15 + dy) * 1440 + dx)], 0xFFFFFFFFu);
  EXPECT_EQ(out[static_cast<size_t>(15 * 1440 + 2)], 0xFF000000u);
  EXPECT_EQ(ScaleFor({DisplayFrame::Kind::Graphics, 640, 480, 0xA000, 80}, 2).y, 2);
}

using PresenterTest = ScratchDir;

TEST_F(PresenterTest, PlaysAScriptAndSavesPng) {
  Pc pc;
  pc.video.SetMode(0x11);
  HeadlessPresenter h(pc);
  std::string message;
  ASSERT_TRUE(
      h.AddScript("# comment\nmove 10 20\nclick left\nkey J\nwait 100\nshot a.png\n", message))
      << message;
  EXPECT_FALSE(h.AddScript("jump 1 2\n", message));
  EXPECT_NE(message.find("Zeile 1"), std::string::npos);
  h.SetShotDirectory(dir_);
  bool exhausted = false;
  h.SetOnExhausted([&] { exhausted = true; });
  // Polling the mouse is what moves the script on. |= always evaluates its right side; with || the
  // polling would stop at the first press and the loop would never end.
  bool sawPress = false;
  while (!exhausted) sawPress |= (pc.mouse.Poll().buttons == 1);
  EXPECT_TRUE(sawPress);
  EXPECT_EQ(pc.mouse.State().x, 10);
  EXPECT_EQ(pc.mouse.State().y, 20);
  EXPECT_TRUE(pc.keyboard.KeyAvailable());
  EXPECT_GE(pc.NowMs(), 100);
  const std::vector<uint8_t> png = pixtra::testsupport::ReadBytes(dir_ / "a.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(h.FailedShots(), 0);
}

TEST_F(PresenterTest, UntilHoldsTheScriptTillTheTextScreenShowsTheText) {
  Pc pc;
  pc.SetEchoToHost(false);
  pc.video.SetMode(0x03);
  HeadlessPresenter h(pc);
  h.SetOnExhausted([] {});
  std::string message;
  ASSERT_TRUE(h.AddScript("until Größe ?\nkey J\n", message)) << message;
  EXPECT_FALSE(h.AddScript("until\n", message));
  // Asking for a key lets the script take a step, so twenty polls show that it is held at until
  // and not just slow.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(pc.keyboard.KeyAvailable());
  pc.dos.WriteConsole(ToCodePage437("Welche Größe ?"));
  // A few polls let the script get past until and on to the key; exactly one stroke must then be
  // waiting.
  for (int i = 0; i < 3; ++i) pc.keyboard.KeyAvailable();
  EXPECT_EQ(pc.keyboard.Pending(), 1u);
}

}  // namespace
