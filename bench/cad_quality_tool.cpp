// cad_quality_tool [BIN_DIR]: how well `pixtra vectorise` gives a CAD user
// the primitives a drawing was drawn from, with the CAD clean-up and --raw,
// on generated sheets (clean, and degraded like a scan), and what the
// clean-up costs on the A4 page of line art. Prints one table.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample_drawings.h"
#include "convert/cad_cleanup.h"
#include "convert/convert.h"
#include "testsupport/cad_quality.h"

namespace {

namespace fs = std::filesystem;
using pixtra::testsupport::CadQuality;

// Gives the command's exit status, 128 if it did not exit normally, or -1 if it could not be
// started at all; callers treat everything but 0 as failure.
int Run(const std::string& command) {
  int rc = std::system(command.c_str());
  return rc == -1 ? -1 : WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

// A file that cannot be opened yields an empty vector, so the error shows up only when the bytes
// are parsed.
std::vector<uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// `pixtra vectorise OPTIONS PBM PBM.dxf`, the DXF file read back in the
// image's pixels (it holds them to a millionth of a millimetre).
bool Trace(const fs::path& bin, const fs::path& pbm, const std::string& options,
           pixtra::convert::Drawing& out) {
  // The DXF lies beside the bitmap under the same stem, so a second trace of a sheet overwrites
  // the first; each one is read back before the next starts.
  fs::path dxf = pbm;
  dxf.replace_extension(".dxf");
  // The paths are quoted against spaces, but the options are not, so that "--preset 4" reaches the
  // program as two arguments.
  std::string cmd = "'" + (bin / "pixtra").string() + "' vectorise -q " + options + " '" +
                    pbm.string() + "' '" + dxf.string() + "' > /dev/null";
  if (Run(cmd) != 0) return false;
  // The resolution turns the file's millimetres back into pixels: at 300 dpi one millimetre is 300
  // / 25.4 = 11.81 pixels.
  pixtra::convert::ConvertSettings settings;
  settings.dpi = 300;
  auto read = pixtra::convert::ReadDrawing('D', Bytes(dxf), settings);
  if (!read.ok()) {
    std::fprintf(stderr, "%s: %s\n", dxf.c_str(), read.message().c_str());
    return false;
  }
  out = read.value();
  return true;
}

// CPU seconds (user and system) the command's processes took: steadier
// than wall time on a shared machine.
double Seconds(const std::string& command, int runs) {
  std::vector<double> times;
  // RUSAGE_CHILDREN adds up all children already waited for, so only the difference of two
  // readings belongs to one command. std::system waits for its child, which makes the second
  // reading include it.
  auto used = [] {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  for (int i = 0; i < runs; ++i) {
    double start = used();
    if (Run(command) != 0) return -1;
    times.push_back(used() - start);
  }
  std::sort(times.begin(), times.end());
  // The upper median after sorting. It needs at least one run, as the index would otherwise point
  // into an empty vector.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument, the program is looked for in the bin directory next to the directory this
  // tool was started from.
  const fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::path(argv[0]).parent_path() / "../bin";
  // The process number in the name keeps two runs at the same time from overwriting each other's
  // sheets.
  const fs::path dir =
      fs::temp_directory_path() / ("pixtra-cad-quality-" + std::to_string(getpid()));
  fs::create_directories(dir);

  struct Sheet {
    const char* name;
    pixtra::sample::KnownDrawing drawing;
    const char* options = "";  // of both runs
  };
  std::vector<Sheet> sheets;
  sheets.push_back({"clean, 1 px", pixtra::sample::CadSheet(1)});
  sheets.push_back({"clean, 3 px", pixtra::sample::CadSheet(3)});
  sheets.push_back({"scan-like, 3 px", pixtra::sample::ScanLike(pixtra::sample::CadSheet(3))});
  sheets.push_back(
      {"scan, preset 4", pixtra::sample::ScanLike(pixtra::sample::CadSheet(3)), "--preset 4"});

  std::printf("%-16s %-6s %8s %8s %9s %9s %9s  %s\n", "sheet", "mode", "circles", "arcs",
              "lines/ln", "gap px", "hausd px", "output");
  for (size_t i = 0; i < sheets.size(); ++i) {
    const fs::path pbm = dir / ("sheet" + std::to_string(i) + ".pbm");
    if (!pixtra::sample::WritePbm(sheets[i].drawing.canvas, pbm).ok) return 1;
    pixtra::convert::Drawing raw, cleaned;
    const std::string options = sheets[i].options;
    // The cleaned and the raw run get the same sheet and options, so a difference between their
    // two rows comes from the clean-up alone. The blank before --raw keeps it apart from options
    // such as "--preset 4".
    if (!Trace(bin, pbm, options, cleaned) || !Trace(bin, pbm, options + " --raw", raw)) return 1;
    // The loop goes over addresses, so comparing d with &raw is enough to label the row.
    for (const pixtra::convert::Drawing* d : {&cleaned, &raw}) {
      CadQuality q = pixtra::testsupport::MeasureCad(*d, sheets[i].drawing.drawn);
      std::printf(
          "%-16s %-6s %7.0f%% %7.0f%% %9.2f %9.2f %9.2f  %d lines %d arcs %d circles %d "
          "Beziers\n",
          sheets[i].name, d == &raw ? "raw" : "clean", 100 * q.CircleShare(), 100 * q.ArcShare(),
          q.LinesPerLine(), q.worstGap, q.hausdorff, q.outLines, q.outArcs, q.outCircles,
          q.outBeziers);
      // Setting this variable to any value lists the worst point and the missed and split
      // primitives under each row.
      if (std::getenv("CAD_QUALITY_WHERE")) {
        std::printf("  worst drawn point %.1f,%.1f traced %.1f,%.1f\n", q.worstDrawn.x,
                    q.worstDrawn.y, q.worstTraced.x, q.worstTraced.y);
        for (const std::string& m : q.misses) std::printf("  %s\n", m.c_str());
        for (const std::string& m : q.split) std::printf("  %s\n", m.c_str());
      }
      // CAD_QUALITY_NEAR=X,Y: the segments that start near a point.
      if (const char* near = std::getenv("CAD_QUALITY_NEAR")) {
        double x = 0, y = 0;
        // Both coordinates must parse, otherwise nothing is listed. CAD_QUALITY_R replaces the
        // default radius of 60 pixels around the point.
        if (std::sscanf(near, "%lf,%lf", &x, &y) == 2) {
          for (const pixtra::convert::Segment& seg : d->segments) {
            auto p = pixtra::convert::StartOf(seg);
            if (std::hypot(p.x - x, p.y - y) >
                (std::getenv("CAD_QUALITY_R") ? std::atof(std::getenv("CAD_QUALITY_R")) : 60))
              continue;
            std::ostringstream text;
            text << seg;
            std::printf("    %s\n", text.str().c_str());
          }
        }
      }
    }
  }

  // What the clean-up costs on the A4 page of line art: the whole command
  // with and without it, and the stage alone on the traced drawing.
  const fs::path a4 = dir / "a4.pbm";
  if (!pixtra::sample::WritePbm(pixtra::sample::A4LineArt(), a4).ok) return 1;
  const std::string base = "'" + (bin / "pixtra").string() + "' vectorise -q --pre none '" +
                           a4.string() + "' '" + (dir / "a4.dxf").string() + "' > /dev/null";
  const std::string raw = "'" + (bin / "pixtra").string() + "' vectorise -q --pre none --raw '" +
                          a4.string() + "' '" + (dir / "a4.dxf").string() + "' > /dev/null";
  std::vector<double> withCleanup, without;
  for (int round = 0; round < 9; ++round) {  // alternated, so drift hits both
    // One command per call, so the nine rounds are collected here and their median is taken below.
    withCleanup.push_back(Seconds(base, 1));
    without.push_back(Seconds(raw, 1));
  }
  std::sort(withCleanup.begin(), withCleanup.end());
  std::sort(without.begin(), without.end());
  // Traced with --raw, so that the timed stage starts from segments that have not been cleaned up
  // yet.
  const std::string vaf = "'" + (bin / "pixtra").string() + "' vectorise -q --pre none --raw '" +
                          a4.string() + "' '" + (dir / "a4.vaf").string() + "' > /dev/null";
  if (Run(vaf) != 0) return 1;
  pixtra::convert::ConvertSettings settings;
  auto drawing = pixtra::convert::ReadDrawing('V', Bytes(dir / "a4.vaf"), settings);
  if (!drawing.ok()) return 1;
  std::vector<double> stage;
  for (int i = 0; i < 21; ++i) {
    // Each round needs its own uncleaned copy, since CleanUpCad changes the drawing it is given.
    // Copying before the clock starts keeps it out of the time.
    pixtra::convert::Drawing d = drawing.value();
    auto start = std::chrono::steady_clock::now();
    pixtra::convert::CleanUpCad(d, pixtra::convert::TolerancesFor(3, 300));
    stage.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(stage.begin(), stage.end());
  // With the sorted values, index 4 is the middle of 9 and index 10 the middle of 21. The
  // percentage sets the stage's elapsed time against the raw command's CPU time: 0.02 s against
  // 0.5 s would print 4 %.
  std::printf(
      "\nA4 line art (%zu segments traced): pixtra vectorise %.4f s, with --raw %.4f s "
      "(CPU time, medians of 9, alternated); the clean-up stage alone %.4f s (median of 21) = %.1f "
      "%% of the "
      "raw run\n",
      drawing.value().segments.size(), withCleanup[4], without[4], stage[10],
      100 * stage[10] / without[4]);
  fs::remove_all(dir);
  return 0;
}
