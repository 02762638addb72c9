/*
 * Runs whole files through the save and load dispatchers in a temporary directory and checks the
 * bytes on disk, the image in memory and what the front end was told. In most tests a
 * RecordingFrontEnd is built on the RasterState before the call, so messages, dialog events and
 * progress land there, while the last error text stays in the state. The failure and cancel tests
 * put an old file or old image in place first, since what survives matters as much as the return
 * value.
 */
#include "raster/raster_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "ascii_bitmap.h"
#include "raster/raster_codecs.h"
#include "recording_front_end.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::FromAscii;
using testing::ReadBytes;
using testing::RecordingFrontEnd;
using testing::TempDir;
using testing::ToAscii;
using testing::WriteBytes;
using Message = RecordingFrontEnd::Message;

// Seventeen pixels wide, one more than two bytes hold, so each row takes four bytes and ends in 15
// padding bits. The last column is black in all three rows.
const char* kArt =
    "*-*-*-*-*-*-*-*-*\n"
    "-*****---------**\n"
    "*****************\n";

// The codec is chosen by the text after the last dot of the last path component, compared as a
// whole and without regard to case: x.y.tif gives TIF, but a.tiff and dir.bmp/file give none.
TEST(RasterFileTest, ExtensionPicksTheCodec) {
  struct Case {
    const char* path;
    const char* extension;  // null: no codec
  };
  const Case cases[] = {
      {"a.bmp", "BMP"},          {"A.BMP", "BMP"},   {"x.y.tif", "TIF"}, {"scan.Pcx", "PCX"},
      {"g.img", "IMG"},          {"g.GEM", "GEM"},   {"p.pbm", "PBM"},   {"s.ras", "RAS"},
      {"a.bmpx", nullptr},       {"a.dat", nullptr}, {"noext", nullptr}, {"a.tiff", nullptr},
      {"dir.bmp/file", nullptr}, {"a.", nullptr},
  };
  for (const Case& c : cases) {
    const RasterCodec* codec = FindRasterCodec(c.path);
    if (c.extension) {
      // ASSERT rather than EXPECT, because the next check dereferences the codec.
      ASSERT_NE(codec, nullptr) << c.path;
      EXPECT_STREQ(codec->extension, c.extension) << c.path;
    } else {
      EXPECT_EQ(codec, nullptr) << c.path;
    }
  }
}

