// Our SVG and PDF plug-ins against the converter's own SVG and PDF of the
// same VAF file, both rendered by the same outside renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "export/pixtra_plugin.h"
#include "export/plugin_formats.h"
#include "testsupport/scratch_dir.h"

namespace pixtra::vexport {
namespace {

namespace fs = std::filesystem;

// Collects the messages instead of checking them, so that a failed export can print them.
struct NoBoxes : UserMessages {
  void Show(const std::string& text, const std::string& caption) override {
    shown += caption + ": " + text + "\n";
  }
  std::string shown;
};

using Bytes = std::vector<uint8_t>;

// Low byte first. The shift works on an unsigned value, so negative numbers keep their two's
// complement bytes.
void Put16(Bytes& out, int v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(unsigned(v) >> 8));
}

// The length counts bytes, twice the number of words: a line with four words gets 8.
void Record(Bytes& out, uint8_t type, std::initializer_list<int> words) {
  out.push_back(type);
  Put16(out, int(words.size()) * 2);
  for (int w : words) Put16(out, w);
}

// A 240 × 160 pixel drawing at 300 dpi: a frame, a diagonal, two curves
// and a chain of two lines.
Bytes SampleVaf() {
  Bytes vaf;
  Record(vaf, 9, {240, 160, 10, 10, 230, 150});
  // The resolution is in pixels per metre as two words, low then high: 11811 × 0.0254 is about 300
  // dpi.
  Record(vaf, 10, {11811, 0, 11811, 0});
  // Each side of the frame starts where the one before ended. The diagonal starts 10 pixels away
  // from the frame's last point, and the last line continues it at (200, 140).
  for (auto [a, b, c, d] : {std::array{10, 10, 230, 10},
                            {230, 10, 230, 150},
                            {230, 150, 10, 150},
                            {10, 150, 10, 10},
                            {20, 20, 200, 140},
                            {200, 140, 220, 100}})
    Record(vaf, 2, {a, b, c, d});
  // Start and end come first, then the two control points.
  Record(vaf, 6, {30, 120, 120, 120, 40, 40, 110, 40});
  Record(vaf, 6, {120, 130, 210, 30, 150, 150, 180, 0});
  return vaf;
}

bool Have(const char* program) {
  // The shell's command -v exits with 0 only when it finds the program.
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps spaces and shell characters literal; the path itself must contain no single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Ink of a binary PGM or PPM: the first sample of a pixel below half.
struct Ink {
  // A width of 0 marks an image that could not be read.
  int width = 0, height = 0;
  std::vector<bool> ink;
};

// The size is set only after all samples have been read, so a short file gives the same empty
// result as a wrong format.
Ink LoadPnm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the samples. Skipping more could swallow
  // samples that look like spaces.
  in.get();
  Ink image;
  if ((magic != "P5" && magic != "P6") || w <= 0 || h <= 0 || max != 255) return image;
  int channels = magic == "P6" ? 3 : 1;
  std::vector<char> bytes(size_t(w) * h * channels);
  if (!in.read(bytes.data(), bytes.size())) return image;
  image.width = w;
  image.height = h;
  // For a PPM only the red sample is looked at, which is enough for black lines on white.
  for (size_t i = 0; i < size_t(w) * h; ++i)
    image.ink.push_back(uint8_t(bytes[i * channels]) < 128);
  return image;
}

// Shared ink divided by the ink of either image: 990 common pixels out of 1000 give 0.99.
// Different sizes give 0, and so do two blank pages, so a rendering that drew nothing cannot pass.
double IoU(const Ink& a, const Ink& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.ink.size(); ++i) {
    both += a.ink[i] && b.ink[i];
    either += a.ink[i] || b.ink[i];
  }
  return either ? double(both) / either : 0;
}

struct Case {
  const char* plugin;  // file in the program directory
  char code;           // the converter's target letter
  const char* render;  // %IN% -> %OUT% (a PNM)
};

