// pixtra vectorise IN... OUT: one raster file (or many) to vector files in a
// single command, following the shell's vectorisation start without its
// dialogs. A VAF result goes the shell's way (options file, input bitmap,
// engine run, all in a private work directory); every other format is made
// in memory: pre-treatment, engine, the converter's drawing, its writer.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/engine_values.h"
#include "app/options_writer.h"
#include "app/vectorise_start.h"
#include "app/vectorize_presets.h"
#include "app/vectorize_settings.h"
#include "batch_inputs.h"
#include "cli_values.h"
#include "command.h"
#include "convert/cad_cleanup.h"
#include "convert/convert.h"
#include "convert/drawing_sink.h"
#include "front_ends.h"
#include "image_input.h"
#include "messages.h"
#include "output_settings.h"
#include "platform/interrupt.h"
#include "platform/memory_file.h"
#include "platform/program_directory.h"
#include "platform/program_start.h"
#include "platform/safe_file.h"
#include "platform/work_directory.h"
#include "preview.h"
#include "progress.h"
#include "raster/dirt_filter.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "raster/raster_operation.h"
#include "raster/raster_sniff.h"
#include "raster/raster_state.h"
#include "raster/resolution.h"
#include "raster/terminal_front_end.h"
#include "raster/vectoriser_bitmap.h"
#include "run_report.h"
#include "vectoriser/engine_state.h"
#include "vectoriser/options_file.h"
#include "vectoriser/terminal_front_end.h"
#include "vectoriser/vaf_writer.h"
#include "vectoriser/vectoriser_run.h"

