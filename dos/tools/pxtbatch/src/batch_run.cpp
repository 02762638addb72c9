/*
 * Runs the whole batch in one pass: the questions fill the settings, then the DAT files are listed
 * once and each goes through the same chain of steps. The steps hand data to each other through
 * work files with fixed names in the current directory, so two batches must not share one. A step
 * that wants to end the run returns a Stop holding the exit code, which is passed up through each
 * caller to Run. The switch word, the file extension and the options file come from the output
 * format question, which is asked only when vectorising.
 */
#include "pxtbatch/batch_run.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/program_start.h"
#include "platform/safe_file.h"
#include "pxtbatch/batch_screen.h"

namespace pixtra::pxtbatch {

namespace fs = std::filesystem;

namespace {

constexpr int kExitCancelled = 3;
constexpr size_t kCopyBlock = 30000;
// Relative names, so they lie in the current directory. The thinning program gets no arguments:
// the batch leaves move.dat for it and takes move.skl as its result, so these two names cannot be
// changed here alone.
constexpr const char* kMoveDat = "move.dat";
constexpr const char* kMoveSkl = "move.skl";
constexpr const char* kOptions = "pxtbatch.opt";
constexpr const char* kBitmap = "pxtbatch.b2";
constexpr const char* kVectors = "pxtbatch.vaf";

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats twice, first to measure and then to write. The first pass uses up its argument list, so
// it gets the copy. A negative result from the measuring pass gives an empty string.
std::string Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, ap);
  va_end(ap);
  return out;
}

// "%12s" counted in characters rather than bytes.
std::string PadLeft(const std::string& text, size_t width) {
  // With width 12, "bild.dat" has 8 characters and gets four blanks in front; a longer name comes
  // back uncut.
  size_t len = TextLength(text);
  return len >= width ? text : std::string(width - len, ' ') + text;
}

// Compares the last four bytes with the ASCII capitals lowered, so "A.DAT" and "a.Dat" both pass,
// and so does a file named just ".dat".
bool HasDatExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".dat";
}

// Reads the leading number and ignores what follows: "12x" gives 12, empty text gives 0, and
// "40000" is held at 32767.
int ValueAsInteger(const std::string& text) {
  long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp(v, -32768L, 32767L));
}

// The program's end with its exit code, or nothing to go on.
using Stop = std::optional<int>;

// Decides what a failed program means: after a Raster step the batch ends whichever key is
// pressed, after Trace or Convert it goes on unless the key is Esc.
enum class StepKind { Raster, Trace, Convert };

class Batch {
 public:
  explicit Batch(BatchEnvironment& env) : env_(env), con_(env.console) {}

  int Run() {
    ShowStartScreen(con_);
    // The condition tests whether a Stop holds a value, not the value itself, so an exit code of 0
    // would end the run as well.
    if (Stop stop = AskDirectories()) return *stop;
    if (Stop stop = AskMethods()) return *stop;
    // Wipes the lists of the previous question. The filter list is the lowest, its closing blank
    // line being on row 23.
    RepaintPattern(con_, 11, 23);
    if (Stop stop = AskParameters()) return *stop;
    if (s_.vectorise) {
      RepaintPattern(con_, 11, 23);
      if (Stop stop = AskOutputFormat()) return *stop;
    }
    con_.GotoXY(1, 25);
    con_.Print("\n");
    // Normalised only after the questions, so the output field can offer the input directory
    // exactly as it was typed.
    inputDir_ = NormaliseDirectory(s_.inputDirectory);
    outputDir_ = NormaliseDirectory(s_.outputDirectory);
    // The list is complete before the first file is processed, so DAT results written into the
    // same directory are not picked up as new input.
    const std::vector<std::string> files = ListDatFiles();
    if (files.empty()) {
      con_.Print("\n\n\n\n !! Keine Files zur Bearbeitung gefunden !! \n\n");
    }
    for (size_t i = 0; i < files.size(); ++i) {
      PrintShaded(con_, "\n" + std::string(79, '#'));
      PrintShaded(con_, "\n###  Bearbeite: " + PadLeft(files[i], 12) +
                            Format(",   File %2d von %2d", static_cast<int>(i + 1),
                                   static_cast<int>(files.size())));
      PrintShaded(con_, "\n###             in Verzeichnis " + inputDir_);
      PrintShaded(con_, "\n" + std::string(79, '#'));
      if (Stop stop = ProcessFile(files[i])) return *stop;
    }
    // Without vectorisation no options file was written in this run; the call with an error code
    // does not throw when there is nothing to remove.
    std::error_code ec;
    fs::remove(kOptions, ec);
    return 0;
  }

