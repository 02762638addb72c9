/*
 * Converts a drawing file from one format to another through a constant table that gives each
 * format letter its reader, writer and readiness checks. The lookups by letter, from parsing a
 * two-letter code to reading and writing, go through this one table. A conversion runs in a fixed
 * order: check directory and libraries, open the replacement file, load the source, read it into a
 * Drawing, write that out, commit. Reader and writer meet only in the Drawing, so a new format
 * needs one row here rather than a converter for each pair.
 */
#include "convert/convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "formats.h"
#include "platform/safe_file.h"
#include "raster/resolution.h"

namespace pixtra::convert {

namespace {

using ReadFn = Result<Drawing> (*)(Bytes, const ConvertSettings&);
using WriteFn = Status (*)(const Drawing&, const WriteContext&, const std::filesystem::path&);
using ReadyFn = Status (*)(const ConvertSettings&);

struct FormatEntry {
  char letter;
  const char* name;
  ReadFn read;    // null: only a target
  WriteFn write;  // null: only a source
  // Why the code the reader or writer loads at first use cannot be loaded;
  // null where it loads nothing.
  ReadyFn readerReady = nullptr;
  ReadyFn writerReady = nullptr;
};

Status DxfReady(const ConvertSettings&) { return DxfLibraryReady(); }

// Source files larger than this are no vector files of ours.
constexpr uintmax_t kMaxSourceBytes = uintmax_t{1} << 30;

// Letters must be upper case and unique, because Find folds its argument to upper case and returns
// the first match. Rows that stop after the writer leave both readiness checks null; EPS spells
// out a nullptr because only its writer has one.
constexpr FormatEntry kFormats[] = {
    {'V', "VAF", ReadVaf, WriteVaf},
    {'G', "GEM-Metadatei", ReadGem, WriteGem},
    {'W', "Windows-Metadatei", ReadWmf, WriteWmf},
    {'P', "HPGL", ReadHpgl, WriteHpgl},
    {'D', "DXF", ReadDxf, WriteDxf, DxfReady, DxfReady},
    {'E', "EPS", ReadEps, WriteEps, nullptr, PageWriterReady},
    {'R', "Gerber", nullptr, WriteGerber},
    {'B', "BMP", nullptr, WriteBmp},
    {'S', "SVG", nullptr, WriteSvg, nullptr, PageWriterReady},
    {'F', "PDF", nullptr, WritePdf, nullptr, PageWriterReady},
};

// Null for an unknown letter. Otherwise the pointer refers to the constant table and stays valid
// for the whole run.
const FormatEntry* Find(char letter) {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const FormatEntry& f : kFormats) {
    if (f.letter == up) return &f;
  }
  return nullptr;
}

// Only regular files pass, since the buffer is sized from the file size before reading. A file of
// exactly 1 GiB is still accepted; the limit is tested before the memory is allocated.
Result<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return Status::Fail("Quelldatei " + path.string() + " nicht gefunden");
  }
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return Status::Fail("Quelldatei " + path.string() + " kann nicht gelesen werden");
  if (size > kMaxSourceBytes) return Status::Fail("Quelldatei " + path.string() + " ist zu groß");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // A file that shrank since its size was taken gives a short read, which sets the stream's fail
  // state and ends here as an error.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    return Status::Fail("Quelldatei " + path.string() + " kann nicht gelesen werden");
  }
  return bytes;
}

}  // namespace

// Returns the table's letters, not the typed ones: "vd" becomes V and D. RunConversion relies on
// this when it compares the source with 'V' without folding case.
Result<ConversionCode> ParseCode(std::string_view code) {
  if (code.size() != 2) {
    return Status::Fail("Ungültiger Umwandlungscode \"" + std::string(code) +
                        "\" (zwei Buchstaben: Quelle und Ziel)");
  }
  const FormatEntry* source = Find(code[0]);
  const FormatEntry* target = Find(code[1]);
  // A known letter can still fail here: "RD" is refused because Gerber has no reader, while "DR"
  // passes.
  if (!source || !source->read) {
    return Status::Fail("Unbekanntes Quellformat '" + std::string(1, code[0]) + "'");
  }
  if (!target || !target->write) {
    return Status::Fail("Unbekanntes Zielformat '" + std::string(1, code[1]) + "'");
  }
  return ConversionCode{source->letter, target->letter};
}