namespace {

namespace fs = std::filesystem;
using pixtra::cli::Format;
using pixtra::cli::Tr;
using pixtra::cli::TrMessage;
using pixtra::shell::VectoriseChoice;
using pixtra::shell::VectoriseMode;

using pixtra::cli::kExitFailed;
using pixtra::cli::kExitInterrupted;
using pixtra::cli::kExitOk;
using pixtra::cli::kExitUsage;
using pixtra::cli::ProgressMode;
using pixtra::platform::Interrupted;

constexpr const char* kWorkPrefix = "pixtra-vectorise";

// Work directories of runs that were killed outright are removed before this
// run makes its first one: a run that needs none does not scan the temporary
// directory.
const char* ClearStaleWorkOnce() {
  static const bool cleared = (pixtra::platform::RemoveStaleWork(kWorkPrefix), true);
  (void)cleared;
  return kWorkPrefix;
}

// A private work directory, removed with everything in it at the end; named
// by our process, so that a later run removes it if this one is killed outright.
class WorkDirectory : public pixtra::platform::WorkDirectory {
 public:
  WorkDirectory() : pixtra::platform::WorkDirectory(ClearStaleWorkOnce()) {}
};

const char* const kDescription =
    N_("Vektorisiert Scans und Rasterdateien (TIFF jeder Art, PNG, JPEG, PDF-Seiten, BMP,\n"
       "PCX, GEM IMG, PBM, Sun-Raster, DAT/SKL; Graustufen und Farbe werden schwarzweiß)\n"
       "zu Vektordateien. Das Ausgabeformat folgt der Endung von OUT:\n"
       "  .vaf  die eigene Vektordatei der Suite  .dxf  DXF (AutoCAD)\n"
       "  .eps  Encapsulated PostScript           .plt  HPGL-Plotdatei (auch .hp, .hpgl)\n"
       "  .wmf  Windows-Metafile                  .gem  GEM-Metafile\n"
       "  .gbr  Gerber (RS-274X)                  .svg  SVG\n"
       "  .pdf  PDF                               .bmp  die Vektoren als BMP gezeichnet\n"
       "Bei mehreren Eingaben, oder wenn OUT ein Verzeichnis ist, kommt jedes Ergebnis\n"
       "als EINGABENAME.EXT in dieses Verzeichnis; EXT gibt --format an (sonst dxf).\n");

const char* const kFooter =
    N_("Eine VAF-Ausgabe entsteht in einem eigenen temporären Verzeichnis, jedes\n"
       "andere Format im Speicher, so dass mehrere Läufe nebeneinander gehen; ein\n"
       "vorhandenes OUT wird nur durch ein vollständiges Ergebnis ersetzt. Nach jeder\n"
       "Datei nennt eine Zeile ihre Größe und die Zahl der Linien, Bögen und\n"
       "Bezierkurven.\n"
       "Exit-Status: 0 alles fertig, 1 eine Datei misslang, 2 falsche Argumente,\n"
       "130 abgebrochen.\n");

struct TargetFormat {
  const char* extension;
  char letter;  // converter target letter; 0: the VAF file itself
};

constexpr TargetFormat kTargets[] = {
    {"vaf", 0},   {"dxf", 'D'}, {"eps", 'E'}, {"plt", 'P'}, {"hp", 'P'},  {"hpgl", 'P'},
    {"wmf", 'W'}, {"gem", 'G'}, {"gbr", 'R'}, {"svg", 'S'}, {"pdf", 'F'}, {"bmp", 'B'},
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const TargetFormat* FindTarget(std::string extension) {
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  extension = Lower(extension);
  for (const TargetFormat& t : kTargets) {
    if (extension == t.extension) return &t;
  }
  return nullptr;
}

// How curve sections of centre lines are written.
enum class Curves { Arcs, Beziers, Lines };

// --pre: CAD mode's thinning choices, or for DTP mode nothing or the shell's steps.
enum class Pre { Default, None, Contour, Skeleton, Shell };

struct Options {
  std::vector<std::string> files;  // the inputs, then OUT unless -o gave it
  std::optional<std::string> output;
  VectoriseChoice choice;
  bool modeGiven = false;
  Pre pre = Pre::Default;
  int dirtSize = 2;  // DTP: ink islands and holes up to this many pixels go
  Curves curves = Curves::Arcs;
  bool raw = false;      // the engine's result as it is, without the CAD clean-up
  double snapAngle = 0;  // degrees; 0: lines keep their angle
  std::optional<std::string> optionsFile;
  std::optional<double> dpi;
  pixtra::raster::ImportOptions import;
  std::string format = "dxf";
  int jobs = 1;
  bool quiet = false;
  std::optional<std::string> filesFrom;
  std::optional<pixtra::cli::Shard> shard;
  std::optional<std::string> base;
  bool skipExisting = false;
  std::optional<std::string> preview;
  bool previewNodes = false;
  pixtra::cli::OutputOptions outputSettings;
  std::string report;  // JSON lines: "-" standard output, a file, or none
  bool progress = false;
};

struct Job {
  fs::path input;   // as the user named it; "-" for standard input
  fs::path source;  // the file read: the input, or the copy of standard input
  fs::path output;  // "-" for standard output
  const TargetFormat* target = nullptr;
};

void Fail(const std::string& message) {
  std::fprintf(stderr, "pixtra vectorise: %s\n", message.c_str());
}

// Writes the report line of one input where --json or --report asked.
void Report(const Options& o, const pixtra::cli::RunReport& report) {
  if (o.report.empty()) return;
  if (!pixtra::cli::AppendReport(o.report, report)) {
    Fail(Format(Tr("Bericht %s kann nicht geschrieben werden"), o.report.c_str()));
  }
}

pixtra::cli::RunReport ReportOf(const Job& job) {
  pixtra::cli::RunReport report;
  report.input = job.input.string();
  report.output = job.output.string();
  return report;
}

// The command line: one statement per option, its check with it.
void AddOptions(CLI::App& app, Options& o) {
  using namespace pixtra::cli;
  app.description(Tr(kDescription));
  app.footer(Tr(kFooter));
  app.add_option_function<std::string>(
         "-o,--output", [&o](const std::string& out) { o.output = out; },
         Tr("die Ausgabedatei oder das Verzeichnis; dann sind alle Argumente Eingaben. - ist die "
            "Standardausgabe (mit --format)."))
      ->type_name("OUT");
  app.add_option("IN... OUT", o.files,
                 Tr("die Rasterdateien, dann die Ausgabedatei oder das Verzeichnis"));
  AddChoice(app, "--mode", o.choice.mode,
            {{"cad", VectoriseMode::Cad}, {"dtp", VectoriseMode::Dtp}},
            Tr("cad (Vorgabe) verfolgt Mittellinien: Linien, Bögen und Bezierkurven entlang der "
               "Mitte jedes Strichs; dtp verfolgt die Umrisse schwarzer Flächen als geschlossene "
               "Kurven."))
      ->type_name("cad|dtp")
      ->each([&o](const std::string&) { o.modeGiven = true; });
  AddInteger(app, "--preset", o.choice.preset, pixtra::shell::kFirstPreset,
             pixtra::shell::kLastPreset,
             Tr("Wertesatz der Vektorisierungsparameter (CAD-Modus): 1 sehr genau, viele Linien; "
                "2 genau; 3 normal (Vorgabe); 4 reduzierend; 5 stark zusammenlegen"))
      ->type_name("1..5");
  AddChoice(app, "--pre", o.pre,
            {{"none", Pre::None},
             {"contour", Pre::Contour},
             {"skeleton", Pre::Skeleton},
             {"shell", Pre::Shell}},
            Tr("Rastervorbehandlung. CAD-Modus: none keine, contour Kontur und dann Skelett, "
               "skeleton Skelett (Vorgabe; macht Striche ein Pixel dünn). DTP-Modus: none "
               "(Vorgabe) nur das Entfernen der Flecken (--speck-size), shell wie das "
               "Windows-Programm Dilatieren/Erodieren und die Prüfung der Strichstärke, die "
               "Linien von einem Pixel löscht."))
      ->type_name("none|contour|skeleton|shell");
  AddInteger(app, "--speck-size", o.dirtSize, 0, 1000000,
             Tr("DTP-Modus: Tintenflecken und Löcher bis zu N Pixeln werden vor dem Nachzeichnen "
                "entfernt (Vorgabe 2, 0 keine)."))
      ->type_name("N");
  app.add_flag_callback(
      "--lines-only", [&o] { o.curves = Curves::Lines; },
      Tr("CAD-Modus: keine Kurven, nur gerade Linien (wie --curves lines)."));
  AddChoice(app, "--curves", o.curves,
            {{"arcs", Curves::Arcs}, {"beziers", Curves::Beziers}, {"lines", Curves::Lines}},
            Tr("CAD-Modus: Kurvenstücke als Kreisbögen, wo sie auf einen passen, sonst als "
               "Bezierkurven (arcs, Vorgabe); nur als Bezierkurven (beziers, die Startwerte des "
               "Dialogs); oder gar keine Kurven (lines)."))
      ->type_name("arcs|beziers|lines");
  app.add_flag(
      "--raw", o.raw,
      Tr("CAD-Modus: das Ergebnis der Vektorisierung unverändert schreiben, ohne die "
         "CAD-Bereinigung. Die Bereinigung (im CAD-Modus eingeschaltet) macht aus geschlossenen "
         "Ketten von Bögen und kurzen Linien, die auf einen Kreis passen, einen Kreis, aus "
         "benachbarten Bögen eines Kreises einen Bogen und aus benachbarten Linien auf einer "
         "Geraden eine Linie, und setzt Enden, die kurz vor einem anderen Ende oder Element "
         "aufhören, darauf, so dass sich T-, X- und L-Stöße genau treffen. Die Toleranzen folgen "
         "--preset und der Auflösung: bei Wertesatz 3 und bis 300 dpi darf ein Punkt 1.5 px "
         "neben dem Kreis und ein innerer Eckpunkt 1.0 px neben der Linie liegen, Enden bis "
         "2.5 px Abstand werden verbunden, Eckenschnitte entfallen, wenn die Ecke höchstens 4 px "
         "neben ihnen liegt (Wertesatz 1 x0.6, "
         "2 x0.8, 4 x1.3, 5 x1.6; über 300 dpi x dpi/300)."));
  AddNumber(app, "--snap-angle", o.snapAngle, 0, 45,
            Tr("CAD-Modus: Linien, die höchstens DEG Grad von der Waagerechten oder Senkrechten "
               "abweichen, werden genau waagerecht oder senkrecht (Vorgabe 0: aus)."))
      ->type_name("DEG");
  AddNumber(app, "--bezier-accuracy", o.choice.bezierAccuracy, 0, 1000,
            Tr("DTP-Modus: größte Abweichung der Bezierkurven (1.5), wie im DTP-Feld des Dialogs."))
      ->type_name("X");
  AddNumber(app, "--line-condition", o.choice.lineCondition, 0, 1000,
            Tr("DTP-Modus: größte Abweichung der Linien (2.0)."))
      ->type_name("X");
  AddNumber(app, "--corner-angle", o.choice.cornerAngle, 0, 1000,
            Tr("DTP-Modus: kleinster Eckwinkel in Grad (40.0)."))
      ->type_name("X");
  app.add_option_function<std::string>(
         "--options", [&o](const std::string& file) { o.optionsFile = file; },
         Tr("diese selbst geschriebene Optionendatei des Vektorisierers (Zeilen SCHLÜSSEL Wert) "
            "statt der des Wertesatzes; --mode, wenn angegeben, entscheidet OPT_DTP_VEK."))
      ->type_name("FILE")
      ->excludes("--preset");
  AddNumber(
      app, "--dpi", o.dpi, 1, 100000,
      Tr("Auflösung der Eingabe in Punkten pro Zoll statt der in der Datei gespeicherten (sie "
         "bestimmt den Maßstab der Vektorausgabe)."))
      ->type_name("N");
  pixtra::cli::AddImportOptions(app, o.import, false);
  app.add_option("-f,--format", o.format,
                 Tr("Ausgabeformat, wenn OUT ein Verzeichnis ist (Vorgabe dxf)."))
      ->type_name("EXT")
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            return FindTarget(value) ? ""
                                     : Format(Tr("unbekanntes Ausgabeformat '%s'"), value.c_str());
          },
          "", ""));
  AddInteger(app, "-j,--jobs", o.jobs, 1, 256,
             Tr("bis zu N Eingaben gleichzeitig vektorisieren (Vorgabe 1)."))
      ->type_name("N");
  app.add_flag("-q,--quiet", o.quiet, Tr("kein Fortschritt, nur Fehler und die Ergebniszeilen."));
  app.add_flag("--progress", o.progress,
               Tr("Fortschritt auch, wenn die Standardfehlerausgabe kein Terminal ist (dann eine "
                  "Zeile pro Schritt)."));
  app.add_option_function<std::string>(
         "--files-from", [&o](const std::string& list) { o.filesFrom = list; },
         Tr("die Eingaben aus dieser Liste, ein Pfad pro Zeile (- ist die Standardeingabe), nach "
            "denen der Befehlszeile; OUT ist dann ein Verzeichnis."))
      ->type_name("LIST");
  app.add_option_function<std::string>(
         "--shard", [&o](const std::string& text) { o.shard = pixtra::cli::ParseShard(text); },
         Tr("nur jede N-te Eingabe ab der K-ten (K von 1 bis N): N Arbeiter mit derselben Liste "
            "teilen sie ohne Lücke und ohne Doppel."))
      ->type_name("K/N")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return pixtra::cli::ParseShard(text)
                       ? ""
                       : Format(Tr("K/N mit 1 <= K <= N, nicht '%s'"), text.c_str());
          },
          "", ""));
  app.add_option_function<std::string>(
         "--base", [&o](const std::string& dir) { o.base = dir; },
         Tr("die Ergebnisse liegen unter OUT wie die Eingaben unter DIR (gespiegelter "
            "Verzeichnisbaum); Eingaben außerhalb von DIR werden abgelehnt."))
      ->type_name("DIR");
  pixtra::cli::AddOutputOptions(app, o.outputSettings);
  app.add_flag_callback(
      "--json", [&o] { o.report = "-"; },
      Tr("statt der Ergebniszeilen ein JSON-Objekt pro Eingabe und Zeile auf die Standardausgabe: "
         "Status, Meldung, Größe, Zahlen, Zeiten, Ausgabepfad."));
  app.add_option("--report", o.report,
                 Tr("dieselben JSON-Zeilen an diese Datei anhängen (die Ergebniszeilen bleiben)."))
      ->type_name("FILE.jsonl")
      ->excludes("--json");
  app.add_option_function<std::string>(
         "--preview", [&o](const std::string& png) { o.preview = png; },
         Tr("zeichnet das Ergebnis zum Ansehen über die grau gezeigte Eingabe in dieses PNG-Bild "
            "(nur bei einer Eingabe)."))
      ->type_name("OUT.png");
  app.add_flag("--preview-nodes", o.previewNodes,
               Tr("im Vorschaubild alles rot, mit Knotenmarken an Anfang und Ende jedes "
                  "Elements."));
  app.add_flag(
      "--skip-existing", o.skipExisting,
      Tr("Eingaben überspringen, deren Ergebnis schon da ist (ein Ergebnis erscheint erst, "
         "wenn es vollständig ist), um einen unterbrochenen Stapel fortzusetzen."));
}