 private:
  // Each question repeats until CheckPath accepts the directory or Esc ends the batch. The output
  // field starts with the input directory, so Enter alone puts the results beside the sources.
  Stop AskDirectories() {
    for (;;) {
      ShowField(" Input Directory: ", 12);
      InputResult r = RunInput(con_, 22, 12, "", kDirectoryLimit);
      if (!r.accepted) return kExitCancelled;
      if (CheckPath(r.text)) {
        s_.inputDirectory = r.text;
        break;
      }
    }
    for (;;) {
      ShowField(" Output Directory:", 15);
      InputResult r = RunInput(con_, 22, 15, s_.inputDirectory, kDirectoryLimit);
      if (!r.accepted) return kExitCancelled;
      if (CheckPath(r.text)) {
        s_.outputDirectory = r.text;
        break;
      }
    }
    return std::nullopt;
  }

  // The label is 18 characters wide and ends at column 20. The 57 blanks cover columns 21 to 77:
  // one in front of the input at column 22, 55 for the longest directory, and one for the blank
  // RunInput prints after the text.
  void ShowField(const char* label, int row) {
    con_.GotoXY(3, row);
    con_.SetAttribute(platform::kHighlightAttribute);
    con_.Print(label);
    con_.SetAttribute(platform::kNormalAttribute);
    con_.Print(std::string(57, ' '));
  }

  // Tests a directory by changing into it, so a plain file or a directory that cannot be entered
  // is refused too. The old current directory must be restored before returning, because relative
  // paths and the work files depend on it.
  bool CheckPath(const std::string& typed) {
    const std::string path = typed.empty() ? "." : typed;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    fs::current_path(path, ec);
    // Taken before the change back, which overwrites the error code.
    const bool exists = !ec;
    if (!exists) {
      con_.GotoXY(14, 20);
      con_.Print(" Fehler: Angegebener Pfad existiert nicht ! ");
      con_.ReadKey();
      con_.GotoXY(14, 20);
      // The 45 pattern characters cover the 44 of the message.
      PrintShaded(con_, std::string(45, '#'));
    }
    fs::current_path(here, ec);
    return exists;
  }

  // The list indexes are stored as they are: the filter index becomes the number given to the
  // filter program, and the method index must match the kMethod constants. Reordering the name
  // tables would change what runs.
  Stop AskMethods() {
    Selection filter = RunSelection(
        con_, "Filter:", {std::begin(kFilterNames), std::end(kFilterNames)}, {3, 19, 13, 17}, 0);
    if (!filter.chosen) return kExitCancelled;
    s_.filter = filter.index;
    Selection method =
        RunSelection(con_, "Verfahren:", {std::begin(kMethodNames), std::end(kMethodNames)},
                     {35, 19, 50, 18}, 0);
    if (!method.chosen) return kExitCancelled;
    s_.method = method.index;
    return std::nullopt;
  }

