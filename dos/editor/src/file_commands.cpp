#include "editor/file_commands.h"

#include <cstdio>

#include "editor/editor.h"
#include "editor/external_programs.h"
#include "editor/file_selector.h"

namespace pixtra::editor {
namespace {

void Say(Editor& e, int column, int row, int w, const std::string& text) {
  e.Dialog().Beep();
  e.Driver().SetTextMode(3);
  e.Dialog().MessageBox(column, row, w, 5, text);
  e.Dialog().WaitClick();
}

std::string Code4(int code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%4d", code);
  return buf;
}

void DiscardKeys(pc::Pc& pc) {
  while (pc.keyboard.KeyAvailable()) pc.keyboard.ReadKey();
}

// Box, label and field at `row`; the typed text, or nullopt for a right click.
bool AskName(Editor& e, int row, std::string_view label, const std::string& preset,
             std::string& typed) {
  DiscardKeys(e.Pc());
  e.Mouse().Hide();
  e.Driver().SetTextMode(3);
  e.Dialog().Box(9, row - 2, 62, 5);
  e.Driver().Text(13, row, std::string(label) + preset.substr(0, 40) + "«");
  e.Mouse().Show();
  typed = preset.substr(0, 40);
  return e.Dialog().InputField(FieldKind::FileName, 25, row, typed) == 1;
}

}  // namespace

std::string EnterFileName(Editor& e, int table, int format, const std::string& preset) {
  std::string typed;
  if (!AskName(e, 34, "Bildname  = ", preset, typed)) return {};
  const std::string result =
      ComposeFileName(typed, FormatExtension(table, format), e.State().currentDirectory);
  e.Mouse().Hide();
  e.Driver().Text(25, 34, result.substr(0, 40) + " ");
  e.Mouse().Show();
  return result;
}

void SaveImage(Editor& e) {
  const std::string remembered = e.State().imageFileName;
  const int index = ChooseFormat(e.Driver(), e.Mouse(), e.Dialog(), 1, "BILDDATEI SPEICHERN");
  if (index == 0) return;
  if (index == 19 || index == 20) {
    ConvertVectors(e, index);
    return;
  }
  if (e.Store().Metrics().Empty()) {
    Say(e, 24, 20, 34, "Es ist kein Bild geladen .");
    return;
  }
  if (index < 11) {
    Say(e, 20, 20, 42, "Dieser Befehl ist noch nicht verfügbar.");
    return;
  }
  if (e.State().vectors.lineCount == 0 && !e.State().specialVectorisation) {
    Say(e, 24, 38, 34, "Keine Vektordaten vorhanden!");
    return;
  }
  const std::string dir = e.State().currentDirectory.substr(0, 30);
  const std::string target = EnterFileName(e, 1, index, dir + SplitFileName(remembered).name);
  if (target.empty()) {
    e.State().imageFileName = remembered;
    return;
  }
  const pc::Dos::Resolved r = e.Pc().dos.Resolve(target);
  std::error_code ec;
  if (!r.error && std::filesystem::exists(r.host, ec)) {
    e.Mouse().Hide();
    e.Dialog().Box(11, 36, 58, 5);
    e.Driver().Text(14, 38, "Datei existiert schon !   Überschreiben ?  ( J/N )");
    e.Mouse().Show();
    for (;;) {
      const Click c = e.Dialog().WaitClick();
      if (c.button == 1 || (c.button == 0 && c.key == 'J')) break;
      if (c.button == 2 || (c.button == 0 && c.key == 'N')) return;
    }
  }
  e.Mouse().SetCursor(kDiskCursor);
  const int error = SaveVectors(e, index, target);
  e.Mouse().SetCursor(kArrowCursor);
  if (error != 0)
    Say(e, 20, 36, 42, "# FEHLER BEIM ABSPEICHERN! #   (" + Code4(error) + ")");
  else
    e.State().imageFileName = target;
}

void ConvertVectors(Editor& e, int kind) {
  const int source = ChooseVectorFormat(e.Driver(), e.Mouse(), e.Dialog(), "Quell-Format wählen");
  if (source == 0) return;
  const int target =
      kind == 20 ? ChooseVectorFormat(e.Driver(), e.Mouse(), e.Dialog(), "Ziel-Format wählen") : 7;
  if (target == 0) return;
  const bool supported =
      source >= 11 && source <= 16 && ((target >= 11 && target <= 16) || kind == 19);
  if (!supported || VectorFormatByIndex(source) == nullptr ||
      VectorFormatByIndex(target) == nullptr) {
    Say(e, 10, 20, 60, "Die ausgewählte Konvertierung wird nicht unterstützt !");
    return;
  }
  if (source == target) {
    Say(e, 10, 20, 60, "Quell- und Ziel-Format sind gleich, keine Umwandlung !");
    return;
  }
  const std::string from = EnterFileName(e, 1, source, e.State().currentDirectory);
  if (from.empty()) return;
  const SplitName split = SplitFileName(from);
  std::string typed;
  if (!AskName(e, 39, "Zieldatei = ", split.directory + split.name, typed) ||
      !e.Dialog().EndedByEnter())
    return;
  const SplitName t = SplitFileName(typed);
  const std::string to =
      t.directory + t.name + "." + std::string(VectorFormatByIndex(target)->extension);
  e.Mouse().Hide();
  e.Driver().Text(25, 39, to.substr(0, 40) + " ");
  e.Mouse().Show();
  e.Mouse().SetCursor(kDiskCursor);
  int exitCode = 0;
  const uint16_t err =
      e.Pc().dos.Exec("CONVERT.EXE",
                      ConvertCommandLine(VectorFormatByIndex(source)->letter,
                                         VectorFormatByIndex(target)->letter, from, to),
                      exitCode);
  e.Mouse().SetCursor(kArrowCursor);
  const int error = err != 0 ? err : exitCode;
  if (error != 0) Say(e, 20, 36, 42, "# FEHLER BEIM KONVERTIEREN! #  (" + Code4(error) + ")");
}

}  // namespace pixtra::editor
