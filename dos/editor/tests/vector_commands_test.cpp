// The editor's vector commands: packing, rotating, the VAF export read back
// by the suite's tools, and the own vectorisation shown from the editor.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "editor/vector_commands.h"
#include "editor_rig.h"
#include "picture.h"

namespace pixtra::editor {
namespace {

using test::FromRows;
using test::Load;
using test::Rig;
using Points = std::vector<std::pair<int16_t, int16_t>>;

TEST(VectorCommands, PackingThresholds) {
  struct Case {
    Points in;
    double threshold;
    Points out;
  };
  // The middle point of the first case is 1 away from the line between its neighbours, so a
  // threshold of 2.0 drops it and 0.5 keeps it. A distance equal to the threshold is dropped too,
  // as the straight line with 1.0 shows. First and last points stay, so one or two points come
  // back unchanged.
  const Case cases[] = {
      {{{0, 0}, {10, 1}, {20, 0}}, 2.0, {{0, 0}, {20, 0}}},
      {{{0, 0}, {10, 1}, {20, 0}}, 0.5, {{0, 0}, {10, 1}, {20, 0}}},
      // On the line: h² is 0 and the distance counts as 1.
      {{{0, 0}, {10, 0}, {20, 0}}, 0.5, {{0, 0}, {10, 0}, {20, 0}}},
      {{{0, 0}, {10, 0}, {20, 0}}, 1.0, {{0, 0}, {20, 0}}},
      // The point after a reduced run is written and anchors the next one.
      {{{0, 0}, {10, 1}, {20, 0}, {21, 5}, {30, 5}}, 2.0, {{0, 0}, {20, 0}, {21, 5}, {30, 5}}},
      {{{3, 4}, {9, 9}}, 5.0, {{3, 4}, {9, 9}}},
      {{{7, 7}}, 5.0, {{7, 7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PackPoints(c.in, c.threshold), c.out) << c.threshold;
  // The arguments are the anchor A, the point M that may be dropped, and the end J. Both calls are
  // cases where the usual height over the line A to J cannot be relied on, and each has a fixed
  // result.
  EXPECT_EQ(PackDistance({0, 0}, {5, 5}, {5, 5}), 0.0);  // M next to J
  EXPECT_EQ(PackDistance({4, 4}, {9, 0}, {4, 4}), 1.0);  // A and J coincide
}

// Sets up an editor as if a vectorisation had just run: the polylines are in the work file and the
// matching counts and extents in the state. The two references point into the rig, so rig has to
// stay the first member; it is then built before they are bound.
struct VectorRig {
  Rig rig;
  VectorCommands& vc;
  VectorState& v;
  explicit VectorRig(const std::vector<Polyline>& lines, int extentX = 0, int extentY = 0)
      : rig(), vc(rig.editor.Vectors()), v(rig.editor.State().vectors) {
    rig.Boot(3);
    // The first name holds the current polylines, the second is the scratch file a command writes
    // before it replaces the first.
    vc.SetFiles("C:\\PXT$$$$3.PXT", "C:\\PXT$$$$4.PXT");
    EXPECT_TRUE(WritePolylineFile(rig.pc.dos, "C:\\PXT$$$$3.PXT", lines));
    v.extentX = static_cast<int16_t>(extentX);
    v.extentY = static_cast<int16_t>(extentY);
    // A polyline of n points has n - 1 lines, so polylines of 3 and 2 points give a line count of
    // 3. Each one needs at least one point, or the count would go down.
    for (const Polyline& p : lines) v.lineCount += static_cast<int32_t>(p.points.size()) - 1;
    v.polylineCount = static_cast<int32_t>(lines.size());
  }
  // Reads the work file afresh on each call, so the tests see what a command really stored, not
  // what it kept in memory.
  std::vector<Polyline> Now() {
    std::vector<Polyline> out;
    EXPECT_TRUE(ReadPolylineFile(rig.pc.dos, "C:\\PXT$$$$3.PXT", out));
    return out;
  }
};

TEST(VectorCommands, PackCommandReplacesThePolylineFile) {
  VectorRig r({{0, 0, 20, 0, {{0, 0}, {10, 1}, {20, 0}}}, {0, 0, 9, 9, {{3, 4}, {9, 9}}}}, 21, 10);
  // In the key strings the Esc is a literal of its own, because a hex escape takes in all hex
  // digits that follow: \x1b2 would be read as one character.
  std::string notice;
  // The field is cleared with Esc and 2 typed.
  for (char c : std::string("\x1b"
                            "2\r"))
    r.rig.pc.keyboard.HostKey(pc::CharacterKey(c));
  std::string message;
  ASSERT_TRUE(r.rig.presenter.AddScript("polls 50\n", message));
  // The message is read while it is on the screen, and the click queued after this callback closes
  // it.
  r.rig.presenter.Call([&] { notice = r.rig.TextAt(36, 34, 8); });
  ASSERT_TRUE(r.rig.presenter.AddScript("click left\n", message));
  r.rig.editor.Dispatch(17);
  EXPECT_EQ(r.v.packThreshold, 2.0);
  // The first polyline shrinks from two lines to one and the second keeps its one, so the total
  // goes from 3 to 2.
  EXPECT_EQ(r.v.lineCount, 2);
  const auto now = r.Now();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0].points, (Points{{0, 0}, {20, 0}}));
  EXPECT_EQ(now[1].points, (Points{{3, 4}, {9, 9}}));
  EXPECT_EQ(notice, "FERTIG !");
  // The scratch file must be gone once its content has replaced the work file.
  EXPECT_FALSE(std::filesystem::exists(r.rig.dir / "PXT$$$$4.PXT"));
}

TEST(VectorCommands, PackRefusesAThresholdAboveTen) {
  VectorRig r({{0, 0, 20, 0, {{0, 0}, {10, 1}, {20, 0}}}}, 21, 2);
  // 12 becomes 10.0 and is asked again; the right button then cancels.
  for (char c : std::string("\x1b"
                            "12\r"))
    r.rig.pc.keyboard.HostKey(pc::CharacterKey(c));
  std::string message;
  ASSERT_TRUE(r.rig.presenter.AddScript("polls 50\npress right\npolls 4\nrelease\n", message));
  r.rig.editor.Dispatch(17);
  // The limited value stays in the state even though the command was then cancelled, but the
  // polylines are left as they were.
  EXPECT_EQ(r.v.packThreshold, 10.0);
  EXPECT_EQ(r.Now()[0].points, (Points{{0, 0}, {10, 1}, {20, 0}}));
}

TEST(VectorCommands, RotateSwapsTheExtents) {
  VectorRig r({{0, 0, 0, 0, {{0, 0}, {9, 0}, {9, 4}}}}, 10, 5);
  ASSERT_TRUE(r.vc.RotatePass(90));
  // A quarter turn takes x, y to extentY - 1 - y, x, with the extent from before the turn. With a
  // height of 5, the point 9,4 becomes 0,9. Width and height change places, which the next pass
  // depends on.
  EXPECT_EQ(r.v.extentX, 5);
  EXPECT_EQ(r.v.extentY, 10);
  // Clockwise on the screen: the top edge becomes the right edge.
  EXPECT_EQ(r.Now()[0].points, (Points{{4, 0}, {4, 9}, {0, 9}}));
  // Turned back four times in all, the points are the first ones.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.vc.RotatePass(90));
  EXPECT_EQ(r.Now()[0].points, (Points{{0, 0}, {9, 0}, {9, 4}}));
}

TEST(VectorCommands, RotateNeverWrapsCoordinates) {
  VectorRig r({{0, 0, 0, 0, {{0, 0}, {30000, 30000}}}}, 30001, 30001);
  // Coordinates are 16-bit signed and end at 32767. The pass has to refuse before it replaces the
  // file or the extents, so that a failed turn leaves both as they were.
  EXPECT_FALSE(r.vc.RotatePass(45));  // the turned square is 42428 wide
  EXPECT_EQ(r.Now()[0].points, (Points{{0, 0}, {30000, 30000}}));
  EXPECT_EQ(r.v.extentX, 30001);
}

// Gives the exit status, -1 if the command could not be started, and 128 if it ended in some other
// way than a normal exit. Callers can therefore treat each result other than 0 as a failure.
int Shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return rc == -1 ? -1 : WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VectorCommands, VafExportIsReadByTheSuite) {
  VectorRig r({{0, 0, 20, 0, {{0, 0}, {20, 0}, {20, 10}}}, {5, 5, 8, 5, {{5, 5}, {8, 5}}}}, 21, 11);
  // The export takes the resolution from the current image, so one is loaded and its metrics are
  // then set to 300 dpi.
  ASSERT_TRUE(Load(r.rig, FromRows({"......................"})));
  r.rig.editor.Store().Metrics().dpiX = 300;
  r.rig.editor.Store().Metrics().dpiY = 300;
  ASSERT_TRUE(r.vc.WriteVafFromPolylines("C:\\OUT.VAF"));
  const std::filesystem::path dir = r.rig.dir, vaf = dir / "OUT.VAF";
  ASSERT_TRUE(std::filesystem::exists(vaf));
  // The temporary file of the export must not be left behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "PXTVAF$$.TMP"));
  const std::string bin = PIXTRA_BIN_DIR;
  // Output and errors go to a file in the rig's directory, so that a failing tool's own words can
  // be shown in the message.
  ASSERT_EQ(Shell("'" + bin + "/pixtra' vaf '" + vaf.string() + "' > '" +
                  (dir / "vaf.txt").string() + "' 2>&1"),
            0)
      << ReadText(dir / "vaf.txt");
  const std::string summary = ReadText(dir / "vaf.txt");
  EXPECT_NE(summary.find("11811"), std::string::npos) << summary;  // 300 dpi in pixels per metre
  ASSERT_EQ(Shell("'" + bin + "/convert' VD '" + vaf.string() + "' '" + (dir / "out.dxf").string() +
                  "' > '" + (dir / "conv.txt").string() + "' 2>&1"),
            0)
      << ReadText(dir / "conv.txt");
  ASSERT_EQ(Shell("/usr/bin/python3 '" + std::string(PIXTRA_SOURCE_DIR) +
                  "/companion/convert/tests/dxf_entities.py' '" + (dir / "out.dxf").string() +
                  "' > '" + (dir / "dxf.txt").string() + "' 2>&1"),
            0)
      << ReadText(dir / "dxf.txt");
  // The three-point polyline and the single line, as ezdxf reads them.
  const std::string entities = ReadText(dir / "dxf.txt");
  // The polyline with two points arrives as a plain LINE. The line break in the next search string
  // keeps it from matching the end of "POLYLINE".
  EXPECT_NE(entities.find("POLYLINE 3"), std::string::npos) << entities;
  EXPECT_NE(entities.find("\nLINE "), std::string::npos) << entities;
  EXPECT_NE(entities.find("audit 0 0"), std::string::npos) << entities;
}

TEST(VectorCommands, InformationScreen) {
  VectorRig r({{0, 0, 20, 0, {{0, 0}, {20, 0}, {20, 10}}}}, 21, 11);
  ASSERT_TRUE(Load(r.rig, FromRows({"...."})));
  r.rig.editor.Store().Metrics().dpiX = 300;
  // A value different from the x resolution shows that the two are not mixed up in the text.
  r.rig.editor.Store().Metrics().dpiY = 200;
  r.rig.editor.State().imageFileName = "C:\\BILDER\\FLANSCH.PCX";
  std::string texts;
  // 0 is no factor (1.00); Enter moves to the Y factor, 2.5 and a click end it.
  for (char c : std::string("\x1b"
                            "0\r"))
    r.rig.pc.keyboard.HostKey(pc::CharacterKey(c));
  std::string message;
  ASSERT_TRUE(r.rig.presenter.AddScript("polls 40\n", message));
  // By now the X factor has been entered and the screen is waiting for the Y factor. Its keys are
  // sent from here so that they arrive after the texts have been read.
  r.rig.presenter.Call([&] {
    for (int row : {12, 15, 17, 19, 21, 23, 25}) texts += r.rig.TextAt(26, row, 32) + "|";
    for (char c : std::string("\x1b"
                              "2.5"))
      r.rig.pc.keyboard.HostKey(pc::CharacterKey(c));
  });
  ASSERT_TRUE(r.rig.presenter.AddScript("polls 40\nclick left\n", message));
  r.rig.editor.Dispatch(23);
  // The file is shown without directory and extension. The one polyline of three points counts as
  // two lines.
  EXPECT_EQ(texts,
            " ***  Vektor-Information  ***   |"
            "Vektordatei  =  FLANSCH         |"
            "X - Maxima   =      21 Pixel    |"
            "Y - Maxima   =      11 Pixel    |"
            "Auflösung    =   300 x  200 DPI |"
            "Linienanzahl =       2          |"
            "Polygonzüge  =       1          |");
  EXPECT_EQ(r.v.xFactor, 1.0);
  EXPECT_EQ(r.v.yFactor, 2.5);
}

TEST(VectorCommands, PolarPoints) {
  // Angles are in tenths of a degree, so 900 is a right angle, and 3600 gives the same point as 0.
  EXPECT_EQ(PolarPoint(10, 0), (std::pair<int, int>{10, 0}));
  EXPECT_EQ(PolarPoint(10, 900), (std::pair<int, int>{0, 10}));
  EXPECT_EQ(PolarPoint(10, 1800), (std::pair<int, int>{-10, 0}));
  EXPECT_EQ(PolarPoint(10, 2700), (std::pair<int, int>{0, -10}));
  EXPECT_EQ(PolarPoint(10, 3600), (std::pair<int, int>{10, 0}));
  // 20° in each quadrant: trunc(9.40), trunc(3.42) turned.
  EXPECT_EQ(PolarPoint(10, 200), (std::pair<int, int>{9, 3}));
  // At 110° the exact point is -3.42, 9.40. Cutting towards zero gives -3, where rounding down
  // would give -4.
  EXPECT_EQ(PolarPoint(10, 1100), (std::pair<int, int>{-3, 9}));
  EXPECT_EQ(PolarPoint(10, 2000), (std::pair<int, int>{-9, -3}));
  EXPECT_EQ(PolarPoint(10, 2900), (std::pair<int, int>{3, -9}));
}

TEST(VectorCommands, TraceVafIsDrawnAndCounted) {
  Rig rig;
  rig.Boot(3);
  rig.editor.Vectors().SetTraceFile("C:\\TRACE.VAF");
  std::vector<uint8_t> vaf;
  // A record starts with a type byte and the length of its data as 16 bits, low byte first. The
  // length has to match what is put after it, or the reader would take up the next record at the
  // wrong place.
  auto head = [&](int type, int length) {
    vaf.push_back(static_cast<uint8_t>(type));
    vaf.push_back(static_cast<uint8_t>(length));
    vaf.push_back(static_cast<uint8_t>(length >> 8));
  };
  auto put = [&](std::initializer_list<int> values) {
    for (int v : values) {
      vaf.push_back(static_cast<uint8_t>(v));
      vaf.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  head(9, 12);
  // The last four numbers come back below as minX, minY, extentX and extentY.
  put({100, 100, 1, 2, 50, 60});
  head(1, 5);
  vaf.push_back(2);
  put({1, 0});
  head(7, 0);
  head(2, 8);
  // A line from 10,10 to 40,10.
  put({10, 10, 40, 10});
  // An arc from 350° to 10° goes through 0°, the point right of the centre.
  head(4, 20);
  // End points, centre 50,50, both radii and the two angles in tenths of a degree. The start at
  // 350° has y = 53, below the centre on the screen, so angles run counter-clockwise there.
  put({69, 53, 69, 46, 50, 50, 20, 20, 3500, 100});
  head(6, 16);
  // The two ends come first, then the two control points. At the middle the curve is at a quarter
  // of the ends plus three quarters of the controls: x = 25 and y = 20 + 45 = 65.
  put({10, 80, 40, 80, 20, 60, 30, 60});
  head(8, 0);
  vaf.push_back(2);  // a cut-off record head ends the file
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before ShowVafFile reads it.
  std::ofstream(rig.dir / "TRACE.VAF", std::ios::binary)
      .write(reinterpret_cast<const char*>(vaf.data()), static_cast<std::streamsize>(vaf.size()));
  std::vector<uint8_t> screen;
  std::string message;
  ASSERT_TRUE(rig.presenter.AddScript("polls 4\n", message));
  // The drawing is copied while it is shown; the click that follows ends ShowVafFile.
  rig.presenter.Call([&] { screen = test::ScreenNow(rig); });
  ASSERT_TRUE(rig.presenter.AddScript("click left\n", message));
  rig.editor.Vectors().ShowVafFile(false);
  const VectorState& v = rig.editor.State().vectors;
  // The arc and the curve are drawn but not counted as lines.
  EXPECT_EQ(v.lineCount, 1);
  EXPECT_EQ(v.polylineCount, 1);
  EXPECT_EQ(v.minX, 1);
  EXPECT_EQ(v.minY, 2);
  EXPECT_EQ(v.extentX, 50);
  EXPECT_EQ(v.extentY, 60);
  auto black = [&](int x, int y) { return test::ScreenBlack(screen, x, y); };
  EXPECT_TRUE(black(25, 10));   // the line
  EXPECT_TRUE(black(70, 50));   // the arc at 0°
  // The top and the left end of the circle stay white, so the arc took the short way of 20°
  // through 0° and not the other 340°.
  EXPECT_FALSE(black(50, 30));  // not the arc's far side
  EXPECT_FALSE(black(30, 50));
  EXPECT_TRUE(black(10, 80));  // the Bezier's ends
  EXPECT_TRUE(black(40, 80));
  EXPECT_TRUE(black(25, 65));  // its middle: 80 + 0.75 * (60 - 80)
  // The straight connection between the curve's ends must not be drawn.
  EXPECT_FALSE(black(25, 80));
}

TEST(VectorCommands, NoVectorsSaysSo) {
  Rig rig;
  rig.Boot(3);
  std::string notice, message;
  ASSERT_TRUE(rig.presenter.AddScript("polls 4\n", message));
  rig.presenter.Call([&] { notice = rig.TextAt(27, 22, 28); });
  ASSERT_TRUE(rig.presenter.AddScript("click left\n", message));
  // The rig is fresh and holds no vectors, so the command has to answer with a notice and wait for
  // the click.
  rig.editor.Dispatch(18);
  EXPECT_EQ(notice, "Keine Vektordaten vorhanden!");
}

TEST(VectorCommands, OwnVectorisationShowsThePolylines) {
  Rig rig;
  rig.Boot(3);
  // Both objects get the same names: the polylines that the first one writes are the ones the
  // second one shows.
  rig.editor.Vectoriser().SetFiles("C:\\PXT$$$$3.PXT", "C:\\PXT$$$$4.PXT");
  rig.editor.Vectors().SetFiles("C:\\PXT$$$$3.PXT", "C:\\PXT$$$$4.PXT");
  ASSERT_TRUE(Load(rig, FromRows({"..........", ".########.", ".#........", ".#........"})));
  std::vector<uint8_t> screen;
  std::string message;
  // The area is marked with two separate presses, at its corners 0,0 and 9,3. The long row of
  // polls leaves time for the vectorisation before the click that follows it.
  ASSERT_TRUE(rig.presenter.AddScript(
      "move 0 0\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 9 3\npolls 4\n"
      "press left\npolls 4\nrelease\npolls 5000\nclick left\npolls 20\n",
      message));
  rig.presenter.Call([&] { screen = test::ScreenNow(rig); });
  ASSERT_TRUE(rig.presenter.AddScript("click left\n", message));
  rig.editor.OwnVectorisation();
  const VectorState& v = rig.editor.State().vectors;
  EXPECT_EQ(v.lineCount, 2);
  EXPECT_EQ(v.polylineCount, 1);
  // The angle runs from x = 1 to 8 and from y = 1 to 3. The extents here are the differences, 7
  // and 2, and the points are moved by 1,1 so that the corner lies at 0,0.
  EXPECT_EQ(v.extentX, 7);
  EXPECT_EQ(v.extentY, 2);
  // Drawn at the shifted coordinates: (7, 0) - (0, 0) - (0, 2).
  auto black = [&](int x, int y) { return test::ScreenBlack(screen, x, y); };
  EXPECT_TRUE(black(0, 0));
  EXPECT_TRUE(black(7, 0));
  EXPECT_TRUE(black(0, 2));
  EXPECT_FALSE(black(3, 2));
}

}  // namespace
}  // namespace pixtra::editor