TEST(RasterFileTest, UnknownExtensionsAreRefusedWithTheirMessages) {
  TempDir dir;
  RasterState state;
  RecordingFrontEnd ui(state);
  RasterImage image = FromAscii("*\n");
  const RasterImage before = image;
  // The file exists and is readable, so the refusal of a.dat comes from its extension and not from
  // a failed open. The other two names have no file and still get the same message.
  WriteBytes(dir.File("a.dat"), std::vector<uint8_t>(64, 0));
  for (const char* name : {"a.dat", "a.BMPX", "nodot"}) {
    EXPECT_FALSE(LoadRasterFile(state, image, dir.File(name))) << name;
    EXPECT_EQ(state.lastRasterMessage, "Kein ladbares Rasterformat");
  }
  EXPECT_FALSE(SaveRasterFile(state, image, dir.File("out.xyz")));
  EXPECT_EQ(image, before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.xyz")));
  // Messages are pairs of text and caption. Three failed loads come before the one failed save, so
  // the save is at the back and the first load at the front.
  EXPECT_EQ(ui.messages.back(),
            (Message{"Kein Ausgabe-Rasterformat", "Fehler beim Bild speichern"}));
  EXPECT_EQ(ui.messages.front(), (Message{"Kein ladbares Rasterformat", "Fehler beim Bild laden"}));
  EXPECT_TRUE(ui.events.empty()) << "no wait dialog for an unknown format";
}

// Every codec, through the dispatcher: what we write we read back.
TEST(RasterFileTest, EveryFormatRoundTripsThroughTheDispatcher) {
  TempDir dir;
  const RasterImage original = FromAscii(kArt, 11810, 11810);
  // SaveImageFile and LoadImageFile also accept dat, which LoadRasterFile refuses; that is why
  // this loop does not use the raster-only functions.
  for (const char* ext : {"bmp", "tif", "pcx", "img", "gem", "pbm", "ras", "dat", "skl"}) {
    // State and front end are new for each format, so the messages and events checked below belong
    // to this format alone.
    RasterState state;
    RecordingFrontEnd ui(state);
    const std::string path = dir.File(std::string("round.") + ext);
    ASSERT_TRUE(SaveImageFile(state, original, path)) << ext << ": " << state.lastRasterMessage;
    // The target starts as a different picture with a vector file attached, so the checks below
    // fail if loading leaves any of the old record behind.
    RasterImage back = FromAscii("**\n");
    back.vectorFile = "old.vaf";
    ASSERT_TRUE(LoadImageFile(state, back, path)) << ext << ": " << state.lastRasterMessage;
    EXPECT_EQ(ToAscii(back), kArt) << ext;
    EXPECT_FALSE(back.vectorFile) << ext;
    EXPECT_TRUE(ui.messages.empty()) << ext;
    EXPECT_EQ(ui.events, (std::vector<std::string>{"open Bilddaten speichern", "close",
                                                   "open Bilddaten laden", "close"}))
        << ext;
  }
}

// Image equality ignores padding, so only a comparison of the written bytes can show whether a
// writer masks the bits right of the width.
TEST(RasterFileTest, WrittenFilesDoNotDependOnThePaddingBits) {
  TempDir dir;
  const RasterImage clean = FromAscii(kArt);
  RasterImage dirty = clean;
  for (int y = 0; y < dirty.Height(); ++y) {
    dirty.Row(y)[2] &= 0x80;  // pixel 16 kept, the 15 bits right of it black
    dirty.Row(y)[3] = 0x00;
  }
  for (const char* ext : {"bmp", "tif", "pcx", "img", "pbm", "ras", "dat"}) {
    RasterState state;
    const std::string a = dir.File(std::string("clean.") + ext);
    const std::string b = dir.File(std::string("dirty.") + ext);
    ASSERT_TRUE(SaveImageFile(state, clean, a) && SaveImageFile(state, dirty, b)) << ext;
    EXPECT_EQ(ReadBytes(a), ReadBytes(b)) << ext;
  }
}

// Three rows give three reports, with 0, 1 and 2 rows done. The extra one in the divisor keeps the
// fraction under 1 whatever the height.
TEST(RasterFileTest, ProgressIsReportedPerRowBelowOne) {
  TempDir dir;
  RasterState state;
  RecordingFrontEnd ui(state);
  RasterImage image = FromAscii(kArt);
  ASSERT_TRUE(SaveRasterFile(state, image, dir.File("p.bmp")));
  EXPECT_EQ(ui.fractions, (std::vector<double>{0.0, 0.25, 0.5}));  // done / (3 + 1)
}

TEST(RasterFileTest, InOutWaitBarGrowsWithTheFraction) {
  struct Case {
    double fraction;
    int full, width;
  };
  // The width is the product rounded down, plus one, so a bar is visible from the start: 196 × 2/3
  // = 130.67 gives 131, and 0.999 gives 195 + 1, which just fills the bar.
  for (Case c :
       {Case{0.0, 196, 1}, Case{0.5, 196, 99}, Case{2.0 / 3.0, 196, 131}, Case{0.999, 196, 196}}) {
    EXPECT_EQ(InOutWaitBarWidth(c.fraction, c.full), c.width) << c.fraction;
  }
}

TEST(RasterFileTest, FailedLoadKeepsTheOldImageAndShowsTheMessage) {
  TempDir dir;
  // The signature is right but the file ends after one more byte, so the codec is found and the
  // failure comes while it reads the header.
  WriteBytes(dir.File("bad.bmp"), {'B', 'M', 0});
  RasterState state;
  RecordingFrontEnd ui(state);
  RasterImage image = FromAscii("*-\n");
  image.vectorFile = "keep.vaf";
  const RasterImage before = image;
  EXPECT_FALSE(LoadRasterFile(state, image, dir.File("bad.bmp")));
  EXPECT_EQ(image, before);
  EXPECT_EQ(ui.messages,
            (std::vector<Message>{{"Anfang des BMP-Files fehlerhaft", "Fehler beim Bild laden"}}));
  // The dialog is already open when the header fails, and it must be closed on this path too.
  EXPECT_EQ(ui.events, (std::vector<std::string>{"open Bilddaten laden", "close"}));
}

TEST(RasterFileTest, FailedSaveLeavesTheOldFile) {
  TempDir dir;
  RasterState state;
  RecordingFrontEnd ui(state);
  RasterImage none;
  const std::string path = dir.File("old.pcx");
  WriteBytes(path, {1, 2, 3});
  // An image without pixels is rejected before the target is touched; the three old bytes are
  // compared at the end.
  EXPECT_FALSE(SaveRasterFile(state, none, path));
  EXPECT_EQ(state.lastRasterMessage, "Keine Rasterdaten vorhanden");
  // Here the image is good but the directory does not exist. Saving does not create it and reports
  // the failed open.
  EXPECT_FALSE(SaveRasterFile(state, FromAscii("*\n"), dir.File("missing/dir/x.pcx")));
  EXPECT_EQ(ui.messages.back(),
            (Message{"Kann PCX File nicht zum Schreiben öffnen", "Fehler beim Bild speichern"}));
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

// A file system that takes only 1000 bytes per file (RLIMIT_FSIZE in a
// child process): every writer reports its row-write message and the old
// file stays.
TEST(RasterFileTest, WriteErrorsGiveTheRowMessageAndKeepTheOldFile) {
  // A 400 pixel row takes 50 bytes, so 300 rows make 15000 bytes, far above the limit of 1000.
  TempDir dir;
  RasterImage image;
  CreateBlankImage(image, 400, 300);
  struct Case {
    const char* ext;
    const char* message;
  };
  const Case cases[] = {
      {"bmp", "Fehler beim Schreiben der BMP-Bilddaten"},
      {"tif", "Fehler beim Schreiben der TIF-Bilddaten"},
      {"pcx", "Fehler beim Schreiben der PCX-Bilddaten"},
      {"img", "Fehler beim Schreiben der IMG-Bilddaten"},
      {"pbm", "Fehler beim Schreiben der PBM-Bilddaten"},
      {"ras", "Fehler beim Schreiben der RAS-Bilddaten"},
      {"dat", "Fehler beim Schreiben der DAT-Bilddaten"},
  };
  // Rows that do not compress, so every format is larger than the limit.
  uint32_t noise = 12345;
  // The fixed seed gives the same picture on each run. Bit 16 is used because the lowest bits of
  // such a generator repeat after a few steps.
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      noise = noise * 1103515245u + 12345u;
      image.SetPixel(x, y, (noise >> 16) & 1);
    }
  }
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string("old.") + c.ext);
    WriteBytes(path, {7, 7, 7});
    // The limit applies to the whole process and a lowered hard limit cannot normally be raised
    // again, so only a child may set it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // By default SIGXFSZ ends the process. Once it is ignored, the write call fails instead and
      // the writer can report its message.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{1000, 1000};
      setrlimit(RLIMIT_FSIZE, &limit);
      RasterState state;
      const bool ok = SaveImageFile(state, image, path);
      // The child passes its verdict through the exit status. _exit runs no destructors or exit
      // handlers, so the child's copy of dir cannot act on the directory the parent still uses.
      _exit(!ok && state.lastRasterMessage == c.message ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.ext;
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{7, 7, 7})) << c.ext;
  }
  // One old file for each of the seven cases; an eighth entry would be a leftover of a failed
  // save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 7)
      << "no temporary files left";
}

