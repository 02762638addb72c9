/*
 * Turns the program's argument words into the settings of the emulated PC and the words left over
 * for PXT's own command line. Parsing goes left to right and stops at the first word that is not a
 * host option, so host options must come first. Words after that point are handed over unread, and
 * the card choice later looks through them when no card was named.
 */
#include "host_options.h"

#include <cctype>
#include <charconv>
#include <cstddef>

namespace pixtra::pxt {

const char* const kUsage =
    "Aufruf: pxt [Optionen] [MODUS] [PFAD]\n"
    "  MODUS  1 = EGA Mono, 2 = EGA Farbe, 3 = VGA, 4 = Hercules (ohne: erkannt)\n"
    "  PFAD   DOS-Pfad der Arbeitsdateien, z. B. C:\\TMP (C: ist das aktuelle Verzeichnis)\n"
    "Optionen:\n"
    "  --drive X=VERZEICHNIS  Laufwerk X: auf ein Verzeichnis legen (mehrfach)\n"
    "  --card vga|ega|egamono|hercules|none   emulierte Grafikkarte\n"
    "  --no-mouse             ohne Maus\n"
    "  --scale N              Fenster N-fach vergrößert (Vorgabe 2)\n"
    "  --image DATEI          Bild nach dem Titel laden (BMP, TIFF, PCX, IMG, PBM, RAS, DAT)\n"
    "  --headless             ohne Fenster; mit --script SKRIPT und --shots VERZEICHNIS\n"
    "  --                     Ende der Optionen\n";

namespace {

bool CardNamed(const std::string& name, pc::CardKind& card) {
  struct Named {
    const char* name;
    pc::CardKind card;
  };
  static const Named kCards[] = {{"vga", pc::CardKind::Vga},
                                 {"ega", pc::CardKind::EgaColour},
                                 {"egamono", pc::CardKind::EgaMono},
                                 {"hercules", pc::CardKind::Hercules},
                                 {"none", pc::CardKind::None}};
  for (const Named& n : kCards) {
    if (name == n.name) {
      card = n.card;
      return true;
    }
  }
  return false;
}

}  // namespace

// Fields are set as the words are read, so after a false return `out` may be half filled and only
// `message` is of use.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out,
                      std::string& message) {
  size_t i = 0;
  // Moves `i` on to the value, and the loop's own increment then steps past it. The next word is
  // taken as it is, even if it begins with "--".
  auto value = [&](const std::string& option, std::string& v) {
    if (i + 1 >= args.size()) {
      message = option + " braucht einen Wert";
      return false;
    }
    v = args[++i];
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.rfind("--", 0) != 0) break;
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--no-mouse") {
      out.mouse = false;
    } else if (a == "--help") {
      out.help = true;
    } else if (a == "--script" || a == "--shots" || a == "--image") {
      if (!value(a, v)) return false;
      (a == "--script" ? out.script : a == "--shots" ? out.shots : out.image) = v;
    } else if (a == "--scale") {
      if (!value(a, v)) return false;
      int n = 0;
      const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      // from_chars stops at the first character that is no digit, so the end pointer is compared
      // too: "3x" is refused although 3 was read.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 8) {
        message = "--scale: 1 bis 8";
        return false;
      }
      out.scale = n;
    } else if (a == "--card") {
      if (!value(a, v)) return false;
      if (!CardNamed(v, out.card)) {
        message = "--card: vga, ega, egamono, hercules oder none";
        return false;
      }
      out.cardGiven = true;
    } else if (a == "--drive") {
      if (!value(a, v)) return false;
      const char letter =
          v.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
      // The length test comes first and keeps v[1] within the string. "c=/tmp" gives letter 'C'
      // and path "/tmp", while "C=" is too short.
      if (v.size() < 3 || v[1] != '=' || letter < 'A' || letter > 'Z') {
        message = "--drive: X=VERZEICHNIS";
        return false;
      }
      out.drives.emplace_back(letter, v.substr(2));
    } else {
      message = "unbekannte Option " + a;
      return false;
    }
  }
  // With "--scale 3 4 C:\TMP" the loop stops at i = 2, leaving "4" and "C:\TMP". If options used
  // up all words, this is empty.
  out.dosArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return true;
}

// Mode 3, or no mode word at all, ends at VGA.
pc::CardKind CardForArguments(const std::vector<std::string>& dosArgs) {
  for (const std::string& a : dosArgs) {
    if (a == "1") return pc::CardKind::EgaMono;
    if (a == "2") return pc::CardKind::EgaColour;
    if (a == "4") return pc::CardKind::Hercules;
  }
  return pc::CardKind::Vga;
}

}  // namespace pixtra::pxt