// Checks what the options mean together and makes the jobs; nothing (after
// a message) when they are wrong.
// The device and inode of an existing file.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

// Refuses outputs that are one of the inputs, before anything is written.
bool OutputsSpareTheInputs(const std::vector<Job>& jobs) {
  std::map<std::pair<dev_t, ino_t>, fs::path> inputs;
  for (const Job& job : jobs) {
    if (job.input == "-") continue;
    if (auto id = FileIdentity(job.input)) inputs.emplace(*id, job.input);
  }
  for (const Job& job : jobs) {
    if (job.output == "-") continue;
    const auto id = FileIdentity(job.output);
    if (!id) continue;
    if (auto it = inputs.find(*id); it != inputs.end()) {
      Fail(Format(Tr("die Ausgabe %s ist die Eingabe %s; nichts wurde geschrieben"),
                  job.output.c_str(), it->second.c_str()));
      return false;
    }
  }
  return true;
}

// Checks what the options mean together and makes the jobs; nothing (after
// a message) when they are wrong. A missing output directory for several
// inputs is made once everything else is right.
std::optional<std::vector<Job>> MakeJobs(const CLI::App& app, const Options& o) {
  auto given = [&app](const char* name) { return app.count(name) > 0; };
  std::vector<std::string> inputs = o.files;
  fs::path out;
  if (o.output) {
    out = *o.output;
  } else if (inputs.size() >= 2 || (o.filesFrom && !inputs.empty())) {
    out = inputs.back();
    inputs.pop_back();
  }
  if (o.filesFrom) {
    std::string message;
    const auto listed = pixtra::cli::ReadFileList(*o.filesFrom, message);
    if (!listed) {
      Fail(message);
      return std::nullopt;
    }
    if (*o.filesFrom == "-" && std::count(inputs.begin(), inputs.end(), "-") > 0) {
      Fail(Tr("- (die Standardeingabe) kann nur einmal Eingabe sein"));
      return std::nullopt;
    }
    inputs.insert(inputs.end(), listed->begin(), listed->end());
  }
  // A batch, even one whose share is a single file, writes into a directory.
  const bool batch = inputs.size() > 1 || o.filesFrom || o.shard;
  if (o.shard) inputs = pixtra::cli::TakeShard(inputs, *o.shard);
  if ((inputs.empty() && !batch) || out.empty()) {
    Fail(Tr("nach den Eingaben fehlt OUT, die Ausgabedatei oder das Verzeichnis"));
    std::fprintf(stderr, "%s\n", Tr("usage: pixtra vectorise IN... OUT [options]"));
    return std::nullopt;
  }
  const bool dtpValuesGiven =
      given("--bezier-accuracy") || given("--line-condition") || given("--corner-angle");
  if (o.choice.mode == VectoriseMode::Dtp && (given("--preset") || given("--lines-only"))) {
    Fail(Tr("im DTP-Modus gelten --preset und --lines-only nicht"));
  }
  if (o.choice.mode == VectoriseMode::Dtp && (o.pre == Pre::Contour || o.pre == Pre::Skeleton)) {
    Fail(Tr("--pre contour und --pre skeleton gelten nur im CAD-Modus (DTP: none oder shell)"));
    return std::nullopt;
  }
  if (o.choice.mode == VectoriseMode::Cad && o.pre == Pre::Shell &&
      !(o.optionsFile && !given("--mode"))) {
    Fail(Tr("--pre shell gilt nur im DTP-Modus (CAD: none, contour oder skeleton)"));
    return std::nullopt;
  }
  if (o.choice.mode == VectoriseMode::Cad && given("--speck-size")) {
    Fail(Tr("--speck-size gilt nur im DTP-Modus"));
  }
  if (o.choice.mode == VectoriseMode::Dtp &&
      (given("--curves") || given("--raw") || given("--snap-angle"))) {
    Fail(Tr("im DTP-Modus gelten --curves, --raw und --snap-angle nicht"));
  }
  if (o.optionsFile && given("--curves")) {
    Fail(Tr("mit --options entscheidet die Optionendatei über die Kurven; --curves gilt nicht"));
  }
  if (o.choice.mode == VectoriseMode::Cad && given("--mode") && dtpValuesGiven) {
    Fail(Tr("--bezier-accuracy, --line-condition und --corner-angle gelten nur im DTP-Modus"));
  }
  if (std::count(inputs.begin(), inputs.end(), "-") > 1) {
    Fail(Tr("- (die Standardeingabe) kann nur einmal Eingabe sein"));
    return std::nullopt;
  }

  const bool toStdout = out == "-";
  if (toStdout && o.report == "-") {
    Fail(Tr("--json und - als Ausgabe teilen sich die Standardausgabe nicht"));
    return std::nullopt;
  }
  if (toStdout && (inputs.size() != 1 || !given("--format"))) {
    Fail(Tr("- als Ausgabe nimmt genau eine Eingabe und braucht --format"));
    return std::nullopt;
  }
  std::error_code ec;
  bool outIsDirectory = !toStdout && fs::is_directory(out, ec);
  bool makeDirectory = false;
  if (batch && !outIsDirectory && !toStdout) {
    if (fs::exists(out, ec)) {
      Fail(Format(Tr("bei mehreren Eingaben muss OUT ein vorhandenes Verzeichnis sein: %s"),
                  out.c_str()));
      return std::nullopt;
    }
    outIsDirectory = makeDirectory = true;
  }
  std::vector<Job> jobs;
  std::map<fs::path, fs::path> seen;
  for (const std::string& in : inputs) {
    Job job;
    job.input = job.source = in;
    if (toStdout) {
      job.target = FindTarget(o.format);
      job.output = out;
    } else if (outIsDirectory) {
      job.target = FindTarget(o.format);
      const std::string stem = in == "-" ? "stdin" : job.input.stem().string();
      fs::path below;
      if (o.base && in != "-") {
        const std::optional<fs::path> rel = pixtra::cli::PathBelow(in, *o.base);
        if (!rel) {
          Fail(Format(Tr("%s liegt nicht unter --base %s"), in.c_str(), o.base->c_str()));
          return std::nullopt;
        }
        below = rel->parent_path();
      }
      job.output = out / below / (stem + "." + Lower(o.format));
    } else {
      job.target = FindTarget(out.extension().string());
      job.output = out;
      if (!job.target) {
        Fail(Format(Tr("unbekanntes Ausgabeformat '%s' von %s (pixtra vectorise --help nennt die "
                       "Formate)"),
                    out.extension().c_str(), out.c_str()));
        return std::nullopt;
      }
      if (given("--format")) {
        Fail(Tr("--format gilt nur, wenn OUT ein Verzeichnis ist"));
        return std::nullopt;
      }
    }
    auto [it, fresh] = seen.emplace(job.output, job.input);
    if (!fresh) {
      Fail(Format(Tr("zwei Eingaben ergaeben dieselbe Ausgabedatei %s: %s und %s"),
                  job.output.c_str(), it->second.c_str(), in.c_str()));
      return std::nullopt;
    }
    jobs.push_back(job);
  }
  if (!OutputsSpareTheInputs(jobs)) return std::nullopt;
  const pixtra::convert::ConvertSettings output =
      pixtra::cli::ApplyOutputOptions({}, o.outputSettings, 0, 0);
  for (const Job& job : jobs) {
    // A format whose library is loaded on first use is refused before any work.
    const pixtra::convert::Status ready = pixtra::convert::WriterReady(job.target->letter, output);
    if (!ready.ok()) {
      Fail(TrMessage(ready.message()));
      return std::nullopt;
    }
  }
  if (o.preview) {
    if (jobs.size() != 1) {
      Fail(Tr("--preview nimmt genau eine Eingabe"));
      return std::nullopt;
    }
    Job picture = jobs[0];
    picture.output = *o.preview;
    if (picture.output == jobs[0].output) {
      Fail(Tr("--preview und OUT nennen dieselbe Datei"));
      return std::nullopt;
    }
    if (!OutputsSpareTheInputs({picture})) return std::nullopt;
  }
  if (!o.report.empty() && o.report != "-" && !jobs.empty()) {
    // The report is appended to: a scan named as the report would grow JSON lines.
    std::vector<Job> withReport = jobs;
    withReport.push_back(jobs[0]);
    withReport.back().input = "-";
    withReport.back().output = o.report;
    if (!OutputsSpareTheInputs(withReport)) return std::nullopt;
  }
  if (o.skipExisting) {
    // Results are renamed into place whole, so one that exists is complete.
    std::erase_if(jobs, [&](const Job& job) {
      const bool done = job.output != "-" && fs::is_regular_file(job.output, ec);
      if (done && o.report != "-") {
        std::printf("%s\n",
                    Format(Tr("%s: schon vorhanden, übersprungen"), job.output.c_str()).c_str());
      }
      if (done) {
        pixtra::cli::RunReport report = ReportOf(job);
        report.status = "skipped";
        Report(o, report);
      }
      return done;
    });
  }
  if (makeDirectory && !fs::create_directories(out, ec) && ec) {
    Fail(Format(Tr("Ausgabeverzeichnis %s kann nicht angelegt werden: %s"), out.c_str(),
                ec.message().c_str()));
    return std::nullopt;
  }
  return jobs;
}

