/*
 * Copies small test plug-ins into a scratch folder, scans it as a filter path and exports a
 * drawing through a format the scan returned. The alpha plug-in writes one line for each call it
 * gets, so the exported file shows which phases ran and what they were given. Messages go to
 * Shown, where the tests check their text and number. Libraries that cannot be used must end in a
 * box or in the scan's skipped list without hiding the good ones.
 */
#include "export/plugin_formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export/pixtra_plugin.h"
#include "testsupport/scratch_dir.h"

namespace pixtra::vexport {
namespace {

namespace fs = std::filesystem;

const fs::path kPlugins = fs::path(PIXTRA_BIN_DIR) / ".." / "tests" / "plugins";

struct Shown : UserMessages {
  void Show(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + ": " + text);
  }
  std::vector<std::string> boxes;
};

// A filter path holding the named test plug-ins (and any other files given).
void Install(const fs::path& dir, std::initializer_list<const char*> plugins) {
  // copy_file throws when the plug-in was not built, so the test fails here and not later with a
  // short list.
  for (const char* name : plugins)
    fs::copy_file(kPlugins / (std::string(name) + ".dlv"), dir / (std::string(name) + ".dlv"));
}

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PluginFormats, ScanListsFormatsOfTheWantedKindLastFoundFirst) {
  testsupport::ScratchDir dir;
  // beta is copied first on purpose: the order of the list must not follow the order of copying.
  Install(dir.path(), {"beta", "alpha"});
  std::ofstream(dir.path() / "notes.txt") << "not a plug-in";
  Shown shown;
  PluginScan scan = ScanPlugins(dir.path(), PIXTRA_PLUGIN_KIND_VECTOR_EXPORT, shown);
  ASSERT_EQ(scan.formats.size(), 2u);
  // alpha is found before beta, so beta's format comes first (line 6 of the list).
  EXPECT_EQ(scan.formats[0], (PluginFormat{3, 1, dir.path() / "beta.dlv", "beta", "*.b1,*.b2"}));
  EXPECT_EQ(scan.formats[1], (PluginFormat{3, 1, dir.path() / "alpha.dlv", "alpha", "*.alpha"}));
  EXPECT_TRUE(shown.boxes.empty());
  // The other kind is offered too and listed only when asked for.
  EXPECT_EQ(ScanPlugins(dir.path(), 1, shown).formats.size(), 2u);
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(ScanPlugins(dir.path() / "missing", 3, shown).formats.empty());
}

// There are two ways to be passed over. A plug-in whose entry point answers with nothing or with
// an impossible table raises a box; a file that does not load or has no entry point is only noted
// in skipped. The exact counts also show that the directory named folder.dlv appears in neither.
TEST(PluginFormats, BadLibrariesArePassedOver) {
  testsupport::ScratchDir dir;
  Install(dir.path(), {"alpha", "nullinfo", "toolong", "noentry"});
  std::ofstream(dir.path() / "junk.dlv") << "not a shared library";
  fs::create_directory(dir.path() / "folder.dlv");
  Shown shown;
  PluginScan scan = ScanPlugins(dir.path(), PIXTRA_PLUGIN_KIND_VECTOR_EXPORT, shown);
  ASSERT_EQ(scan.formats.size(), 1u);
  EXPECT_EQ(scan.formats[0].name, "alpha");
  ASSERT_EQ(shown.boxes.size(), 2u);
  EXPECT_EQ(shown.boxes[0], "Error: GetPlugInfo von PlugIn-DLL NULL (schon geladen)");
  EXPECT_NE(shown.boxes[1].find(
                "toolong.dlv: Formattabelle mit 2 Einträgen größer als ihr Block von 87 Bytes"),
            std::string::npos)
      << shown.boxes[1];
  ASSERT_EQ(scan.skipped.size(), 2u);
  EXPECT_NE(scan.skipped[0].find("junk.dlv"), std::string::npos);
  EXPECT_NE(scan.skipped[1].find("noentry.dlv: no GetPlugInfo"), std::string::npos);
}

TEST(PluginFormats, ExportCallsThePhasesWithTheBlocks) {
  testsupport::ScratchDir dir;
  Install(dir.path(), {"alpha"});
  // A header record for 200 × 100 pixels and one line from (10, 20) to (30, 20).
  const uint8_t vaf[] = {9, 4, 0, 200, 0, 100, 0, 2, 8, 0, 10, 0, 20, 0, 30, 0, 20, 0};
  std::ofstream(dir.path() / "trace.vaf", std::ios::binary)
      .write(reinterpret_cast<const char*>(vaf), sizeof vaf);
  Shown shown;
  PluginScan scan = ScanPlugins(dir.path(), 3, shown);
  ASSERT_EQ(scan.formats.size(), 1u);
  win::GlobalHeap heap;
  PathBlockState state;
  fs::path out = dir.path() / "out.alpha";
  ASSERT_TRUE(ExportWithPlugin(scan.formats[0], heap, state, dir.path() / "trace.vaf", out, shown));
  // Phase 0 already knows the frame but has no blocks yet. The later phases get both, each one
  // step of 4096 bytes.
  EXPECT_EQ(Read(out),
            "phase 0 frame 0 0 1990 990 commands 0 points 0\n"
            "phase 1 frame 0 0 1990 990 commands 4096 points 4096\n"
            "phase 2 frame 0 0 1990 990 commands 4096 points 4096\n");
  EXPECT_TRUE(
      fs::exists(dir.path() / "trace.vaf.seen"));  // the plug-in was given the work file's path
  // Success is announced in a box too. The caption is compared as it is spelled in the program.
  EXPECT_EQ(shown.boxes, std::vector<std::string>{"Eport-Meldung: Daten wurde exportiert"});
  // The blocks belong to the export and must be freed once the last phase has returned.
  EXPECT_EQ(heap.Count(), 0u);
}

TEST(PluginFormats, ExportFailuresAreShownAndKeepTheOldFile) {
  testsupport::ScratchDir dir;
  Install(dir.path(), {"alpha"});
  fs::path out = dir.path() / "out.alpha";
  // This text must survive each failure, so the target may not be opened or emptied before the
  // checks have passed.
  std::ofstream(out) << "earlier";
  win::GlobalHeap heap;
  PathBlockState state;
  PluginFormat alpha{3, 1, dir.path() / "alpha.dlv", "alpha", "*.alpha"};
  struct Case {
    PluginFormat format;
    fs::path vaf;
    const char* box;
  } cases[] = {
      {alpha, dir.path() / std::string(100, 'v'),
       "Error: Pfad der Vektordatei zu lang für das PlugIn (höchstens 99"},
      {PluginFormat{3, 0, dir.path() / "gone.dlv", "gone", "*.x"}, dir.path() / "trace.vaf",
       "Error: PlugIn-DLL "},
      {PluginFormat{3, 5, alpha.libraryPath, "alpha", "*.alpha"}, dir.path() / "trace.vaf",
       "Error: PlugIn-DLL "},
  };
  for (const Case& c : cases) {
    // A fresh Shown for each case keeps the count at one box, while heap and state are shared.
    Shown shown;
    EXPECT_FALSE(ExportWithPlugin(c.format, heap, state, c.vaf, out, shown));
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].rfind(c.box, 0), 0u) << shown.boxes[0];
    EXPECT_EQ(Read(out), "earlier");
  }
}

}  // namespace
}  // namespace pixtra::vexport
