// pixtra vaf FILE: summary of a VAF vector file: size, image, resolution, box,
// the count records and how many records of each type the file holds.

#include <cstdio>
#include <memory>

#include "command.h"
#include "vectoriser/vaf_reader.h"

namespace {

using namespace pixtra::vectoriser;

const char* TypeName(int type) {
  switch (type) {
    case kVafCount:
      return "Zähler";
    case kVafLine:
      return "Linien";
    case kVafArc:
      return "Bögen";
    case kVafBezier:
      return "Beziers";
    case kVafObjectBegin:
      return "Objektanfänge";
    case kVafObjectEnd:
      return "Objektenden";
    case kVafHeader:
      return "Kopf";
    case kVafResolution:
      return "Auflösung";
    default:
      return "unbekannt";
  }
}

int Run(const std::string& file) {
  VafReadResult r = ReadVafFile(file);
  if (!r.ok) {
    std::fprintf(stderr, "pixtra vaf: %s\n", r.message.c_str());
    return 1;
  }
  const VafDocument& d = r.document;
  std::printf("Datei: %s\n", file.c_str());
  std::printf("Größe: %llu Bytes\n", static_cast<unsigned long long>(d.fileSize));
  if (d.hasHeader) {
    const VafHeader& h = d.header;
    std::printf("Bild: %d x %d Pixel\n", h.width, h.height);
    if (h.minX > h.maxX || h.minY > h.maxY) {
      std::printf("Begrenzung: leer (%d,%d .. %d,%d)\n", h.minX, h.minY, h.maxX, h.maxY);
    } else {
      std::printf("Begrenzung: %d,%d .. %d,%d\n", h.minX, h.minY, h.maxX, h.maxY);
    }
  } else {
    std::printf("Bild: kein Kopfsatz\n");
  }
  if (d.hasResolution) {
    const VafResolution& res = d.resolution;
    // dpi = pixels per metre / 39.37, truncated.
    std::printf("Auflösung: %d x %d Pixel pro Meter (%d x %d dpi)\n", res.xPixelsPerMetre,
                res.yPixelsPerMetre, static_cast<int>(res.xPixelsPerMetre / 39.37),
                static_cast<int>(res.yPixelsPerMetre / 39.37));
  }
  bool consistent = true;
  std::printf("Zähler:");
  for (uint8_t key : kVafCountKeys) {
    int32_t value = d.CountFor(key);
    std::printf(" %s %d", TypeName(key), value);
    if (value != d.RecordsOf(key)) consistent = false;
  }
  std::printf("\n");
  std::printf("Sätze:");
  for (const auto& [type, count] : d.recordsPerType) {
    std::printf(" %s(%d) %lld", TypeName(type), type, static_cast<long long>(count));
  }
  std::printf("\n");
  if (!consistent) std::printf("Hinweis: Zähler und Sätze stimmen nicht überein\n");
  if (d.hasHeader && !d.HeaderBoxMatches()) {
    const VafBox b = d.DrawingBox();
    std::printf("Hinweis: Begrenzung der Sätze ist %d,%d .. %d,%d\n", b.minX, b.minY, b.maxX,
                b.maxY);
  }
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  app.add_option("FILE", *file, "a VAF file")->required();
  return [file] { return Run(*file); };
}

const pixtra::cli::Registration reg{
    "vaf", "FILE", "summary of a VAF file: size, image, box, resolution, counts, records", Setup};

}  // namespace
