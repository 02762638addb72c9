// pixtra vaf FILE: summary of a VAF vector file: size, image, resolution, box,
// the count records and how many records of each type the file holds.

#include <cstdio>
#include <memory>

#include "command.h"
#include "front_ends.h"
#include "messages.h"
#include "vectoriser/vaf_reader.h"

namespace {

using pixtra::cli::Tr;

using namespace pixtra::vectoriser;

// Tr runs on each call, so the names follow the language in force at that moment. Types outside
// the known set get a name as well, so callers can pass whatever number the file holds.
const char* TypeName(int type) {
  switch (type) {
    case kVafCount:
      return Tr("Zähler");
    case kVafLine:
      return Tr("Linien");
    case kVafArc:
      return Tr("Bögen");
    case kVafBezier:
      return Tr("Beziers");
    case kVafObjectBegin:
      return Tr("Objektanfänge");
    case kVafObjectEnd:
      return Tr("Objektenden");
    case kVafHeader:
      return Tr("Kopf");
    case kVafResolution:
      return Tr("Auflösung");
    default:
      return Tr("unbekannt");
  }
}

// Returns 1 with a message on standard error when the file cannot be summarised, otherwise 0. The
// mismatch hints at the end go to standard output and leave the status at 0.
int Run(const std::string& file) {
  VafReadResult r = ReadVafFile(file);
  if (!r.ok) {
    std::fprintf(stderr, "pixtra vaf: %s\n", pixtra::cli::TrMessage(r.message).c_str());
    return 1;
  }
  const VafDocument& d = r.document;
  // A successful read alone is not enough: an empty file or one without a header record is turned
  // away here, before anything is printed to standard output.
  if (d.fileSize == 0 || !d.hasHeader) {
    std::fprintf(stderr, Tr("pixtra vaf: %s: keine VAF-Datei (%s)\n"), file.c_str(),
                 d.fileSize == 0 ? Tr("leer") : Tr("kein Kopfsatz"));
    return 1;
  }
  std::printf(Tr("Datei: %s\n"), file.c_str());
  std::printf(Tr("Größe: %llu Bytes\n"), static_cast<unsigned long long>(d.fileSize));
  if (d.hasHeader) {
    const VafHeader& h = d.header;
    std::printf(Tr("Bild: %d x %d Pixel\n"), h.width, h.height);
    // Only a minimum above its maximum counts as empty: x from 10 to 9 is empty, while 10 to 10 is
    // still a box.
    if (h.minX > h.maxX || h.minY > h.maxY) {
      std::printf(Tr("Begrenzung: leer (%d,%d .. %d,%d)\n"), h.minX, h.minY, h.maxX, h.maxY);
    } else {
      std::printf(Tr("Begrenzung: %d,%d .. %d,%d\n"), h.minX, h.minY, h.maxX, h.maxY);
    }
  } else {
    std::printf("%s", Tr("Bild: kein Kopfsatz\n"));
  }
  if (d.hasResolution) {
    // The cast drops the fraction: 11800 pixels per metre are 299.7 dpi and print as 299.
    const VafResolution& res = d.resolution;
    // dpi = pixels per metre / 39.37, truncated.
    std::printf(Tr("Auflösung: %d x %d Pixel pro Meter (%d x %d dpi)\n"), res.xPixelsPerMetre,
                res.yPixelsPerMetre, static_cast<int>(res.xPixelsPerMetre / 39.37),
                static_cast<int>(res.yPixelsPerMetre / 39.37));
  }
  bool consistent = true;
  std::printf("%s:", Tr("Zähler"));
  // Each count record's value is held against the number of records of that type actually found;
  // one difference is enough to clear the flag for good.
  for (uint8_t key : kVafCountKeys) {
    int32_t value = d.CountFor(key);
    std::printf(" %s %d", TypeName(key), value);
    if (value != d.RecordsOf(key)) consistent = false;
  }
  std::printf("\n");
  std::printf("%s:", Tr("Sätze"));
  // The type number is printed beside the name, so that several unknown types can still be told
  // apart.
  for (const auto& [type, count] : d.recordsPerType) {
    std::printf(" %s(%d) %lld", TypeName(type), type, static_cast<long long>(count));
  }
  std::printf("\n");
  if (!consistent) std::printf("%s", Tr("Hinweis: Zähler und Sätze stimmen nicht überein\n"));
  if (d.hasHeader && !d.HeaderBoxMatches()) {
    const VafBox b = d.DrawingBox();
    std::printf(Tr("Hinweis: Begrenzung der Sätze ist %d,%d .. %d,%d\n"), b.minX, b.minY, b.maxX,
                b.maxY);
  }
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  // The parser fills this string only after Setup has returned, so the option and the returned
  // function share it on the heap; the captured pointer keeps it alive until Run reads it.
  auto file = std::make_shared<std::string>();
  app.add_option("FILE", *file, Tr("eine VAF-Datei"))->required();
  return [file] { return Run(*file); };
}

const pixtra::cli::Registration reg{
    "vaf", "FILE",
    N_("fasst eine VAF-Datei zusammen: Größe, Bild, Begrenzung, Auflösung, Zähler, Sätze"), Setup};

}  // namespace
