/*
 * Hands the image or its vectors to separate DOS programs and takes their results back. The menu
 * functions ask which method is wanted; RunTrace and RunFilterOrSkeleton then write an exchange
 * file from the image's work file, leave the graphics screen, run the program, rebuild the screen
 * and check the outcome before using it. The export and import functions return 0 or a DOS error
 * number, which DosErrorText puts into words for some codes. The flag specialVectorisation records
 * whose vectors are current and so decides what SaveVectors hands to the converter.
 */
#include "editor/external_programs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "editor/editor.h"
#include "editor/neighbourhood.h"
#include "pc/font.h"
#include "platform/safe_file.h"
#include "raster/dat_file.h"
#include "raster/vectoriser_bitmap.h"

namespace pixtra::editor {
namespace {

void Print(pc::Pc& pc, std::string_view utf8) { pc.dos.WriteConsole(pc::ToCodePage437(utf8)); }

// Leaves the graphics screen for a started program's console.
void EnterTextScreen(Editor& e, std::string_view announcement) {
  // ReenterGraphics must follow before any dialog is drawn again. The pointer is hidden first,
  // while the graphics screen is still there.
  e.Mouse().Hide();
  e.Driver().Restore();
  e.State().graphicsActive = false;
  Print(e.Pc(), "\n\r" + std::string(announcement) + "\n\r");
}

// Keys typed while the program ran are dropped first, or one of them would answer the prompt
// before the user has read the output.
void WaitForKey(pc::Pc& pc) {
  while (pc.keyboard.KeyAvailable()) pc.keyboard.ReadKey();
  pc.keyboard.ReadKey();
}

// Back to graphics with an empty white window and the pointer.
void ReenterGraphics(Editor& e) {
  GraphicsDriver& d = e.Driver();
  d.SetGraphicsMode();
  // Page 0 comes last so that it stays the drawing page.
  for (int page : {1, 0}) {
    d.SelectDrawingPage(page);
    d.FillPage(0);
  }
  e.State().graphicsActive = true;
  e.Mouse().Reset();
  e.Mouse().SetCoordinateDisplay(false);
  std::fill(e.Store().WindowView().begin(), e.Store().WindowView().end(), 255);
  e.Store().ShowWindow();
  e.Mouse().Show();
}

}  // namespace

std::string_view DosErrorText(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden !";
    case 3:
      return "Pfad nicht gefunden !";
    case 5:
      return "Zugriff verweigert !";
    case 6:
      return "Unzulässiger Zeiger !";
    case 8:
      return "Nicht genug Speicher vorhanden !";
    case 10:
      return "Falsches ENVIROMENT !";
    case 11:
      return "Falsches Format !";
    case 18:
      return "Keine weiteren Dateien !";
    default:
      return {};
  }
}