  // Built anew each time the list is shown, so a changed value appears at once. The positions must
  // match the case numbers in AskParameters.
  std::vector<std::string> ParameterItems() const {
    auto onOff = [](bool v) { return v ? "EIN" : "AUS"; };
    return {"-- OK und weiter ---",
            "keine Vektorisierung",
            Format("Kurvenerkennung  %s", onOff(s_.curveRecognition)),
            Format("Kurvenerzeugung  %s", onOff(s_.curveBuilding)),
            Format("Linien glätten   %s", onOff(s_.lineSmoothing)),
            Format("Max.Linienwinkel %3d", s_.maxLineAngle),
            Format("Winkelverkürzung %3d", s_.angleShortening),
            Format("Längenverkürzung %3d", s_.lengthShortening),
            Format("V-Parameter      %1.1f", s_.vParameter)};
  }

  std::string AskValue() {
    con_.GotoXY(42, 17);
    con_.SetAttribute(platform::kHighlightAttribute);
    con_.Print(" Neuer Wert:");
    con_.SetAttribute(platform::kNormalAttribute);
    con_.Print(std::string(8, ' '));
    return RunInput(con_, 55, 17, "", 5).text;  // Esc keeps what was typed
  }

  Stop AskParameters() {
    s_.vectorise = true;
    // Reopens the list on the item just changed instead of at the top.
    int last = 0;
    for (;;) {
      Selection sel = RunSelection(con_, "Parameter:", ParameterItems(), {3, 16, 16, 12}, last);
      if (!sel.chosen) return kExitCancelled;
      last = sel.index;
      switch (sel.index) {
        case 0:
          return std::nullopt;
        case 1:
          // Leaves the loop at once; Run then skips the output format question and with it the
          // options file.
          s_.vectorise = false;
          return std::nullopt;
        case 2:
          s_.curveRecognition = !s_.curveRecognition;
          break;
        case 3:
          s_.curveBuilding = !s_.curveBuilding;
          break;
        case 4:
          s_.lineSmoothing = !s_.lineSmoothing;
          break;
        case 5:
          s_.maxLineAngle = ValueAsInteger(AskValue());
          break;
        case 6:
          s_.angleShortening = ValueAsInteger(AskValue());
          break;
        case 7:
          s_.lengthShortening = ValueAsInteger(AskValue());
          break;
        case 8: {
          double v;
          // Text that does not begin with a number keeps the old value, unlike the integer items,
          // where it gives 0.
          if (std::sscanf(AskValue().c_str(), "%lf", &v) == 1) s_.vParameter = v;
          break;
        }
      }
    }
  }

