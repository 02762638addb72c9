/*
 * Runs the whole program, from the command line to the restored text screen. StartUp checks
 * arguments, card, mouse and lock before it enters graphics. MainLoop then draws the command bar,
 * turns a click into a code through HitTest and passes it to ShowHelp or Dispatch, which hands the
 * work to the image, editing and vector objects. The state_ record carries file names, flags and
 * vectors between these steps. ExitProcedure does the cleaning up once, whether the program ends
 * normally, fails to start, is destroyed or loses its machine.
 */
#include "editor/editor.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "editor/command_bar.h"
#include "editor/external_programs.h"
#include "editor/file_commands.h"
#include "editor/neighbourhood.h"
#include "editor/title_picture.h"
#include "pc/font.h"

namespace pixtra::editor {

namespace {

// In the order of the labels on the bar, first row before second. HelpText counts from 1, so label
// number k is entry k - 1.
constexpr std::string_view kHelp[16] = {
    "INVERTIEREN : schwarze Flächen werden weiß und umgekehrt",
    "ANZEIGE : Bei überformaten Bildausschnitt für die Anzeige wählen",
    "SPIEGELN : Bild an der y-,x-Achse spiegeln oder um n Grad drehen",
    "SCHNEIDEN : umrand. Bildteil ausschneiden (li.) oder entfernen (re.)",
    "BEREICH : umrand. Bildteil verschieben (links) oder kopieren (rechts)",
    "LINIEN : Linien können verdickt (links) oder verdünnt (rechts) werden",
    "ZOOM : umrandeten Bildteil vergrößern,verkleinern oder Pixel editieren",
    "INFO : Inform. über Pixel- (links) oder Vektorgrafiken (rechts) zeigen",
    "FILTER : Störungen im Pixelbild werden ausgefiltert",
    "KONTUR : Erstellt Konturen, Umrisse oder Skelett eines Bildes",
    "VEKTOR : vektorisiert das vorliegende Pixelbild",
    "PACKEN : Vektoren werden ausgedünnt bzw. Linien geglättet",
    "ANSICHT : erzeugte Vektoren zeigen bzw. um n Grad drehen",
    "LADEN : lädt Grafiken von Diskette oder Platte",
    "SPEICHERN : speichert Grafiken und Vektoren auf Diskette oder Platte",
    "ENDE : Programm beenden",
};

// Converts a to z and leaves other bytes, such as umlauts, as they are.
std::string UpperCase(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Characters of a UTF-8 text, for centring.
int Length(std::string_view utf8) {
  int n = 0;
  // Skips UTF-8 continuation bytes, so an umlaut counts as one character, just as it fills one
  // column on the screen.
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

const std::array<std::string, 6>& WorkFileBaseNames() {
  // StartUp hands these out by index: 0 to the image store, 1 to the editing scratch file, 2 and 3
  // to both vector objects, 5 as the trace file. The first is among the longest, which is why the
  // path check measures that one.
  static const std::array<std::string, 6> names = {"PXT$$$$1.PXT", "PXT$$$$2.PXT", "PXT$$$$3.PXT",
                                                   "PXT$$$$4.PXT", "TRACE.BMP ",   "TRACE.VAF "};
  return names;
}

std::string_view HelpText(int k) { return (k >= 1 && k <= 16) ? kHelp[k - 1] : std::string_view(); }

// Codes for which Dispatch refuses to work without a loaded picture. Loading, saving, information
// and the commands on existing vectors are not among them.
bool NeedsImage(int code) {
  return (code >= 1 && code <= 12) || code == 14 || code == 15 || code == 16 || code == 24 ||
         code == 26;
}

// Reads the arguments from right to left and collects errors instead of stopping at the first. A
// single character must be a mode from 1 to 4, anything else is the path for the work files.
// C:\BILD 3 gives mode 3 and the path C:\BILD\.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const pc::Dos& dos) {
  CommandLine out;
  bool pathGiven = false;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const std::string& a = *it;
    if (a.size() == 1) {
      if (a[0] >= '1' && a[0] <= '4' && out.mode == 0) {
        out.mode = a[0] - '0';
      } else {
        // Bit 0 stands for a bad or second mode, 4 for a path that was not found, and 8 is added
        // for each further path.
        out.errorWord |= 1;
      }
      continue;
    }
    if (pathGiven) {
      out.errorWord += 8;
      continue;
    }
    pathGiven = true;
    std::string path = UpperCase(a);
    // A bare drive such as D: gets no backslash, so it keeps meaning the current directory of that
    // drive.
    if (!path.empty() && path.back() != '\\' && path.size() > 2) path += '\\';
    // Work file names are the path and a 12-character base name; a longer
    // path is refused rather than cut.
    if (path.size() + WorkFileBaseNames()[0].size() > kMaxPath) {
      out.pathTooLong = true;
      continue;
    }
    pc::DirectorySearch search;
    pc::FindEntry entry;
    // The path is tested by searching it; it counts as correct if the search finds an entry.
    if (dos.FindFirst(path + "*.*", pc::dos_attribute::kAny, search, entry) == 0) {
      out.bufferPath = path;
    } else {
      out.errorWord |= 4;
    }
  }
  return out;
}

// The parts are handed to one another in the order of their dependence: driver, mouse, dialogs,
// store, then the three command objects. Image and vector rotation are given the same
// state_.rotationAngle.
Editor::Editor(pc::Pc& pc)
    : pc_(pc),
      driver_(pc),
      mouse_(pc, driver_),
      dialogs_(pc, driver_, mouse_),
      store_(pc, driver_, mouse_, dialogs_),
      editing_(pc, driver_, mouse_, dialogs_, store_, state_.rotationAngle),
      vectoriser_(pc, driver_, mouse_, dialogs_, store_, state_.vectors),
      vectorCommands_(pc, driver_, mouse_, dialogs_, store_, state_.vectors, state_.rotationAngle) {
}

// Vectorises a part of the picture that the user frames with the mouse, then shows the result. If
// framing fails, vectors and flags stay as they were.
void Editor::OwnVectorisation() {
  mouse_.SetCursor(kFrameCursor);
  const ImageStore::Framed f = store_.FrameRegion();
  mouse_.SetCursor(kArrowCursor);
  if (!f.ok) return;
  vectoriser_.Run(f.region);
  // Clears the flag for which Dispatch refuses packing and rotating vectors.
  state_.specialVectorisation = false;
  vectorCommands_.ShowPolylines(false);
}

// After a normal end the call does nothing, since ExitProcedure runs its body once. The handler is
// removed because it holds a pointer to this object.
Editor::~Editor() {
  ExitProcedure();
  pc_.SetPowerOffHandler(nullptr);  // the PC may outlive us
}

// The console expects code page 437, while the texts in this source are UTF-8.
void Editor::Print(std::string_view utf8) { pc_.dos.WriteConsole(pc::ToCodePage437(utf8)); }

void Editor::ErrorBanner() { Print("#####   Fehler   #####\a\r\n"); }

// Returns false after printing the reason if the program cannot run. The checks come before the
// switch to graphics, so their messages appear on the text screen. Run calls ExitProcedure after a
// failure.
bool Editor::StartUp(const std::vector<std::string>& args) {
  // Work file names without a path, the title as the current image name.
  for (size_t i = 0; i < 6; ++i) state_.workFiles[i] = WorkFileBaseNames()[i];
  state_.imageFileName = "PIXTRA.TIT";
  // The exit procedure also runs when the machine is switched off under us.
  pc_.SetPowerOffHandler([this] { ExitProcedure(); });
  state_.exitFlag = state_.graphicsActive = state_.specialVectorisation = false;
  state_.bufferPath.clear();
  state_.graphicsMode = 0;

  const CommandLine line = ParseCommandLine(args, pc_.dos);
  if (line.errorWord != 0 || line.pathTooLong) {
    ErrorBanner();
    if (line.errorWord & 1) {
      Print("==> Falscher Grafik-Mode  !\r\n");
      Print("    Zulässige Grafik-Modi : 1=EGA Mono,  2=EGA Farbe,\r\n");
      Print("                            3=VGA     ,  4=Hercules\r\n");
    }
    if (line.errorWord & 4) Print("==> Pfad nicht korrekt !\r\n");
    // A bad mode and a bad path together make 5, so a higher value means that 8 was added for a
    // surplus path.
    if (line.errorWord > 5) Print("==> Zu viele Parameter !\r\n");
    if (line.pathTooLong) Print("==> Pfad zu lang (höchstens 68 Zeichen) !\r\n");
    return false;
  }
  state_.bufferPath = line.bufferPath;
  for (size_t i = 0; i < 6; ++i) state_.workFiles[i] = state_.bufferPath + WorkFileBaseNames()[i];
  store_.SetWorkFile(state_.workFiles[0]);
  editing_.SetScratchFile(state_.workFiles[1]);
  vectoriser_.SetFiles(state_.workFiles[2], state_.workFiles[3]);
  vectorCommands_.SetFiles(state_.workFiles[2], state_.workFiles[3]);
  vectorCommands_.SetTraceFile(state_.workFiles[5]);

  // A mode from the command line is passed on; 0 leaves the choice to Detect.
  state_.graphicsMode = driver_.Detect(line.mode);
  if (state_.graphicsMode == 0) {
    ErrorBanner();
    Print("Programm läuft nur auf EGA- , VGA- oder Hercules-Karte !\r\n");
    return false;
  }
  if (!mouse_.Reset()) {
    ErrorBanner();
    Print("Programm läuft nur mit MAUS , habe keine Maus gefunden !\r\n");
    return false;
  }
  // The lock must be held before any work file is touched, because another running editor may be
  // using the files in the same path.
  if (!AcquireLock()) {
    ErrorBanner();
    Print("==> Ein anderes PXT arbeitet mit den Dateien in diesem Pfad !\r\n");
    return false;
  }

  const uint16_t equipment = pc_.memory.Word(pc::kBiosDataSegment, pc::kBiosEquipmentWord);
  state_.driveLetters = std::string(26, ' ');
  // Bit 0 of the BIOS equipment word says that there are floppy drives, and bits 6 and 7 hold
  // their number less one: 0x41 means A and B.
  if (equipment & 1) state_.driveLetters[0] = 'A';
  if ((equipment & 1) && ((equipment >> 6) & 3) >= 1) state_.driveLetters[1] = 'B';
  // Letter number d sits at index d - 1, so C is entry 2; absent drives stay blank.
  for (int d = 3; d <= 26; ++d) {
    const char letter = static_cast<char>(64 + d);
    if (pc_.dos.DriveExists(letter)) state_.driveLetters[static_cast<size_t>(d - 1)] = letter;
  }
  const char drive = pc_.dos.CurrentDrive();
  state_.currentDirectory = std::string(1, drive) + ":\\" + pc_.dos.CurrentDirectory(drive);

  store_.ResetImage();
  store_.SetFullViewMode(false);
  pc_.dos.Delete(state_.workFiles[0]);
  // White, so that the window is blank if no title can be read.
  std::fill(store_.WindowView().begin(), store_.WindowView().end(), 255);

  state_.traceOptions = ReadTraceOptions(pc_.dos);
  state_.traceOptionsChanged = true;

  ReadTitle();

  driver_.SetGraphicsMode();
  // Both pages are cleared, and page 0 is selected last so that later drawing goes there.
  driver_.SelectDrawingPage(1);
  driver_.FillPage(0);
  driver_.SelectDrawingPage(0);
  driver_.FillPage(0);
  // Set only after the switch, so that an earlier exit does not restore a screen mode that was
  // never left.
  state_.graphicsActive = true;
  mouse_.Reset();
  store_.ShowWindow();
  pc_.Wait(1000);

  // The title was decoded into the ordinary window buffer, so it has to be wiped before work
  // starts, and its name with it.
  std::fill(store_.WindowView().begin(), store_.WindowView().end(), 255);
  store_.ShowWindow();
  state_.imageFileName.clear();
  mouse_.SetCursor(kArrowCursor);
  // An optional hook can load a first picture; the window is redrawn only if it reports success.
  if (startImage_ && startImage_(*this)) store_.ShowWindow();
  return true;
}

// Looks for the title through DOS first and tries the fallback file only if that cannot be opened.
// At most 35000 bytes are read, and if nothing was read the window keeps its white.
void Editor::ReadTitle() {
  std::vector<uint8_t> buffer(35001);
  size_t got = 0;
  int handle = -1;
  bool read = false;
  if (pc_.dos.Open("PIXTRA.TIT", pc::Dos::Access::Read, handle) == 0) {
    read = pc_.dos.Read(handle, {buffer.data(), 35000}, got) == 0;
    pc_.dos.Close(handle);
  } else if (!titleFallback_.empty()) {
    std::ifstream in(titleFallback_, std::ios::binary);
    if (in) {
      in.read(reinterpret_cast<char*>(buffer.data()), 35000);
      got = static_cast<size_t>(in.gcount());
      read = got > 0;
    }
  }
  if (read) DecodeTitlePicture(buffer.data(), got, store_.WindowView().data());
}

// Makes this editor the sole owner of the work files by locking a file next to them. Opens the
// lock file or creates it if needed; a refused lock means that another editor is at work. Gives up
// after three attempts.
bool Editor::AcquireLock() {
  lockName_ = state_.bufferPath + std::string(kLockBaseName);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int handle = -1;
    if (pc_.dos.Open(lockName_, pc::Dos::Access::ReadWrite, handle) != 0 &&
        pc_.dos.Create(lockName_, handle) != 0) {
      return false;
    }
    if (pc_.dos.Lock(handle) != 0) {
      pc_.dos.Close(handle);
      return false;
    }
    // The holder before us may have deleted the file between our open and
    // our lock; then the lock guards nothing and we try again.
    if (pc_.dos.SameFile(handle, lockName_)) {
      lockHandle_ = handle;
      return true;
    }
    pc_.dos.Close(handle);
  }
  return false;
}

void Editor::ReleaseLock() {
  if (lockHandle_ < 0) return;
  // Deleted while the lock is still held. After closing, another editor could already have locked
  // the file, and the deletion would hit its lock.
  pc_.dos.Delete(lockName_);
  pc_.dos.Close(lockHandle_);
  lockHandle_ = -1;
}

void Editor::ExitProcedure() {
  if (exitDone_) return;
  // Set before the work starts, so that a second call returns at once. End, the destructor and the
  // power-off handler may all arrive here.
  exitDone_ = true;
  // Only the editor that holds the lock owns the work files.
  if (lockHandle_ >= 0) {
    for (const std::string& name : state_.workFiles) pc_.dos.Delete(name);
    ReleaseLock();
  }
  if (state_.graphicsActive) {
    driver_.Restore();
    state_.graphicsActive = false;
  }
}

void Editor::DrawCommandBar() {
  // Built at the first call and reused afterwards, since the picture does not depend on any state.
  static const std::vector<uint8_t> bar = CommandBarPicture();
  driver_.ShowBuffer(80, kBarRows, bar.data());
}

void Editor::DrawStatusLine() {
  const int mode = driver_.TextMode();
  // Mode 0 writes white on black for the file and path part; mode 3 below writes black on white.
  driver_.SetTextMode(0);
  driver_.Text(1, 13, " File =           Pfad =                                            ");
  std::string name = state_.imageFileName;
  // Strips path and extension and keeps eight characters: C:\BILD\HAUS.PXT shows as HAUS.
  const size_t cut = name.find_last_of("\\:");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  name = name.substr(0, name.find('.')).substr(0, 8);
  driver_.Text(9, 13, name);
  driver_.Text(26, 13, state_.currentDirectory.substr(0, 40));
  driver_.SetTextMode(3);
  // Column 70 and row 13 put the word at x 560..623 and y 104..111, inside the area for which
  // HitTest returns 22. Both words fill eight cells, so one covers the other completely.
  driver_.Text(70, 13, store_.FullViewMode() ? "VOLLBILD" : "FENSTER ");
  driver_.SetTextMode(mode);
}

void Editor::Redraw() {
  mouse_.Hide();
  store_.ShowWindow();
  mouse_.Show();
}

// Shows one help text until a click or key, then puts the pointer back where it was. The box stays
// on the screen; MainLoop redraws the picture afterwards.
void Editor::ShowHelp(int k) {
  const MousePoll where = mouse_.Poll();
  mouse_.Hide();
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  dialogs_.Box(2, 20, 76, 9);
  driver_.Text(29, 22, "***    Erklärung   ***");
  const std::string_view text = HelpText(k);
  // Centres within 70 columns from column 5: a text of 23 characters starts at column 28.
  driver_.Text(5 + (70 - Length(text)) / 2, 25, text);
  driver_.SetTextMode(mode);
  mouse_.Show();
  dialogs_.WaitClick();
  mouse_.SetPosition(where.x, where.y);
}

// Only sets exitFlag; the program ends when MainLoop next tests it. Other keys leave the question
// open.
void Editor::ConfirmExit() {
  mouse_.Hide();
  const int mode = driver_.TextMode();
  driver_.SetTextMode(3);
  dialogs_.Box(13, 20, 54, 7);
  driver_.Text(25, 22, "Programm wirklich beenden  ?");
  driver_.Text(16, 24, "J (linke Maustaste)  oder   N (rechte Maustaste)");
  driver_.SetTextMode(mode);
  mouse_.Show();
  for (;;) {
    const Click c = dialogs_.WaitClick();
    if (c.button == 1 || (c.button == 0 && c.key == 'J')) {
      state_.exitFlag = true;
      break;
    }
    if (c.button == 2 || (c.button == 0 && c.key == 'N')) break;
  }
  mouse_.Show();
}

// Carries out one command code from HitTest. Two checks come before the switch and end in a
// notice: no picture is loaded, or the command does not fit vectors made by the special
// vectorisation. lastCommand is set even if the command is refused.
void Editor::Dispatch(int code) {
  state_.lastCommand = code;
  if (NeedsImage(code) && store_.Metrics().Empty()) {
    dialogs_.Notice(24, 20, 34, "Es ist kein Bild geladen .");
    return;
  }
  if ((code == 17 || code == 25) && state_.specialVectorisation) {
    dialogs_.Notice(15, 20, 50, "Bei Spezial-Vektorisierung nicht möglich !");
    return;
  }
  switch (code) {
    case 2:
      store_.ChooseSection();
      break;
    case 1:
      editing_.Invert();
      break;
    case 4:
      editing_.MirrorY();
      break;
    case 5:
      editing_.MirrorX();
      break;
    case 6:
      editing_.CutOut();
      break;
    case 7:
      editing_.Remove();
      break;
    case 8:
      editing_.MoveRegion();
      break;
    case 9:
      editing_.CopyRegion();
      break;
    case 12:
      editing_.Zoom();
      break;
    case 24:
      editing_.RotateImage();
      break;
    case 26:
      editing_.PixelEditor();
      break;
    case 17:
      vectorCommands_.Pack();
      break;
    case 18:
      // The special vectorisation leaves its result in a file, the normal one in polylines, so
      // each needs its own display.
      if (state_.specialVectorisation)
        vectorCommands_.ShowVafFile(true);
      else
        vectorCommands_.ShowPolylines(true);
      break;
    case 23:
      vectorCommands_.Information(state_.imageFileName, VideoModeInfo(state_.graphicsMode).name);
      break;
    case 25:
      vectorCommands_.RotatePolylines();
      break;
    case 10:
      NeighbourhoodOperation(NeighbourhoodType::Thicken, pc_, driver_, mouse_, dialogs_, store_);
      break;
    case 11:
      NeighbourhoodOperation(NeighbourhoodType::Thin, pc_, driver_, mouse_, dialogs_, store_);
      break;
    case 13: {
      std::string name = state_.imageFileName;
      // The pixel information gets the bare name, for instance HAUS.PXT, with the path for the
      // work files beside it.
      const size_t cut = name.find_last_of("\\:");
      if (cut != std::string::npos) name = name.substr(cut + 1);
      store_.PixelInformation({name, state_.bufferPath, VideoModeInfo(state_.graphicsMode).name});
      break;
    }
    case 14:
      FilterMenu(*this);
      break;
    case 15:
      ContourMenu(*this);
      break;
    case 16:
      VectoriseMenu(*this);
      break;
    case 19:
      LoadImage(*this);
      break;
    case 20:
      SaveImage(*this);
      break;
    case 21:
      ConfirmExit();
      break;
    case 22:
      store_.ToggleDisplayMode();
      // MainLoop leaves the bar standing for this command, so the new mode is shown in it straight
      // away.
      mouse_.Hide();
      DrawStatusLine();
      mouse_.Show();
      break;
    default:
      // The commands of the later menus are not part of this editor yet.
      dialogs_.Notice(20, 20, 42, "Dieser Befehl ist noch nicht verfügbar.");
      break;
  }
}

// Each round draws the bar, waits for a click and handles one code. Keys have no effect here,
// because WaitClick reports them as button 0.
void Editor::MainLoop() {
  while (!state_.exitFlag) {
    mouse_.Hide();
    mouse_.SetCoordinateDisplay(false);
    DrawCommandBar();
    DrawStatusLine();
    mouse_.Show();
    int code = 0;
    Click click;
    for (;;) {
      click = dialogs_.WaitClick();
      // The right button gives code 0, which takes the bar away to show the picture beneath it.
      if (click.button == 2) {
        code = 0;
        break;
      }
      if (click.button == 1) {
        code = HitTest(click.x, click.y);
        if (code != 0) break;
      }
    }
    // Puts the top rows of the picture back where the bar was, and turns on the coordinate display
    // for the command. Code 22 works on the bar itself, so it skips this.
    if (code != 22) {
      mouse_.Hide();
      driver_.ShowBuffer(80, kBarRows, store_.WindowView().data());
      mouse_.Show();
      mouse_.SetCoordinateDisplay(true);
    }
    if (code < 0) {
      ShowHelp(-code);
      Redraw();
      continue;
    }
    if (code == 0) {
      // The picture stays uncovered until the next click or key; then the bar returns.
      dialogs_.WaitClick();
      continue;
    }
    Dispatch(code);
    if (code != 22) Redraw();
  }
}

// Clears graphicsActive after restoring the screen, so that ExitProcedure does not restore it a
// second time and just removes files and lock.
void Editor::End() {
  mouse_.Hide();
  driver_.Restore();
  state_.graphicsActive = false;
  ExitProcedure();
}

int Editor::Run(const std::vector<std::string>& args) {
  if (StartUp(args)) {
    MainLoop();
    End();
  } else {
    // Needed because StartUp can fail after parts of it have already succeeded. Run returns 0 in
    // both cases.
    ExitProcedure();
  }
  return 0;
}

}  // namespace pixtra::editor