// Writes the region as a bitmap for TRACE.EXE and returns 0 or a DOS error number: 11 for an empty
// image, 5 when reading or writing fails. Commit is reached only after the header and all rows
// have been written; on a failure the new file is discarded.
int WriteTraceBitmap(pc::Pc& pc, const ImageStore& store, const Region& r,
                     const std::string& dosName) {
  const ImageMetrics& m = store.Metrics();
  if (m.Empty()) return 11;
  // The corners may come in any order and lie outside the image; both ends are inclusive. On an
  // image 640 wide, x from 700 to -5 becomes 0..639, so w is 640.
  const int x1 = std::clamp(std::min(r.x1, r.x2), 0, m.width - 1);
  const int x2 = std::clamp(std::max(r.x1, r.x2), 0, m.width - 1);
  const int y1 = std::clamp(std::min(r.y1, r.y2), 0, m.height - 1);
  const int y2 = std::clamp(std::max(r.y1, r.y2), 0, m.height - 1);
  const auto w = static_cast<uint32_t>(x2 - x1 + 1);
  const auto h = static_cast<uint32_t>(y2 - y1 + 1);

  const pc::Dos::Resolved target = pc.dos.Resolve(dosName);
  if (target.error != pc::dos_error::kNone) return target.error;
  int handle = -1;
  if (const uint16_t err = pc.dos.Open(store.WorkFile(), pc::Dos::Access::Read, handle)) return err;
  platform::ReplacementFile out;
  std::FILE* f = out.Open(target.host) ? out.File() : nullptr;
  if (f == nullptr) {
    pc.dos.Close(handle);
    return 5;
  }
  // The image's resolution in pixels per metre, where it has one.
  const bool resolved = m.dpiX > 0 && m.dpiY > 0;
  // 39.37 inches make a metre: 300 dpi gives 11811. Both values are 0 unless the image has a
  // resolution in both directions.
  const auto ppm = [&](uint16_t dpi) {
    return resolved ? static_cast<int32_t>(std::lround(dpi * 39.37)) : 0;
  };
  const auto header = raster::VectoriserBitmapHeader(w, h, ppm(m.dpiX), ppm(m.dpiY));
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  std::vector<uint8_t> row(m.bytesPerRow);
  // The region's part of a row, moved to start on a byte; the bits past its
  // end are cleared, as the file's padding pixels are 0.
  std::vector<uint8_t> section((w + 7) / 8);
  const auto first = static_cast<size_t>(x1 / 8);
  const int shift = x1 % 8;
  // Keeps the leading w % 8 bits of the last byte: w = 10 gives 0xC0, two pixels; a multiple of 8
  // keeps the whole byte.
  const auto tail = static_cast<uint8_t>(w % 8 ? 0xFF << (8 - w % 8) : 0xFF);
  std::vector<uint8_t> line(raster::VectoriserRowBytes(w), 0);
  // Rows bottom-up; each pixel's low bit is the image bit (0 black).
  for (int y = y2; ok && y >= y1; --y) {
    int64_t at = 0;
    size_t got = 0;
    // The work file has no header, so row y starts at y * bytesPerRow, computed in 64 bits to hold
    // for large images. Each row needs its own seek because the rows are taken in reverse, and a
    // short read counts as a failure.
    if (pc.dos.Seek(handle, static_cast<int64_t>(y) * m.bytesPerRow, 0, at) ||
        pc.dos.Read(handle, {row.data(), row.size()}, got) || got != row.size()) {
      ok = false;
      break;
    }
    for (size_t i = 0; i < section.size(); ++i) {
      const size_t k = first + i;
      const unsigned next = k + 1 < row.size() ? row[k + 1] : 0;
      // For x1 = 13, first is 1 and shift is 5: the low 3 bits of byte 1 and the top 5 bits of
      // byte 2 make the first output byte. With shift 0, next >> 8 is 0 and the byte is copied
      // unchanged.
      section[i] = static_cast<uint8_t>(row[k] << shift | next >> (8 - shift));
    }
    section.back() &= tail;
    raster::SpreadBits(section, line.data());
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  pc.dos.Close(handle);
  if (!ok || !out.Commit()) {
    out.Discard();
    return 5;
  }
  return 0;
}

std::string TraceCommandLine(const std::string& bitmapFile, const std::string& vectorFile) {
  return bitmapFile + vectorFile + std::string(kTraceOptionsFile);
}

// Returns true only when a vector file from this run has been accepted and drawn. A missing
// program, a cancelled settings screen or a failure returns false with specialVectorisation as it
// was, so the flag does not switch to vectors that were never made.
bool RunTrace(Editor& e, const Region& region) {
  pc::Pc& pc = e.Pc();
  Dialogs& dialogs = e.Dialog();
  EditorState& state = e.State();
  if (!pc.dos.ProgramAvailable("TRACE.EXE")) {
    dialogs.Beep();
    dialogs.MessageBox(11, 34, 58, 5, "Fehler ! Programm nicht vorhanden : TRACE.EXE");
    dialogs.WaitClickWithPointer();
    return false;
  }
  const bool start = TraceSettingsScreen(e.Driver(), e.Mouse(), dialogs, state.traceOptions,
                                         state.traceOptionsChanged);
  if (!start) return false;
  if (state.traceOptionsChanged) {
    std::string message;
    WriteTraceOptions(pc.dos, state.traceOptions, message);
    state.traceOptionsChanged = false;
  }

  const std::string& bitmap = state.workFiles[4];
  const std::string& vectors = state.workFiles[5];
  e.Mouse().SetCursor(kDiskCursor);
  const int exported = WriteTraceBitmap(pc, e.Store(), region, bitmap);
  e.Mouse().SetCursor(kArrowCursor);
  if (exported != 0) {
    std::fill(e.Store().WindowView().begin(), e.Store().WindowView().end(), 255);
    e.Store().ShowWindow();
    e.Dialog().Report(18, 36, 46, "# Kann Funktion nicht ausführen. #");
    return false;
  }

  // A vector file left by an earlier run must not pass for this run's.
  const pc::Dos::Resolved vectorHost = pc.dos.Resolve(vectors);
  std::error_code ec;
  const auto before = vectorHost.error ? std::filesystem::file_time_type{}
                                       : std::filesystem::last_write_time(vectorHost.host, ec);
  // Taken before the start, as the check after the run compares against this state.
  const bool existedBefore = !vectorHost.error && std::filesystem::exists(vectorHost.host, ec);

  EnterTextScreen(e, "   Spezial-Vektorisierung wird gestartet ....");
  int exitCode = 0;
  const uint16_t err = pc.dos.Exec("TRACE.EXE", TraceCommandLine(bitmap, vectors), exitCode);
  if (err == 0) {
    Print(pc, "\n\n\r   Spezial-Vektorisierung beendet, Taste drücken ....\r");
    WaitForKey(pc);
  }
  // Needed whether or not the program could be started: the reports below are drawn on the
  // graphics screen.
  ReenterGraphics(e);

  std::string failure;
  if (err != 0) {
    failure = std::string(DosErrorText(err));
  } else if (exitCode != 0) {
    failure = "Programm endete mit Fehler " + std::to_string(exitCode) + " !";
  } else {
    const bool there = !vectorHost.error && std::filesystem::is_regular_file(vectorHost.host, ec);
    // A file that was not there before counts at once, an older one only when its write time has
    // changed. Otherwise the run is reported as "file not found", even though TRACE.EXE ended with
    // 0.
    const bool fresh = there && (!existedBefore ||
                                 std::filesystem::last_write_time(vectorHost.host, ec) != before);
    if (!there || !fresh) failure = std::string(DosErrorText(2));
  }
  if (!failure.empty()) {
    e.Dialog().Report(5, 30, 74, "Fehler bei Vektorisierung : " + failure);
    e.Store().LoadWindow(e.Store().X0(), e.Store().Y0(), e.Store().X0() + e.Store().Ws() - 1,
                         e.Store().Y0() + e.Store().Hs() - 1);
    return false;
  }
  // The vectors are now those of the trace vector file: the view starts
  // afresh and the drawing is shown at once, which counts them anew.
  e.Store().SetOffset(0, 0);
  e.Store().ResetSectionFrame();
  e.Store().LoadWindowAtOffset();
  state.vectors.lineCount = state.vectors.polylineCount = 0;
  // From now on SaveVectors passes on the trace vector file as it stands instead of writing it
  // from the polylines.
  state.specialVectorisation = true;
  e.Mouse().SetCursor(kArrowCursor);
  e.Vectors().ShowVafFile(false);
  return true;
}

}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