bool CanRead(char format) {
  const FormatEntry* f = Find(format);
  return f && f->read;
}

bool CanWrite(char format) {
  const FormatEntry* f = Find(format);
  return f && f->write;
}

// An unknown letter or a format without a check counts as ready; ReadDrawing and WriteDrawing are
// what reject unknown letters.
Status ReaderReady(char format, const ConvertSettings& settings) {
  const FormatEntry* f = Find(format);
  return f && f->readerReady ? f->readerReady(settings) : Status{};
}

Status WriterReady(char format, const ConvertSettings& settings) {
  const FormatEntry* f = Find(format);
  return f && f->writerReady ? f->writerReady(settings) : Status{};
}

Result<Drawing> ReadDrawing(char format, std::span<const uint8_t> bytes,
                            const ConvertSettings& settings) {
  const FormatEntry* f = Find(format);
  if (!f || !f->read) return Status::Fail("Unbekanntes Quellformat");
  return f->read(bytes, settings);
}

Status WriteDrawing(char format, const Drawing& drawing, const ConvertSettings& settings,
                    const std::filesystem::path& file, const std::atomic<bool>* cancel) {
  const FormatEntry* f = Find(format);
  if (!f || !f->write) return Status::Fail("Unbekanntes Zielformat");
  return f->write(drawing, WriteContext{settings, cancel}, file);
}

Status RunConversion(const ConvertJob& job) {
  // The target is checked before the work: a temporary file beside it replaces
  // it in one step when complete; a device or pipe gets the finished file
  // (some formats patch their header).
  std::filesystem::path dir = job.target.parent_path();
  std::error_code ec;
  // A bare file name has an empty parent path and means the current directory, so it skips the
  // test.
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
    return Status::Fail("Zielverzeichnis " + dir.string() + " existiert nicht");
  }
  if (Status ready = ReaderReady(job.code.source, job.settings); !ready.ok()) return ready;
  if (Status ready = WriterReady(job.code.target, job.settings); !ready.ok()) return ready;
  platform::ReplacementFile out;
  if (!out.Open(job.target, platform::ReplacementFile::Access::kRandomAccess)) {
    return Status::Fail("Zieldatei " + out.message());
  }
  Result<std::vector<uint8_t>> bytes = ReadWholeFile(job.source);
  if (!bytes.ok()) return bytes.status();
  const FormatEntry* source = Find(job.code.source);
  Result<Drawing> drawing = ReadDrawing(job.code.source, bytes.value(), job.settings);
  if (!drawing.ok()) {
    return Status::Fail(job.source.string() + " (" + (source ? source->name : "?") +
                        "): " + drawing.message());
  }
  bytes.value() = {};
  // The reader is not given the cancel flag, so a cancellation during reading takes effect only
  // here.
  if (job.cancel && job.cancel->load()) return Status::Fail("Abgebrochen");
  // A VAF file's resolution comes from a scan's header; the other formats'
  // scale follows from their units, which may well be far from any scan's.
  for (int32_t* ppm : {&drawing.value().ppmX, &drawing.value().ppmY}) {
    // Each axis is judged separately, so one may get the default while the other keeps its value.
    // The warning is built first because it quotes the value about to be overwritten.
    if (job.code.source != 'V' || raster::PlausibleResolution(*ppm)) continue;
    if (job.warnings) {
      job.warnings->push_back("unglaubwuerdige Aufloesung " + std::to_string(*ppm) +
                              " Pixel pro Meter in " + job.source.string() + ", es gelten 300 dpi");
    }
    *ppm = kDefaultPixelsPerMetre;
  }

  Status written =
      WriteDrawing(job.code.target, drawing.value(), job.settings, out.WritePath(), job.cancel);
  // Catches a cancellation that the writer finished without noticing. Only a success is replaced,
  // so a writer's own error message survives.
  if (written.ok() && job.cancel && job.cancel->load()) written = Status::Fail("Abgebrochen");
  // The short circuit keeps Commit from running after a failed or cancelled write.
  if (written.ok() && !out.Commit()) written = Status::Fail("Zieldatei " + out.message());
  if (!written.ok()) return written;
  return {};
}

}  // namespace pixtra::convert