TEST(RasterFileTest, SavingThroughASymbolicLinkReplacesTheFileItNames) {
  TempDir dir;
  const std::string real = dir.File("real.pbm");
  WriteBytes(real, {1});
  // Owner read and write plus group read: the save has to carry this mode over to the new content.
  std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  std::filesystem::create_symlink(real, dir.File("link.pbm"));
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, FromAscii("*-\n"), dir.File("link.pbm")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.pbm")));
  // A PBM header for width 2 and height 1, then one row byte. PBM stores black as 1, so black and
  // white become the bits 10 and the padding is zero, which gives 0x80.
  EXPECT_EQ(ReadBytes(real), (std::vector<uint8_t>{'P', '4', '\n', '2', ' ', '1', '\n', 0x80}));
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// A cancelled load counts as success and returns the partial picture. Rows not reached are black,
// which is why the source files are all white.
TEST(RasterFileTest, CancelledLoadKeepsTheRowsReadSoFar) {
  TempDir dir;
  RasterState state;
  ASSERT_TRUE(SaveRasterFile(state, FromAscii("--\n--\n--\n--\n"), dir.File("w.bmp")));
  ASSERT_TRUE(SaveRasterFile(state, FromAscii("--\n--\n--\n--\n"), dir.File("w.pcx")));
  // Attached after both saves, so their pumps do not count towards the cancel.
  RecordingFrontEnd ui(state);
  ui.cancelAfterPumps = 2;
  RasterImage image;
  // BMP stores the bottom row first: the upper rows stay black.
  ASSERT_TRUE(LoadRasterFile(state, image, dir.File("w.bmp")));
  EXPECT_EQ(ToAscii(image), "**\n**\n--\n--\n");
  EXPECT_TRUE(ui.messages.empty());
  // The counter runs on across calls, so it is reset to cancel the second load after two rows as
  // well. That load also shows that the earlier cancel request is not carried over.
  ui.pumps = 0;
  ASSERT_TRUE(LoadRasterFile(state, image, dir.File("w.pcx")));
  EXPECT_EQ(ToAscii(image), "--\n--\n**\n**\n");
}

// Unlike a cancelled load, a cancelled save returns false, yet it shows no message because the
// user asked for it.
TEST(RasterFileTest, CancelledSaveKeepsTheOldFileAndShowsNothing) {
  TempDir dir;
  for (const char* ext : {"bmp", "tif", "pcx", "img", "pbm", "ras", "dat"}) {
    const std::string path = dir.File(std::string("keep.") + ext);
    WriteBytes(path, {9, 9});
    RasterState state;
    RecordingFrontEnd ui(state);
    // The request comes at the first pump, with rows of the three-row picture still to be written.
    ui.cancelAfterPumps = 1;
    EXPECT_FALSE(SaveImageFile(state, FromAscii(kArt), path)) << ext;
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{9, 9})) << ext;
    EXPECT_TRUE(ui.messages.empty()) << ext;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 7)
      << "no temporary files left";
}

}  // namespace
}  // namespace pixtra::raster