// A menu box of 14 rows: 1 (left button or key 1), 2 (right button or key
// 2), or 0 for Esc. Once answered the box goes and the screen is what it
// was before, so what follows (the trace settings, a report) does not
// stand on a menu that no longer applies.
int Menu(Editor& e, int column, int row, int w, int titleColumn, std::string_view title,
         std::string_view answer1, std::string_view answer2) {
  GraphicsDriver& d = e.Driver();
  e.Mouse().SetCoordinateDisplay(false);
  e.Mouse().Hide();
  // Read while the pointer is hidden, so that the pointer does not become part of the saved
  // picture and reappear when it is put back.
  std::vector<uint8_t> under(static_cast<size_t>(kViewBytesPerRow) * d.Rows());
  d.ReadScreen(kViewBytesPerRow, d.Rows(), under.data());
  const int mode = d.TextMode();
  d.SetTextMode(3);
  e.Dialog().Box(column, row, w, 14);
  // The text rows are absolute and do not follow `row`: they fit a box that starts at row 19,
  // whose inside runs from 21 to 30. A caller with another row would need these changed as well.
  d.Text(titleColumn, 22, title);
  d.Text(titleColumn, 25, std::string("1 ( linke  Maustaste  ) = ") + std::string(answer1));
  d.Text(titleColumn, 27, std::string("2 ( rechte Maustaste  ) = ") + std::string(answer2));
  d.Text(titleColumn, 29, "ESC-Taste               = Abbruch");
  d.SetTextMode(mode);
  e.Mouse().Show();
  int answer = -1;
  while (answer < 0) {
    const Click c = e.Dialog().WaitClick();
    if (c.button == 1 || (c.button == 0 && c.key == '1')) answer = 1;
    if (c.button == 2 || (c.button == 0 && c.key == '2')) answer = 2;
    if (c.button == 0 && c.key == 27) answer = 0;
  }
  e.Mouse().Hide();
  d.ShowBuffer(kViewBytesPerRow, d.Rows(), under.data());
  e.Mouse().Show();
  return answer;
}

}  // namespace