  // Also writes the options file, because this is the last question and the settings are complete.
  // The same file then serves the tracing of each DAT file, so it has to stay until the loop in
  // Run is done.
  Stop AskOutputFormat() {
    std::vector<std::string> items;
    for (const OutputFormat& f : kOutputFormats) items.push_back(f.menuText);
    Selection sel = RunSelection(con_, "Ausgabeformat:", items, {3, 15, 21, 13}, 0);
    if (!sel.chosen) return kExitCancelled;
    s_.outputFormat = sel.index;
    const std::string text = FormatBatchOptions(s_);
    std::string reason;
    std::FILE* f = platform::OpenWorkFile(kOptions, "w", reason);
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first in the expression so that it happens even after a failed write, and its
    // result counts because buffered data may only be written then.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      con_.Print("\n Fehler: Trace Opt File kann nicht erzeugt werden !");
      if (!reason.empty()) con_.Print("\n    " + reason);
      return kExitCancelled;
    }
    const OutputFormat& format = kOutputFormats[s_.outputFormat];
    // For the letter D the switch text is " VD " and the word taken is "VD".
    switchWord_ = SwitchText(format).substr(1, 2);  // the word between the blanks
    extension_ = format.extension;
    return std::nullopt;
  }

  std::vector<std::string> ListDatFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    // An error in opening or reading the directory ends the loop and keeps the names found so far,
    // so an unreadable directory looks like an empty one.
    for (fs::directory_iterator it(inputDir_, ec), end; !ec && it != end; it.increment(ec)) {
      // Has its own error code, so an entry whose type cannot be read is skipped without ending
      // the loop.
      std::error_code typeEc;
      const std::string name = it->path().filename().string();
      if (HasDatExtension(name) && it->is_regular_file(typeEc)) names.push_back(name);
    }
    // Directory order is unspecified; sorting by bytes makes it repeatable, with "B.DAT" ahead of
    // "a.dat".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) con_.Print("\n" + name);
    return names;
  }

  // The work files have fixed names in a directory others may share, and
  // the results derived names: neither is written through a link.
  Stop CopyFile(const fs::path& from, const fs::path& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::string reason;
    // The target is opened only once the source is open, so a missing source leaves an existing
    // target untouched.
    std::FILE* out = in ? platform::OpenWorkFile(to, "wb", reason) : nullptr;
    if (!in || !out) {
      if (in) std::fclose(in);
      con_.Print(
          Format("\n !! Error:  Kann File %s nicht nach %s kopieren!", from.c_str(), to.c_str()));
      if (!reason.empty()) con_.Print("\n    " + reason);
      return kExitCancelled;
    }
    std::vector<char> block(kCopyBlock);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
      if (std::fwrite(block.data(), 1, n, out) != n) {
        con_.Print(
            Format("\n!! Error: Fehler beim Kopieren von %s nach %s", from.c_str(), to.c_str()));
      }
    }
    std::fclose(in);
    if (std::fclose(out) != 0) {
      con_.Print(
          Format("\n!! Error: Fehler beim Kopieren von %s nach %s", from.c_str(), to.c_str()));
    }
    return std::nullopt;
  }

  // Does not wait unless a key is already there. That first key is dropped, whatever it was, and
  // only Esc as the second key ends the batch.
  Stop EscCheck() {
    if (!con_.KeyWaiting()) return std::nullopt;
    con_.ReadKey();
    con_.Print("\n\n --------------------------------------------------");
    con_.Print("\n Zum Abbrechen nochmals ESC drücken....");
    con_.Print("\n --------------------------------------------------");
    if (con_.ReadKey().code == platform::KeyCode::Escape) return kExitCancelled;
    return std::nullopt;
  }

  // Starts one program of the chain; `ok` tells whether it succeeded.
  Stop RunStep(const char* dosName, std::vector<std::string> args, StepKind kind, bool& ok) {
    const fs::path program = env_.programDirectory / *platform::CompanionForDosName(dosName);
    // The started program has the terminal until Resume, so nothing may be printed through the
    // console between the two calls.
    con_.Suspend();
    platform::ProgramResult r = platform::RunProgram({program, std::move(args), {}, {}, true});
    con_.Resume();
    ok = r.Succeeded();
    if (ok) return std::nullopt;
    if (!r.started) con_.Print("\n " + r.message);
    con_.Print("\n\n --------------------------------------------------");
    con_.Print("\n FEHLER!!  Zum Abbrechen ESC drücken....");
    con_.Print("\n --------------------------------------------------");
    if (con_.ReadKey().code == platform::KeyCode::Escape) return kExitCancelled;
    // The next step would read a work file this program did not finish, so there is no going on.
    if (kind == StepKind::Raster) {
      con_.Print("\n\n Error bei Ausführen eines Programms");
      return kExitCancelled;
    }
    return std::nullopt;
  }

  // With filter 2, contour and DXF the data goes from the input to move.dat, through the filter
  // program with 2 and then 7, on to pxtbatch.b2, pxtbatch.vaf and finally the .DXF file. Without
  // vectorising, the last work file is copied to the output directory instead.
  Stop ProcessFile(const std::string& name) {
    const fs::path input = fs::path(inputDir_) / name;
    const std::string base = BaseName(name);
    const fs::path output = fs::path(outputDir_) / (base + "." + extension_);
    const fs::path datResult = fs::path(outputDir_) / (base + ".DAT");
    const fs::path sklResult = fs::path(outputDir_) / (base + ".SKL");
    // True once move.dat holds this file's data. Later steps then build on it; copying the input
    // again would lose the filter's result.
    bool workFile = false;
    bool ok = false;
    std::error_code ec;

    if (s_.filter > 0) {
      // The filter gets a copy, so the user's input file is not what it works on.
      if (Stop stop = CopyFile(input, kMoveDat)) return stop;
      PrintSeparator(con_);
      if (Stop stop =
              RunStep("FILTER.EXE", {std::to_string(s_.filter), kMoveDat}, StepKind::Raster, ok)) {
        return stop;
      }
      workFile = true;
    }
    if (Stop stop = EscCheck()) return stop;
    if (s_.method == kMethodContour) {
      if (!workFile) {
        if (Stop stop = CopyFile(input, kMoveDat)) return stop;
        workFile = true;
      }
      PrintSeparator(con_);
      if (Stop stop = RunStep("FILTER.EXE", {"7", kMoveDat}, StepKind::Raster, ok)) return stop;
    }
    if (Stop stop = EscCheck()) return stop;
    if (s_.method == kMethodThinning) {
      if (!workFile) {
        if (Stop stop = CopyFile(input, kMoveDat)) return stop;
        workFile = true;
      }
      PrintSeparator(con_);
      if (Stop stop = RunStep("SKELETT.EXE", {}, StepKind::Raster, ok)) return stop;
      // The thinned picture is in move.skl from here on.
      fs::remove(kMoveDat, ec);
    }
    if (Stop stop = EscCheck()) return stop;

    const bool thinned = s_.method == kMethodThinning;
    if (s_.vectorise) {
      // Thinning is asked first because workFile is still true after it although move.dat is gone.
      // With neither filter nor method the input is read directly.
      const fs::path source = thinned ? fs::path(kMoveSkl) : workFile ? fs::path(kMoveDat) : input;
      if (int code = env_.writeBitmap(source, kBitmap)) return code;
      PrintSeparator(con_);
      bool traced = false;
      if (Stop stop =
              RunStep("TRACE.EXE", {kBitmap, kVectors, kOptions}, StepKind::Trace, traced)) {
        return stop;
      }
      fs::remove(kBitmap, ec);
      PrintSeparator(con_);
      if (Stop stop = EscCheck()) return stop;
      // After a failed trace that the user chose to pass over there are no vectors to convert, and
      // the batch moves on to the next file.
      if (traced) {
        const std::string settings = "-s:" + (env_.programDirectory / "convert.inf").string();
        if (Stop stop = RunStep("CONVERT.exe", {switchWord_, kVectors, output.string(), settings},
                                StepKind::Convert, ok)) {
          return stop;
        }
      }
      fs::remove(kVectors, ec);
    } else if (thinned) {
      if (Stop stop = CopyFile(kMoveSkl, sklResult)) return stop;
    } else if (workFile) {
      // With no filter, no method and no vectorising no branch applies, and the file produces no
      // output.
      if (Stop stop = CopyFile(kMoveDat, datResult)) return stop;
    }
    fs::remove(kMoveDat, ec);
    if (Stop stop = EscCheck()) return stop;
    fs::remove(kMoveSkl, ec);
    return std::nullopt;
  }

  BatchEnvironment& env_;
  platform::Console& con_;
  BatchSettings s_;
  std::string inputDir_;
  std::string outputDir_;
  // This and the extension stay empty when vectorising is off; the output path built from them is
  // then not used.
  std::string switchWord_;
  std::string extension_;
};

}  // namespace

std::string BaseName(const std::string& fileName) {
  // "bild.v2.dat" gives "bild.v2". A name whose only dot is the first character is kept whole, so
  // the result is not empty for ".dat".
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string NormaliseDirectory(std::string directory) {
  if (directory.empty()) return ".";
  // The size check keeps a lone "/" as the root directory. Only one separator is removed, so "a//"
  // becomes "a/".
  if (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) {
    directory.pop_back();
  }
  return directory;
}

int RunBatch(BatchEnvironment& env) { return Batch(env).Run(); }

}  // namespace pixtra::pxtbatch