// What the start sequence runs, bound to this command's image and work files.
class CommandSteps : public pixtra::shell::VectoriseSteps {
 public:
  CommandSteps(pixtra::raster::RasterState& raster, pixtra::raster::RasterImage& image,
               const pixtra::vectoriser::VectoriserPaths* paths,
               const pixtra::VectorizeSettings& settings, pixtra::cli::FileProgress& progress,
               bool quiet)
      : raster_(raster),
        image_(image),
        paths_(paths),
        settings_(settings),
        progress_(progress),
        engineFront_(progress, image.Height(), pixtra::platform::InterruptFlag(), !quiet) {}

  // The options of an in-memory run.
  pixtra::vectoriser::VectoriserOptions& engineOptions() { return engine_.options; }
  // The result of an in-memory run.
  pixtra::convert::Drawing& drawing() { return drawingSink_.drawing(); }

  // The sequence's raster operations are left out.
  void SkipRasterOperations() { rasterOperations_ = false; }

  bool RasterOperation(int op) override {
    if (Interrupted()) return false;
    if (!rasterOperations_) return true;
    Say(Format(Tr("Rasteroperation %s"), Tr(pixtra::raster::RasterOpName(op)).c_str()));
    // Nothing shows the image while the operation runs.
    return pixtra::raster::RunRasterOperationWithWait(op, image_, raster_, {.inPlace = true}) &&
           !raster_.rasterCancelRequested;
  }
  bool WriteVectoriserBitmap() override {
    if (Interrupted()) return false;
    Say(Tr("Rasterdaten werden vorbereitet"));
    const bool written =
        paths_ ? pixtra::raster::WriteVectoriserBitmap(raster_, image_, paths_->image.string())
               : pixtra::raster::WriteVectoriserBitmapToMemory(raster_, image_, bitmap_);
    // From here on the engine reads its bitmap alone: the image's pixels go
    // (its size and resolution stay for the result).
    if (written) std::vector<uint8_t>().swap(image_.bitmap);
    return written && !raster_.rasterCancelRequested;
  }
  bool RunVectoriser(pixtra::shell::VectoriseCounts& counts) override {
    if (Interrupted()) return false;
    Say(Tr(settings_.dtpVectorisation ? N_("Vektorisierung (DTP)") : N_("Vektorisierung (CAD)")));
    const pixtra::vectoriser::ShellValues shell = pixtra::shell::EngineValues(settings_, {});
    pixtra::vectoriser::RunOutcome o =
        paths_ ? pixtra::vectoriser::RunVectoriser(engine_, *paths_, engineFront_, shell)
               : pixtra::vectoriser::TraceBitmap(engine_, bitmap_.bytes(), engineFront_, shell,
                                                 drawingSink_);
    bitmap_.Release();  // traced: its pages go before the result is written
    const auto& c = paths_ ? engine_.vaf.counters() : drawingSink_.counters();
    counts = {c.lineCount, c.arcCount, c.bezierCount};
    if (o.fatal) engineMessage_ = TrMessage(o.message);
    if (o.vafWriteFailed)
      engineMessage_ = Tr("die VAF-Datei konnte nicht vollstaendig geschrieben werden");
    if (o.cancelled) engineMessage_ = Tr("abgebrochen");
    return !o.fatal && !o.vafWriteFailed && !o.cancelled;
  }
  const std::string& engineMessage() const { return engineMessage_; }