// Copies the whole image, top row first, behind a DAT header; unlike WriteTraceBitmap it takes no
// region and leaves the packed bits as they are. If the output cannot be opened, `ok` skips the
// copying, so the work file is still closed below and 5 is returned.
int ExportForTool(pc::Pc& pc, const ImageStore& store) {
  const ImageMetrics& m = store.Metrics();
  if (m.Empty()) return 11;
  const pc::Dos::Resolved target = pc.dos.Resolve(kToolInputFile);
  if (target.error != pc::dos_error::kNone) return target.error;
  int handle = -1;
  if (const uint16_t err = pc.dos.Open(store.WorkFile(), pc::Dos::Access::Read, handle)) return err;
  platform::ReplacementFile out;
  std::FILE* f = out.Open(target.host) ? out.File() : nullptr;
  bool ok = f != nullptr;
  if (ok) {
    const auto header = raster::EncodeDatHeader({m.width, m.height, m.dpiX, m.dpiY});
    ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  }
  std::vector<uint8_t> block(kBufferBytes - kBufferBytes % m.bytesPerRow);
  for (size_t left = static_cast<size_t>(m.height) * m.bytesPerRow; ok && left > 0;) {
    size_t got = 0;
    const size_t want = std::min(left, block.size());
    // Only a full read and a full write keep the loop going; the last block is cut to what is
    // left.
    ok = pc.dos.Read(handle, {block.data(), want}, got) == 0 && got == want &&
         std::fwrite(block.data(), 1, got, f) == got;
    left -= got;
  }
  pc.dos.Close(handle);
  if (!ok || !out.Commit()) {
    out.Discard();
    return 5;
  }
  return 0;
}

