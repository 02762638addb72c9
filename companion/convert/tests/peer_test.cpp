// The converter's output opened by the programs people read these formats
// with: each peer's rendering, rasterised, has the same ink as the VAF
// rendered at the same scale; ezdxf finds every entity where it belongs.

#include <gtest/gtest.h>

#include <regex>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

using namespace testing;

// Aligned: IoU of ink, each image moved by its ink box. Near: every ink
// pixel of each within two pixels of the other's ink (Stretched: after
// fitting the peer's ink box onto ours), for peers with a pen or page
// fitting of their own.
enum class Compare { Aligned, Near, Stretched };

struct PeerCase {
  const char* name;
  char target;
  const char* peer;     // the peer program, checked before use
  const char* command;  // %IN%: our file, %OUT%: the peer's PNM, %DIR%: scratch
  double dpi;           // the peer's rendering resolution
  double lineWidthMm;   // written with this width, so the peer and we agree
  Compare compare;
  const char* writer = "direct";  // pagewriter of EPS, SVG and PDF
  const char* mark = nullptr;     // only that writer puts this text in the file
};
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

std::string Fill(std::string s, const std::string& key, const std::string& value) {
  for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  return s;
}

bool HavePeer(const char* program) {
  return RunCommand(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

class PeerRendering : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerRendering, InkMatchesTheVaf) {
  const PeerCase& c = GetParam();
  ASSERT_TRUE(HavePeer(c.peer)) << c.peer << " is missing (scripts/install-deps.sh installs it)";
  TempDir dir;
  Drawing drawing = SampleDrawing();
  ASSERT_TRUE(WriteDrawing('V', drawing, {}, dir / "in.vaf").ok());
  {
    std::ofstream inf(dir / "convert.inf");
    inf << "linewidth = " << c.lineWidthMm << "\npagewriter = " << c.writer << "\n";
  }
  auto out = dir / (std::string("out.") + c.target);
  std::string convert = Quote(Program("convert")) + " V" + c.target + " " + Quote(dir / "in.vaf") +
                        " " + Quote(out) + " -s:" + Quote(dir / "convert.inf");
  ASSERT_EQ(RunCommand(convert), 0) << convert;
  if (c.mark) {
    ASSERT_NE(ReadText(out).find(c.mark), std::string::npos) << "not written by " << c.writer;
  }
  std::string peer =
      Fill(Fill(Fill(c.command, "%IN%", Quote(out)), "%OUT%", Quote(dir / "peer.pnm")), "%DIR%",
           dir.path().string());
  ASSERT_EQ(RunCommand("(" + peer + ") >/dev/null 2>" + Quote(dir / "peer.log")), 0)
      << peer << "\n"
      << ReadText(dir / "peer.log");
  InkImage theirs = LoadPnm(dir / "peer.pnm");
  ASSERT_GT(theirs.width, 0) << "no image from " << peer;

  double scale = c.dpi / 100;  // the sample drawing is at 100 dpi
  Result<InkImage> ours = RenderInk(drawing, {scale, c.lineWidthMm / 25.4 * c.dpi, 40, -0.5});
  ASSERT_TRUE(ours.ok());
  if (c.compare == Compare::Aligned) {
    EXPECT_GE(AlignedIoU(ours.value(), theirs), 0.95) << peer;
  } else {
    EXPECT_GE(NearAgreement(ours.value(), theirs, 2, c.compare == Compare::Stretched), 0.95)
        << peer;
  }
}

constexpr const char* kGhostscript =
    "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -dGraphicsAlphaBits=4 -sDEVICE=pgmraw -r100 "
    "-sOutputFile=%OUT% %IN%";
constexpr const char* kPdftoppm =
    "pdftoppm -r 100 -gray -singlefile %IN% %DIR%/peer && mv %DIR%/peer.pgm %OUT%";
constexpr const char* kRsvg =
    "rsvg-convert --dpi-x 100 --dpi-y 100 -b white %IN% -o %DIR%/peer.png"
    " && pngtopnm %DIR%/peer.png > %OUT%";

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerRendering,
    ::testing::Values(
        PeerCase{"EpsByGhostscript", 'E', "gs", kGhostscript, 100, 3, Compare::Aligned, "direct",
                 "%%Creator: Pixtra"},
        PeerCase{"PdfByPdftoppm", 'F', "pdftoppm", kPdftoppm, 100, 3, Compare::Aligned, "direct",
                 "%PDF-1.4"},
        PeerCase{"SvgByRsvg", 'S', "rsvg-convert", kRsvg, 100, 3, Compare::Aligned, "direct",
                 "<g fill=\"none\""},
        PeerCase{"CairoEpsByGhostscript", 'E', "gs", kGhostscript, 100, 3, Compare::Aligned,
                 "cairo", "%%Creator: cairo"},
        PeerCase{"CairoPdfByPdftoppm", 'F', "pdftoppm", kPdftoppm, 100, 3, Compare::Aligned,
                 "cairo", "/FlateDecode"},
        PeerCase{"CairoSvgByRsvg", 'S', "rsvg-convert", kRsvg, 100, 3, Compare::Aligned, "cairo",
                 "<g id=\"surface"},
        // wmf2svg leaves polylines filled and draws arcs as whole ellipses;
        // wmf2gd of the same package renders, stretching the drawing's
        // extent onto the page, at 72 dpi.
        PeerCase{"WmfByWmf2gd", 'W', "wmf2gd",
                 "wmf2gd -t png -o %DIR%/peer.png %IN% && pngtopnm %DIR%/peer.png > %OUT%", 72, 0.5,
                 Compare::Stretched},
        PeerCase{"HpglByHp2xx", 'P', "hp2xx", "hp2xx -q -m pbm -d 300 -t -p 9 -f %OUT% %IN%", 300,
                 0.9, Compare::Near},
        PeerCase{"GerberByGerbv", 'R', "gerbv",
                 "gerbv -x png -D 100 --background='#ffffff' --foreground='#000000ff' "
                 "-o %DIR%/peer.png %IN% && pngtopnm %DIR%/peer.png > %OUT%",
                 100, 3, Compare::Aligned}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::convert

namespace pixtra::convert {
namespace {

// The BMP target is our own rendering; netpbm's reader must see exactly it.
TEST(BmpByNetpbm, HoldsTheRenderedDrawing) {
  ASSERT_TRUE(HavePeer("bmptopnm"));
  TempDir dir;
  Drawing drawing = SampleDrawing();
  ASSERT_TRUE(WriteDrawing('V', drawing, {}, dir / "in.vaf").ok());
  std::ofstream(dir / "convert.inf") << "linewidth = 1\n";
  std::string convert = Quote(Program("convert")) + " VB " + Quote(dir / "in.vaf") + " " +
                        Quote(dir / "out.bmp") + " -s:" + Quote(dir / "convert.inf");
  ASSERT_EQ(RunCommand(convert), 0);
  ASSERT_EQ(RunCommand("bmptopnm " + Quote(dir / "out.bmp") + " > " + Quote(dir / "out.pnm") +
                       " 2>/dev/null"),
            0);
  InkImage theirs = LoadPnm(dir / "out.pnm");
  Result<InkImage> ours = RenderInk(drawing, {1, 1 / 25.4 * 100});
  ASSERT_TRUE(ours.ok());
  ASSERT_EQ(theirs.width, 600);
  ASSERT_EQ(theirs.height, 400);
  EXPECT_EQ(theirs.ink, ours.value().ink);
}

}  // namespace
}  // namespace pixtra::convert

namespace pixtra::convert {
namespace {

// The frame the formats declare, by either writer: the EPS bounding box is
// the ink's (half a line width around the sample's 520 × 320 pixel frame at
// 100 dpi), the SVG viewBox and size are the image's 600 × 400 pixels in
// points.
TEST(DeclaredFrame, EpsBoundingBoxAndSvgViewBox) {
  TempDir dir;
  ASSERT_TRUE(WriteDrawing('V', SampleDrawing(), {}, dir / "in.vaf").ok());
  for (const char* writer : {"direct", "cairo"}) {
    SCOPED_TRACE(writer);
    std::ofstream(dir / "convert.inf") << "linewidth = 3\npagewriter = " << writer << "\n";
    for (const char* code : {"VE", "VS"}) {
      std::string cmd = Quote(Program("convert")) + " " + code + " " + Quote(dir / "in.vaf") + " " +
                        Quote(dir / code) + " -s:" + Quote(dir / "convert.inf");
      ASSERT_EQ(RunCommand(cmd), 0);
    }
    std::smatch m;
    std::string eps = ReadText(dir / "VE");
    ASSERT_TRUE(
        std::regex_search(eps, m, std::regex("%%BoundingBox: (\\d+) (\\d+) (\\d+) (\\d+)")));
    // The EPS page is a whole number of points high, so the drawing
    // sits that much higher; the box must hold the ink and be tight to a point.
    double pt = 1000.0 / 3937 * 72 / 25.4, half = 1.5 / 25.4 * 72;
    double page = std::ceil(400 * pt);
    double ink[4] = {40 * pt - half, page - 360 * pt - half, 560 * pt + half,
                     page - 40 * pt + half};
    for (int i = 0; i < 4; ++i) {
      double v = std::stod(m[i + 1]);
      if (i < 2)
        EXPECT_LE(v, ink[i]) << i;
      else
        EXPECT_GE(v, ink[i]) << i;
      EXPECT_NEAR(v, ink[i], 1.0) << i;
    }
    std::string svg = ReadText(dir / "VS");
    EXPECT_TRUE(std::regex_search(
        svg,
        std::regex("width=\"432\\.0\\d*pt\" height=\"288\\.0\\d*pt\" viewBox=\"0 0 432\\.0\\d* "
                   "288\\.0\\d*\"")))
        << svg.substr(0, 400);
  }
}

}  // namespace
}  // namespace pixtra::convert

namespace pixtra::convert {
namespace {

// cairo flattens curves by a device tolerance and keeps every vertex: many
// circles on a page kilometres wide would take gigabytes. Such a drawing is
// refused with a message for the cairo writer and written by the direct one.
TEST(CairoWriter, CurvesBeyondItsMemoryBoundAreRefused) {
  Drawing huge;
  huge.width = huge.height = 30000;
  huge.ppmX = huge.ppmY = 1;  // one pixel per metre: a page of 30 km
  for (int i = 0; i < 2000; ++i) {
    ArcSegment circle;
    circle.centre = {15000.0 + i, 15000.0};
    circle.radius = 10000;
    circle.from = circle.to = {25000.0 + i, 15000.0};
    huge.segments.push_back(circle);
  }
  TempDir dir;
  ConvertSettings cairo;
  cairo.pageWriter = PageWriter::Cairo;
  for (char format : {'E', 'S', 'F'}) {
    SCOPED_TRACE(format);
    Status refused = WriteDrawing(format, huge, cairo, dir / "huge");
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("pagewriter = direct"), std::string::npos)
        << refused.message();
    EXPECT_TRUE(WriteDrawing(format, huge, {}, dir / "huge").ok());
    EXPECT_TRUE(WriteDrawing(format, SampleDrawing(), cairo, dir / "sample").ok());
  }
}

}  // namespace
}  // namespace pixtra::convert