class PluginOutput : public ::testing::TestWithParam<Case> {};

TEST_P(PluginOutput, RendersLikeTheConvertersOwn) {
  const Case& c = GetParam();
  // All three programs are required for either case, so the two formats are tested together or not
  // at all.
  if (!Have("rsvg-convert") || !Have("pdftoppm") || !Have("pngtopnm"))
    GTEST_SKIP() << "renderer missing";
  testsupport::ScratchDir dir;
  fs::path vaf = dir.path() / "trace.vaf";
  Bytes bytes = SampleVaf();
  std::ofstream(vaf, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  // The plug-in is found in the program directory, the default filter path.
  NoBoxes boxes;
  PluginScan scan = ScanPlugins(PIXTRA_BIN_DIR, PIXTRA_PLUGIN_KIND_VECTOR_EXPORT, boxes);
  // Points into scan.formats, so scan must outlive its use. It stays null when the plug-in was not
  // found.
  const PluginFormat* format = nullptr;
  for (const PluginFormat& f : scan.formats)
    if (f.libraryPath.filename() == c.plugin) format = &f;
  ASSERT_TRUE(format) << c.plugin << " not found";
  win::GlobalHeap heap;
  PathBlockState state;
  fs::path ours = dir.path() / "ours.out", theirs = dir.path() / "theirs.out";
  ASSERT_TRUE(ExportWithPlugin(*format, heap, state, vaf, ours, boxes)) << boxes.shown;
  // The target letter is joined to V, giving VS for SVG and VF for PDF.
  std::string convert = Quote(fs::path(PIXTRA_BIN_DIR) / "convert") + " V" + c.code + " " +
                        Quote(vaf) + " " + Quote(theirs) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);

  Ink images[2];
  int k = 0;
  // The order fixes the slots: images[0] is the plug-in's file, images[1] the converter's.
  for (const fs::path& file : {ours, theirs}) {
    std::string command = c.render;
    for (auto [key, value] : {std::pair<std::string, std::string>{"%IN%", Quote(file)},
                              {"%OUT%", Quote(file.string() + ".pnm")},
                              {"%BASE%", Quote(file.string() + ".r")},
                              {"%BASEFILE%", file.string() + ".r"}}) {
      // Repeats until the key is gone, since a command may use it more than once. %BASE% becomes a
      // quoted path, and the shell joins an ending such as .png written directly after it.
      for (size_t at; (at = command.find(key)) != std::string::npos;)
        command.replace(at, key.size(), value);
    }
    // The parentheses make the redirection cover both commands around the &&.
    ASSERT_EQ(std::system(("(" + command + ") >/dev/null 2>&1").c_str()), 0) << command;
    images[k++] = LoadPnm(file.string() + ".pnm");
  }
  ASSERT_GT(images[0].width, 0);
  EXPECT_EQ(images[0].width, images[1].width);
  // Heights are not compared separately, because a difference makes IoU return 0. The remaining 1
  // percent leaves room for rounding at the edges of lines.
  EXPECT_GE(IoU(images[0], images[1]), 0.99) << ReadText(ours) << "\n" << ReadText(theirs);
}

// Both renderers run at 200 dpi. -singlefile keeps pdftoppm from adding a page number, so its
// output has the name that mv expects. The last argument names the tests, and gtest allows only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Renderers, PluginOutput,
    ::testing::Values(Case{"svg.dlv", 'S',
                           "rsvg-convert --dpi-x 200 --dpi-y 200 -b white %IN% -o %BASE%.png && "
                           "pngtopnm %BASE%.png > %OUT%"},
                      Case{"pdf.dlv", 'F',
                           "pdftoppm -r 200 -gray -singlefile %IN% %BASE% && mv %BASE%.pgm %OUT%"}),
    [](const auto& info) { return std::string(info.param.code == 'S' ? "Svg" : "Pdf"); });

}  // namespace
}  // namespace pixtra::vexport