// For k = 0 the result is expected in the very file ExportForTool wrote, otherwise in the skeleton
// file. Returns 2 when the file is missing, 11 when its header or size does not fit and 5 when
// opening or importing fails.
int ImportFromTool(pc::Pc& pc, ImageStore& store, int k) {
  const pc::Dos::Resolved source = pc.dos.Resolve(k == 0 ? kToolInputFile : kSkeletonFile);
  std::error_code ec;
  if (source.error || !std::filesystem::is_regular_file(source.host, ec)) return 2;
  std::FILE* f = std::fopen(source.host.c_str(), "rb");
  if (f == nullptr) return 5;
  std::array<uint8_t, raster::kDatHeaderSize> head{};
  if (std::fread(head.data(), 1, head.size(), f) != head.size()) {
    std::fclose(f);
    return 11;
  }
  const raster::DatHeader h = raster::ParseDatHeader(head);
  const uint64_t rowBytes = raster::DatBytesPerRow(h.width);
  const auto size = std::filesystem::file_size(source.host, ec);
  // Sizes are multiplied in 64 bits, so large header values cannot wrap round to a small product.
  // A file that is too short is refused here, before the store is touched; extra bytes at the end
  // are accepted.
  if (h.width == 0 || h.height == 0 || ec || size < raster::kDatHeaderSize + rowBytes * h.height) {
    std::fclose(f);
    return 11;
  }
  bool short_read = false;
  const bool imported =
      store.ImportImage(h.width, h.height, h.xDpi, h.yDpi, [&](int, uint8_t* row) {
        if (std::fread(row, 1, rowBytes, f) != rowBytes) {
          short_read = true;
          // The callback returns nothing and so cannot stop the import. It hands over white rows
          // instead, and the flag makes the whole import fail afterwards, when the store is reset.
          std::fill(row, row + rowBytes, 255);
        }
      });
  std::fclose(f);
  if (!imported || short_read) {
    store.ResetImage();
    return 5;
  }
  return 0;
}

void FilterMenu(Editor& e) {
  const int answer =
      Menu(e, 15, 19, 50, 19, "Filtertyp wählen :", "einfacher Filter", "Spezial-Filter");
  if (answer == 1)
    NeighbourhoodOperation(NeighbourhoodType::SimpleFilter, e.Pc(), e.Driver(), e.Mouse(),
                           e.Dialog(), e.Store());
  if (answer == 2) RunFilterOrSkeleton(e, 0);
}

void ContourMenu(Editor& e) {
  const int answer = Menu(e, 14, 19, 52, 18, "Konturtyp wählen :", "Kontur", "Skelettierung");
  if (answer == 1)
    NeighbourhoodOperation(NeighbourhoodType::Contour, e.Pc(), e.Driver(), e.Mouse(), e.Dialog(),
                           e.Store());
  if (answer == 2) RunFilterOrSkeleton(e, 1);
}

void VectoriseMenu(Editor& e) {
  e.Mouse().SetCursor(kFrameCursor);
  // The region is framed before the menu, since both methods need it; without a valid frame no
  // menu appears.
  const ImageStore::Framed framed = e.Store().FrameRegion();
  e.Mouse().SetCursor(kArrowCursor);
  if (!framed.ok) return;
  const int answer =
      Menu(e, 14, 19, 52, 18, "Vektorisierung wählen :", "PXT-Vekt.", "Spezial-Vekt.");
  if (answer == 1) {
    e.Vectoriser().Run(framed.region);
    // Makes SaveVectors write from the polylines again. RunTrace sets the flag itself, and only on
    // success.
    e.State().specialVectorisation = false;
    e.Vectors().ShowPolylines(false);
  }
  if (answer == 2) RunTrace(e, framed.region);
}