  void Say(const std::string& step) { progress_.Step(step); }

 private:
  pixtra::raster::RasterState& raster_;
  pixtra::raster::RasterImage& image_;
  const pixtra::vectoriser::VectoriserPaths* paths_;  // null: in memory
  const pixtra::VectorizeSettings& settings_;
  pixtra::cli::FileProgress& progress_;
  pixtra::vectoriser::EngineState engine_;
  pixtra::cli::EngineProgress engineFront_;
  std::string engineMessage_;
  pixtra::raster::VectoriserBitmapMemory bitmap_;  // the engine's bitmap of an in-memory run
  pixtra::convert::DrawingSink drawingSink_;
  bool rasterOperations_ = true;
};

// ppm for a dpi figure: whole numbers as the raster files store them.
int32_t DpiToPpm(double dpi) {
  if (dpi == static_cast<int32_t>(dpi)) return pixtra::raster::DpiToPpm(static_cast<int32_t>(dpi));
  return static_cast<int32_t>(static_cast<long double>(dpi) * 39.37L);
}

// Moves a finished file over the target: a rename where possible (keeping
// the mode of a file it replaces), else a whole copy put in place, so the
// target is never half written.
bool PlaceResult(const fs::path& from, const fs::path& to, std::string& message) {
  struct stat st {};
  const bool replacing = ::lstat(to.c_str(), &st) == 0;
  // Only a plain file is replaced by a rename; links, devices and FIFOs, and
  // other file systems, get a copy through the shared writer.
  if (!replacing || S_ISREG(st.st_mode)) {
    if (replacing) {
      // The owner first (where allowed): a change of owner clears the set-id bits.
      const bool owned = ::chown(from.c_str(), st.st_uid, st.st_gid) == 0;
      ::chmod(from.c_str(), st.st_mode & (owned ? 07777 : 0777));
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
  }
  if (pixtra::platform::CopyIntoPlace(from, to, message)) return true;
  message = Format(Tr("Ausgabedatei kann nicht geschrieben werden: %s"), message.c_str());
  return false;
}

bool CopyToStandardOutput(const fs::path& from) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const size_t n = static_cast<size_t>(in.gcount());
    if (n > 0 && std::fwrite(buffer.data(), 1, n, stdout) != n) return false;
  }
  return std::fflush(stdout) == 0 && in.eof();
}

// Standard input into a file of `dir`, so that it can be sniffed and read
// like any other input.
bool SaveStandardInput(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0) {
    out.write(buffer.data(), static_cast<std::streamsize>(n));
  }
  out.close();
  return !std::ferror(stdin) && out.good();
}

// Reads the mode the engine would take from a hand-written options file.
std::optional<bool> OptionsFileIsDtp(const fs::path& file, std::string& message) {
  pixtra::vectoriser::VectoriserOptions options;
  pixtra::vectoriser::OptionsReadResult r = pixtra::vectoriser::ReadOptionsFile(file, options);
  if (r.status == pixtra::vectoriser::OptionsReadResult::kMissing) {
    message = Format(Tr("Optionendatei nicht lesbar: %s"), file.c_str());
    return std::nullopt;
  }
  if (r.status == pixtra::vectoriser::OptionsReadResult::kBadLine) {
    message = file.string() + ": " + TrMessage(r.message);
    return std::nullopt;
  }
  return options.opt_dtp_vek;
}

// The text of a hand-written options file, with a last line for the mode when it is forced.
std::optional<std::string> HandOptionsText(const fs::path& from, std::optional<bool> dtp,
                                           std::string& message) {
  std::ifstream in(from, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (!in && !in.eof()) {
    message = Format(Tr("Optionendatei kann nicht uebernommen werden: %s"), from.c_str());
    return std::nullopt;
  }
  if (dtp) {
    // The engine takes the last line of a key, so this line decides the mode.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += *dtp ? "OPT_DTP_VEK YES\n" : "OPT_DTP_VEK NO\n";
  }
  return text;
}

bool WriteHandOptions(const std::string& text, const fs::path& from, const fs::path& to,
                      std::string& message) {
  std::string reason;
  std::FILE* out = pixtra::platform::OpenWorkFile(to, "wb", reason);
  bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out) ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    message = Format(Tr("Optionendatei kann nicht uebernommen werden: %s"), from.c_str()) +
              (reason.empty() ? "" : " (" + reason + ")");
    return false;
  }
  return true;
}

// Cleans the drawing up for CAD; `counts` become those of the result.
void CleanUp(pixtra::convert::Drawing& drawing, int preset, int dpi, double snapAngle, bool arcs,
             pixtra::shell::VectoriseCounts& counts) {
  namespace cv = pixtra::convert;
  cv::CleanupTolerances t = cv::TolerancesFor(preset, dpi);
  t.snapAngle = snapAngle;
  t.arcs = arcs;
  cv::CleanUpCad(drawing, t);
  counts = {};
  for (const cv::Segment& s : drawing.segments) {
    if (std::holds_alternative<cv::LineSegment>(s)) {
      ++counts.lineCount;
    } else if (std::holds_alternative<cv::ArcSegment>(s)) {
      ++counts.arcCount;
    } else {
      ++counts.bezierCount;
    }
  }
}

