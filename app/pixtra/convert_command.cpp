// pixtra convert [CODE] SRC DST: the vector converter from the user's command,
// with the formats from the file names when no code is given.

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "command.h"
#include "convert/convert.h"
#include "messages.h"
#include "output_settings.h"
#include "platform/interrupt.h"

namespace {

namespace fs = std::filesystem;
namespace cv = pixtra::convert;
using pixtra::cli::Format;
using pixtra::cli::Tr;
using pixtra::cli::TrMessage;

struct Extension {
  const char* name;
  char letter;
};
// Names are lower case and without the dot, as LetterOf compares them. Several may share a letter:
// plt, hp and hpgl are all P.
constexpr Extension kExtensions[] = {
    {"vaf", 'V'}, {"gem", 'G'}, {"wmf", 'W'}, {"plt", 'P'}, {"hp", 'P'},  {"hpgl", 'P'},
    {"dxf", 'D'}, {"eps", 'E'}, {"gbr", 'R'}, {"bmp", 'B'}, {"svg", 'S'}, {"pdf", 'F'},
};

// The converter's letter for the file's extension; 0 for none.
char LetterOf(const fs::path& file) {
  std::string ext = file.extension().string();
  // extension() keeps the dot, so ".VAF" becomes "VAF", then "vaf", and finds V. A name without an
  // extension leaves "", which matches no entry.
  if (!ext.empty()) ext.erase(0, 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Extension& e : kExtensions) {
    if (ext == e.name) return e.letter;
  }
  return 0;
}

struct Arguments {
  std::vector<std::string> files;  // [CODE] SRC DST
  pixtra::cli::OutputOptions output;
};

// Returns the status it is given, so that a caller can report and leave in one statement.
int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "pixtra convert: %s\n", message.c_str());
  return status;
}

// Device and inode also match when the two names are spelled differently or are links to one file.
// A target that does not exist yet makes stat fail, which counts as different.
bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int Run(const Arguments& a) {
  if (a.files.size() != 2 && a.files.size() != 3) {
    return Fail(Tr("QUELLE und ZIEL fehlen (pixtra convert --help)"), pixtra::cli::kExitUsage);
  }
  cv::ConvertJob job;
  // Counted from the end, so the same lines serve with and without a code.
  job.source = a.files[a.files.size() - 2];
  job.target = a.files.back();
  std::string code;
  if (a.files.size() == 3) {
    code = a.files[0];
  } else {
    const char from = LetterOf(job.source), to = LetterOf(job.target);
    if (!from || !to) {
      return Fail(Format(Tr("das Format von %s ist an der Endung nicht zu erkennen; CODE angeben "
                            "(pixtra convert --help)"),
                         (!from ? job.source : job.target).c_str()),
                  pixtra::cli::kExitUsage);
    }
    // From a.vaf and b.dxf this makes "VD". The pair still passes through ParseCode like a typed
    // code.
    code = {from, to};
  }
  cv::Result<cv::ConversionCode> parsed = cv::ParseCode(code);
  if (!parsed.ok()) return Fail(TrMessage(parsed.message()), pixtra::cli::kExitUsage);
  job.code = parsed.value();
  // Tested before the conversion starts, because writing the target would destroy the source.
  if (SameFile(job.source, job.target)) {
    return Fail(Format(Tr("die Ausgabe %s ist die Eingabe %s; nichts wurde geschrieben"),
                       job.target.c_str(), job.source.c_str()),
                pixtra::cli::kExitUsage);
  }
  job.settings = pixtra::cli::ApplyOutputOptions({}, a.output, 0, 0);
  pixtra::platform::CatchInterrupts();
  job.cancel = pixtra::platform::InterruptFlag();
  cv::Status status = cv::RunConversion(job);
  // Asked before the status, so an interrupted run ends with 130 whatever the conversion itself
  // reported.
  if (pixtra::platform::Interrupted())
    return Fail(Tr("abgebrochen"), pixtra::cli::kExitInterrupted);
  if (!status.ok()) return Fail(TrMessage(status.message()), pixtra::cli::kExitFailed);
  return pixtra::cli::kExitOk;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  // Parsing happens after Setup has returned. The returned function shares ownership, which keeps
  // the values bound below alive until Run reads them.
  auto a = std::make_shared<Arguments>();
  app.footer(
      Tr("CODE: Buchstabe des Quellformats und des Zielformats, z.B. VD;\n"
         "ohne CODE nach den Endungen.\n"
         "Quellen: V .vaf, G .gem, W .wmf, P .plt/.hp/.hpgl, D .dxf, E .eps\n"
         "Ziele: dieselben, dazu R .gbr (Gerber), B .bmp, S .svg, F .pdf\n"));
  // The option is not marked as required, so a command line without any files reaches Run, which
  // answers with the usage status.
  app.add_option("[CODE] SRC DST", a->files, Tr("Umwandlungscode (wahlweise), Quelle und Ziel"))
      ->expected(2, 3);
  pixtra::cli::AddOutputOptions(app, a->output, false);
  return [a] { return Run(*a); };
}

const pixtra::cli::Registration reg{
    "convert", "[CODE] SRC DST [options]",
    N_("wandelt Vektordateien um (VAF, GEM, WMF, HPGL, DXF, EPS zu diesen, Gerber, BMP, SVG, PDF)"),
    Setup};

}  // namespace