// k = 0 runs the filter, 1 the skeleton program. The program is looked for before anything is
// written, and its result is read only when it could be started and ended with 0; otherwise the
// image is loaded into the window again unchanged.
void RunFilterOrSkeleton(Editor& e, int k) {
  pc::Pc& pc = e.Pc();
  const std::string program = k == 0 ? "FILTER.EXE" : "SKELETT.EXE";
  if (!pc.dos.ProgramAvailable(program)) {
    e.Dialog().Beep();
    e.Dialog().MessageBox(11, 34, 58, 5, "Fehler ! Programm nicht vorhanden : " + program);
    e.Dialog().WaitClickWithPointer();
    return;
  }
  e.Mouse().SetCursor(kDiskCursor);
  const int exported = ExportForTool(pc, e.Store());
  if (exported != 0) {
    std::fill(e.Store().WindowView().begin(), e.Store().WindowView().end(), 255);
    e.Store().ShowWindow();
    e.Dialog().Report(18, 36, 46, "# Kann Funktion nicht ausführen. #");
    e.Mouse().SetCursor(kArrowCursor);
    return;
  }
  const char* name = k == 0 ? "Spezial-Filter" : "Skelettierung ";
  EnterTextScreen(e, std::string("   ") + name + " wird gestartet ....");
  // The skeleton must come from this run, never from an earlier one.
  if (k == 1) pc.dos.Delete(kSkeletonFile);
  // FILTER.EXE asks on its console which filter the user wants.
  int exitCode = 0;
  const uint16_t err = pc.dos.Exec(
      program, "", exitCode, k == 0 ? pc::Dos::ExecInput::Keyboard : pc::Dos::ExecInput::None);
  if (err == 0) {
    Print(pc, std::string("\n\n\r   ") + name + " beendet, Taste drücken ....");
    WaitForKey(pc);
  }
  ReenterGraphics(e);
  const std::string failureTitle = k == 0 ? "Fehler bei Filter : " : "Fehler bei Skelettierung : ";
  if (err != 0 || exitCode != 0) {
    const std::string why = err != 0
                                ? std::string(DosErrorText(err))
                                : "Programm endete mit Fehler " + std::to_string(exitCode) + " !";
    e.Dialog().Report(k == 0 ? 5 : 3, 30, 74, failureTitle + why);
    e.Store().LoadWindowAtOffset();
    e.Mouse().SetCursor(kArrowCursor);
    return;
  }
  e.Mouse().SetCursor(kDiskCursor);
  const int imported = ImportFromTool(pc, e.Store(), k);
  e.Mouse().SetCursor(kArrowCursor);
  if (imported != 0) {
    char code[8];
    // At least four places, so error 11 is shown as "(  11)".
    std::snprintf(code, sizeof code, "%4d", imported);
    e.Dialog().Report(20, 36, 42, std::string("# FEHLER BEIM EINLESEN #   (") + code + ")");
  }
}

// Gives null for an unknown index and also for a format the converter has no letter for.
const FormatRow* VectorFormatByIndex(int index) {
  const FormatRow* f = FindFormat(1, index);
  return f != nullptr && f->converterLetter != 0 ? f : nullptr;
}

std::string ConvertCommandLine(char from, char to, const std::string& source,
                               const std::string& target) {
  // The braces join two characters; in parentheses they would mean a count and a fill character.
  // 'V' and 'X' with A and B give "VX A B".
  return std::string{from, to} + " " + source + " " + target;
}

// Returns 0 only when the converter was started and ended with 0; otherwise a DOS error number or
// the converter's own exit code. Formats below index 11 are refused with 11.
int SaveVectors(Editor& e, int index, const std::string& target) {
  const FormatRow* format = VectorFormatByIndex(index);
  if (format == nullptr || index < 11) return 11;
  const std::string& vaf = e.State().workFiles[5];
  // After a special vectorisation this step must be skipped: the trace result is in the same file
  // and would be overwritten by the polylines.
  if (!e.State().specialVectorisation && !e.Vectors().WriteVafFromPolylines(vaf)) return 5;
  int exitCode = 0;
  const uint16_t err = e.Pc().dos.Exec(
      "CONVERT.EXE", ConvertCommandLine('V', format->converterLetter, vaf, target), exitCode);
  return err != 0 ? err : exitCode;
}

}  // namespace pixtra::editor