// Reads an options text into `options` as the engine reads its options file.
bool ReadOptionsText(const std::string& text, pixtra::vectoriser::VectoriserOptions& options,
                     std::string& message) {
  options.opt_dtp_vek = false;
  if (text.empty()) return true;
  std::FILE* f = ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!f) {
    message = Tr("Optionen nicht lesbar");
    return false;
  }
  pixtra::vectoriser::OptionsReadResult r = pixtra::vectoriser::ReadOptionsStream(f, options);
  std::fclose(f);
  if (r.status == pixtra::vectoriser::OptionsReadResult::kBadLine) {
    message = TrMessage(r.message);
    return false;
  }
  return true;
}

// Writes the drawing as `format` over `to`, replacing it only when complete,
// or into standard output for "-".
std::optional<std::string> WriteResult(char format, const pixtra::convert::Drawing& drawing,
                                       const pixtra::convert::ConvertSettings& settings,
                                       const fs::path& to) {
  namespace cv = pixtra::convert;
  if (to == "-") {
    pixtra::platform::MemoryFile result;
    if (!result.ok()) return Tr("kein Speicher fuer das Ergebnis");
    cv::Status written = cv::WriteDrawing(format, drawing, settings, result.path());
    if (!written.ok())
      return Tr("Konvertierung fehlgeschlagen") + (": " + TrMessage(written.message()));
    if (!CopyToStandardOutput(result.path())) return Tr("die Standardausgabe nimmt nichts mehr an");
    return std::nullopt;
  }
  // Written whole into a file of its own that takes the target's place when
  // complete: a run killed half-way leaves nothing beside the results.
  pixtra::platform::ReplacementFile file;
  if (!file.Open(to))
    return Format(Tr("Ausgabedatei kann nicht geschrieben werden: %s"), file.message().c_str());
  cv::Status written = cv::WriteDrawing(format, drawing, settings, file.WritePath());
  if (!written.ok())
    return Tr("Konvertierung fehlgeschlagen") + (": " + TrMessage(written.message()));
  if (!file.Commit())
    return Format(Tr("Ausgabedatei kann nicht geschrieben werden: %s"), file.message().c_str());
  return std::nullopt;
}

// The engine's VAF file, cleaned up for CAD and written as `format` into
// `file`; `counts` become those of the result. A message when it failed.
std::optional<std::string> CleanUpAndWrite(const fs::path& vaf, char format, const fs::path& file,
                                           int preset, int dpi, double snapAngle, bool arcs,
                                           pixtra::shell::VectoriseCounts& counts) {
  namespace cv = pixtra::convert;
  std::ifstream in(vaf, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (!in.eof() && in.fail()) return Tr("VAF-Datei nicht lesbar");
  cv::ConvertSettings settings;
  cv::Result<cv::Drawing> drawing = cv::ReadDrawing('V', bytes, settings);
  if (!drawing.ok()) return TrMessage(drawing.message());
  CleanUp(drawing.value(), preset, dpi, snapAngle, arcs, counts);
  cv::Status written = cv::WriteDrawing(format, drawing.value(), settings, file);
  if (!written.ok())
    return Tr("Konvertierung fehlgeschlagen") + (": " + TrMessage(written.message()));
  return std::nullopt;
}

// The vectors drawn over the scan into the --preview picture.
bool WritePreview(const pixtra::raster::RasterImage& scan,
                  const pixtra::vectoriser::VafDocument& vectors, const Options& o,
                  std::string& message) {
  pixtra::cli::PreviewOptions look;
  look.nodes = o.previewNodes;
  return pixtra::cli::WritePng(pixtra::cli::DrawPreview(scan, vectors, look), *o.preview, message);
}

// One input to one output; returns the exit status.
int Vectorise(const Job& job, const Options& o, ProgressMode mode, pixtra::cli::RunReport& report) {
  const std::string label = job.input == "-" ? "stdin" : job.input.filename().string();
  pixtra::cli::FileProgress progress(mode, label);
  const auto start = std::chrono::steady_clock::now();
  auto since = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  auto fail = [&](const std::string& message) {
    report.message = message;
    report.seconds = since();
    progress.Done();
    std::fprintf(stderr, "pixtra vectorise: %s: %s\n", job.input.c_str(), message.c_str());
    return Interrupted() ? kExitInterrupted : kExitFailed;
  };

  // Checked before any work: a missing output directory is made now, and one
  // that cannot be made fails the input at once.
  if (std::error_code ec; job.output != "-" && !job.output.parent_path().empty() &&
                          !fs::create_directories(job.output.parent_path(), ec) && ec) {
    return fail(Format(Tr("Ausgabeverzeichnis %s kann nicht angelegt werden: %s"),
                       job.output.parent_path().c_str(), ec.message().c_str()));
  }
  const bool inMemory = job.target->letter != 0;

  pixtra::VectorizeSettings settings;
  VectoriseChoice choice = o.choice;
  std::string message;
  if (o.optionsFile) {
    std::optional<bool> fileDtp = OptionsFileIsDtp(*o.optionsFile, message);
    if (!fileDtp) return fail(message);
    if (!o.modeGiven) choice.mode = *fileDtp ? VectoriseMode::Dtp : VectoriseMode::Cad;
  }
  if (o.curves == Curves::Lines) choice.primitives = 1;
  if (o.pre == Pre::None) choice.preTreatment = pixtra::shell::kPreNone;
  if (o.pre == Pre::Contour) choice.preTreatment = pixtra::shell::kPreContourAndSkeleton;
  if (o.pre == Pre::Skeleton) choice.preTreatment = pixtra::shell::kPreSkeleton;
  pixtra::shell::ApplyDialogChoice(settings, choice);
  // The dialog builds curves as Beziers only; a CAD user wants arcs.
  if (o.curves == Curves::Arcs) settings.onlyBeziers = 0;
  std::optional<std::string> optionsText;
  if (o.optionsFile) {
    std::optional<bool> forced;
    if (o.modeGiven) forced = choice.mode == VectoriseMode::Dtp;
    optionsText = HandOptionsText(*o.optionsFile, forced, message);
    if (!optionsText) return fail(message);
  }

  std::optional<WorkDirectory> work;
  std::optional<pixtra::vectoriser::VectoriserPaths> paths;
  if (!inMemory) {
    work.emplace();
    if (work->path().empty()) {
      return fail(Tr("kein temporaeres Arbeitsverzeichnis") + std::string(": ") + work->message());
    }
    paths = pixtra::vectoriser::MakeVectoriserPaths(work->path());
    if (optionsText) {
      if (!WriteHandOptions(*optionsText, *o.optionsFile, paths->options, message))
        return fail(message);
    } else {
      pixtra::shell::ShellResult written =
          pixtra::shell::WriteOptionsFile(settings, paths->options);
      if (!written.ok) return fail(TrMessage(written.caption + ": " + written.message));
    }
  }

  pixtra::raster::RasterState raster;
  pixtra::cli::RasterProgress rasterFront(raster, progress, pixtra::platform::InterruptFlag());
  pixtra::raster::RasterImage image;
  progress.Step(Tr("Bilddaten laden"));
  pixtra::raster::ImportOptions import = o.import;
  import.dpi = o.dpi;
  if (!pixtra::cli::LoadInputImage(raster, image, job.source.string(), import, label, o.quiet) ||
      !image.HasImage()) {
    return fail(TrMessage(raster.lastRasterMessage.empty() ? "Bild kann nicht geladen werden"
                                                           : raster.lastRasterMessage));
  }
  if (Interrupted()) return fail(Tr("abgebrochen"));
  if (image.Width() <= 0 || image.Height() <= 0) {
    return fail(Format(Tr("das Bild hat keine Pixel (%d x %d)"), image.Width(), image.Height()));
  }
  if (o.dpi) {
    image.info->biXPelsPerMeter = DpiToPpm(*o.dpi);
    image.info->biYPelsPerMeter = image.info->biXPelsPerMeter;
  }
  for (int32_t* ppm : {&image.info->biXPelsPerMeter, &image.info->biYPelsPerMeter}) {
    if (pixtra::raster::PlausibleResolution(*ppm)) continue;
    // None stored (0) means the usual 300 dpi without a word.
    if (*ppm != 0)
      std::fprintf(
          stderr,
          Tr("pixtra vectorise: %s: Warnung: unglaubwuerdige Aufloesung %d Pixel pro Meter, "
             "es gelten 300 dpi (--dpi gibt sie an)\n"),
          job.input.c_str(), *ppm);
    *ppm = pixtra::raster::kDefaultPixelsPerMetre;
  }

  report.width = image.Width();
  report.height = image.Height();
  report.kbyte = static_cast<long>(image.Width()) * image.Height() / 4000;
  report.dpiX = pixtra::raster::PpmToDpi(image.info->biXPelsPerMeter);
  report.dpiY = pixtra::raster::PpmToDpi(image.info->biYPelsPerMeter);
  report.loadSeconds = since();

  // The preview shows the scan as it came, before any pre-treatment.
  std::optional<pixtra::raster::RasterImage> scan;
  if (o.preview) scan = image;
  if (settings.dtpVectorisation) pixtra::raster::RemoveDirt(image, o.dirtSize);
  CommandSteps steps(raster, image, paths ? &*paths : nullptr, settings, progress, o.quiet);
  // Outlines follow the ink as it is; the shell's closing and thickness check
  // (which deletes every one-pixel line) only when asked for.
  if (settings.dtpVectorisation && o.pre != Pre::Shell) steps.SkipRasterOperations();
  if (inMemory &&
      !ReadOptionsText(optionsText ? *optionsText : pixtra::shell::FormatOptionsFile(settings),
                       steps.engineOptions(), message)) {
    return fail(message);
  }
  pixtra::shell::VectoriseOutcome outcome = pixtra::shell::RunStartSequence(settings, steps);
  report.traceSeconds = since() - report.loadSeconds;
  if (Interrupted()) return fail(Tr("abgebrochen"));
  if (!outcome.pretreated) {
    return fail(
        TrMessage("Rasteroperation fehlgeschlagen" +
                  (raster.rasterOp.lastMessage.empty() ? "" : ": " + raster.rasterOp.lastMessage)));
  }
  if (!outcome.bitmapWritten) {
    return fail(TrMessage(raster.lastRasterMessage.empty()
                              ? "Eingabebitmap kann nicht geschrieben werden"
                              : raster.lastRasterMessage));
  }
  if (!outcome.ran)
    return fail(Tr("Vektorisierung fehlgeschlagen") + (": " + steps.engineMessage()));
  pixtra::shell::VectoriseCounts counts = outcome.counts;
  const int preset = o.optionsFile ? pixtra::shell::kDefaultPreset : choice.preset;
  const int dpi = static_cast<int>(image.info->biXPelsPerMeter / 39.37);
  const bool cleanUp = !o.raw && !settings.dtpVectorisation;
  // The converter's settings: the drawing's real size follows the resolution.
  const double ppmX = std::max(1, image.info->biXPelsPerMeter);
  const double ppmY = std::max(1, image.info->biYPelsPerMeter);
  const pixtra::convert::ConvertSettings output = pixtra::cli::ApplyOutputOptions(
      {}, o.outputSettings, image.Width() * 1000.0 / ppmX, image.Height() * 1000.0 / ppmY);
  if (inMemory) {
    // The resolution the shell would write into the VAF file before converting it.
    pixtra::convert::Drawing& drawing = steps.drawing();
    if (image.info->biXPelsPerMeter > 0) drawing.ppmX = image.info->biXPelsPerMeter;
    if (image.info->biYPelsPerMeter > 0) drawing.ppmY = image.info->biYPelsPerMeter;
    if (scan) {
      // The preview draws VAF records: the engine's drawing as the VAF file holds it,
      // written to a file in memory.
      pixtra::platform::MemoryFile previewVaf;
      if (!previewVaf.ok()) return fail(Tr("kein Speicher fuer das Ergebnis"));
      const fs::path vaf = previewVaf.path();
      const pixtra::convert::Status written = pixtra::convert::WriteDrawing('V', drawing, {}, vaf);
      if (!written.ok()) return fail(TrMessage(written.message()));
      const pixtra::vectoriser::VafReadResult vectors = pixtra::vectoriser::ReadVafFile(vaf);
      if (!vectors.ok) return fail(TrMessage(vectors.message));
      if (!WritePreview(*scan, vectors.document, o, message)) return fail(message);
    }
    if (cleanUp) {
      steps.Say(Tr("CAD-Bereinigung"));
      CleanUp(drawing, preset, dpi, o.snapAngle, o.curves == Curves::Arcs, counts);
    }
    steps.Say(Tr("Ausgabe"));
    if (Interrupted()) return fail(Tr("abgebrochen"));
    std::optional<std::string> failure =
        WriteResult(job.target->letter, drawing, output, job.output);
    if (failure) return fail(*failure);
  } else {
    pixtra::vectoriser::VafWriter::SetResolution(paths->vectorFile, image.info->biXPelsPerMeter,
                                                 image.info->biYPelsPerMeter);
    if (scan) {
      pixtra::vectoriser::VafReadResult vectors =
          pixtra::vectoriser::ReadVafFile(paths->vectorFile);
      if (!vectors.ok) return fail(TrMessage(vectors.message));
      if (!WritePreview(*scan, vectors.document, o, message)) return fail(message);
    }
    fs::path result = paths->vectorFile;
    if (cleanUp) {
      steps.Say(Tr("CAD-Bereinigung"));
      result = work->path() / "result.vaf";
      std::optional<std::string> failure =
          CleanUpAndWrite(paths->vectorFile, 'V', result, preset, dpi, o.snapAngle,
                          o.curves == Curves::Arcs, counts);
      if (failure) return fail(*failure);
    }
    if (Interrupted()) return fail(Tr("abgebrochen"));
    if (job.output == "-") {
      if (!CopyToStandardOutput(result))
        return fail(Tr("die Standardausgabe nimmt nichts mehr an"));
    } else if (!PlaceResult(result, job.output, message)) {
      return fail(message);
    }
  }

  // The result line goes where the result does not.
  report.lines = counts.lineCount;
  report.arcs = counts.arcCount;
  report.beziers = counts.bezierCount;
  report.seconds = since();
  report.writeSeconds = report.seconds - report.loadSeconds - report.traceSeconds;
  progress.Done();
  if (o.report != "-") {
    std::fprintf(job.output == "-" ? stderr : stdout, "%s -> %s\n",
                 pixtra::shell::FormatVectorisedStatus(label, image.Width(), image.Height(), counts,
                                                       Tr(pixtra::shell::kVectorisedStatusFormat))
                     .c_str(),
                 job.output.c_str());
    std::fflush(stdout);
  }
  return kExitOk;
}

// One input to one output, with its report; returns the exit status.
int VectoriseOne(const Job& job, const Options& o, ProgressMode mode) {
  pixtra::cli::RunReport report = ReportOf(job);
  const int code = Vectorise(job, o, mode, report);
  report.status = code == kExitOk ? "ok" : code == kExitInterrupted ? "interrupted" : "failed";
  Report(o, report);
  return code;
}

// Up to `jobs` inputs at once, each in a process of its own: the engine and
// raster states stay private to one input. On a terminal the workers' output
// comes through a pipe, so that the board of running files stays in place.
int RunParallel(const std::vector<Job>& list, const Options& o) {
  // Once here rather than in every worker.
  ClearStaleWorkOnce();
  const bool board = !o.quiet && ::isatty(STDERR_FILENO);
  const ProgressMode workerMode = board                    ? ProgressMode::kRecords
                                  : o.progress && !o.quiet ? ProgressMode::kLines
                                                           : ProgressMode::kOff;
  int pipeEnds[2] = {-1, -1};
  if (board && ::pipe2(pipeEnds, O_CLOEXEC) != 0) pipeEnds[0] = pipeEnds[1] = -1;
  std::optional<pixtra::cli::ProgressBoard> view;
  if (pipeEnds[0] >= 0) view.emplace(list.size());
  const bool stdoutThroughPipe = view && ::isatty(STDOUT_FILENO);

  int worst = kExitOk;
  size_t next = 0;
  int running = 0;
  // A signal to us alone (kill PID) stops the workers too: each gets it once,
  // forwarded, so that a worker that had Ctrl-C from the terminal as well
  // still stops in order rather than at once.
  std::set<pid_t> workers;
  bool forwarded = false;
  auto forward = [&] {
    if (!Interrupted() || forwarded) return;
    forwarded = true;
    for (pid_t worker : workers) pixtra::platform::ForwardInterrupt(worker);
  };
  auto note = [&](pid_t pid, int status) {
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : kExitFailed;
    if (view) view->Finished(pid, code == kExitOk);
    if (code == kExitInterrupted || worst == kExitInterrupted) {
      worst = kExitInterrupted;
    } else if (code != kExitOk) {
      worst = kExitFailed;
    }
  };
  auto drain = [&](int timeoutMs) {
    if (!view) return;
    pollfd p{pipeEnds[0], POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n > 0) view->Take(buffer, static_cast<size_t>(n));
  };
  while (next < list.size() || running > 0) {
    while (running < o.jobs && next < list.size() && !Interrupted()) {
      std::fflush(nullptr);
      pid_t pid = ::fork();
      if (pid < 0) {
        Fail(Tr("kein weiterer Prozess moeglich; der Rest laeuft nacheinander"));
        break;
      }
      if (pid == 0) {
        if (view) {
          ::dup2(pipeEnds[1], STDERR_FILENO);
          if (stdoutThroughPipe) ::dup2(pipeEnds[1], STDOUT_FILENO);
        }
        int code = VectoriseOne(list[next], o, workerMode);
        std::fflush(nullptr);
        ::_exit(code);
      }
      workers.insert(pid);
      ++running;
      ++next;
    }
    if (running == 0) {
      if (next >= list.size() || Interrupted()) break;
      // No process could be started: this one runs here.
      int code = VectoriseOne(list[next++], o, board ? ProgressMode::kLive : workerMode);
      if (code != kExitOk) worst = code == kExitInterrupted ? code : std::max(worst, kExitFailed);
      continue;
    }
    forward();
    int status = 0;
    pid_t done = ::waitpid(-1, &status, view ? WNOHANG : 0);
    if (done == 0) {
      drain(100);
      continue;
    }
    if (done < 0) {
      if (errno == EINTR) continue;
      break;
    }
    drain(0);
    workers.erase(done);
    --running;
    note(done, status);
  }
  if (view) {
    while (true) {
      pollfd p{pipeEnds[0], POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      drain(0);
    }
    view->Close();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
  }
  if (Interrupted()) worst = kExitInterrupted;
  return worst;
}

int Run(const CLI::App& app, const Options& o) {
  std::optional<std::vector<Job>> jobs = MakeJobs(app, o);
  if (!jobs) return kExitUsage;
  // Made only when a job reads the standard input.
  std::optional<WorkDirectory> stdinCopy;
  for (Job& job : *jobs) {
    if (job.input != "-") continue;
    if (!stdinCopy) stdinCopy.emplace();
    job.source = stdinCopy->path() / "stdin";
    if (stdinCopy->path().empty() || !SaveStandardInput(job.source)) {
      Fail(Tr("die Standardeingabe kann nicht gelesen werden"));
      return kExitFailed;
    }
  }

  pixtra::platform::CatchInterrupts();

  if (o.jobs > 1 && jobs->size() > 1) return RunParallel(*jobs, o);
  const ProgressMode mode = o.quiet                   ? ProgressMode::kOff
                            : ::isatty(STDERR_FILENO) ? ProgressMode::kLive
                            : o.progress              ? ProgressMode::kLines
                                                      : ProgressMode::kOff;
  int worst = kExitOk;
  for (const Job& job : *jobs) {
    if (Interrupted()) return kExitInterrupted;
    int code = VectoriseOne(job, o, mode);
    if (code == kExitInterrupted) return code;
    if (code != kExitOk) worst = kExitFailed;
  }
  return worst;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  auto o = std::make_shared<Options>();
  AddOptions(app, *o);
  return [&app, o] { return Run(app, *o); };
}

const pixtra::cli::Registration reg{
    "vectorise",
    "IN... OUT [options]",
    N_("vektorisiert Rasterdateien zu VAF, DXF, EPS, HPGL, WMF, GEM, Gerber, SVG, PDF oder BMP"),
    Setup,
    {"vectorize"}};

}  // namespace
