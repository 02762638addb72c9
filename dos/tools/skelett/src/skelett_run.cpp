/*
 * Thins a DAT raster file by working on a copy beside it and renaming that copy over the original
 * at the end. RunSkelett checks the arguments, the header and the file length, then compares the
 * image height with the rows that fit into free memory and hands over to ThinInMemory or
 * ThinInStrips. Both give raster::RunThinning a callback that runs one pass and reports whether it
 * changed anything, and both share the lookup tables and the geometry. They return a ModeResult,
 * which RunSkelett turns into a message and an exit code. Commit must come last, after the checks
 * for interruption and failure.
 */
#include "skelett/skelett_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>

#include "dat_work_file.h"
#include "platform/interrupt.h"
#include "platform/safe_file.h"
#include "raster/dat_file.h"
#include "raster/raster_operation.h"
#include "raster/raster_wait.h"

namespace pixtra::skelett {

namespace {

using raster::PassTable;
using raster::RowPass;
using raster::ThinningStep;

constexpr const char* kDashLine =
    "\n\r   ---------------------------------------------------------------------";
constexpr const char* kInfoLine = "\n\r   Pixtra  -  thinning of DAT raster images";
constexpr std::size_t kCopyBlock = 30000;

void PrintUsage(std::FILE* out) {
  std::fputs("\n\r", out);
  std::fputs("\n\r   SKELETT [<rasterfile.DAT>]", out);
  std::fputs("\n\r", out);
  std::fputs(kInfoLine, out);
  std::fputs("\n\r", out);
  for (const char* line : {"applies  a  thinning  algorithm  on  the  raw  raster image  ",
                           "file <rasterfile.DAT>, if a file name is given. Otherwise the",
                           "move.dat is copied to move.skl and this file is processed.",
                           "The  input image  file is changed and contains, after the ",
                           "operation has completed, the resulting new image."}) {
    std::fprintf(out, "\n\r       %s", line);
  }
  std::fputs("\n\r", out);
}

void PrintBanner(std::FILE* out, const std::string& programPath) {
  std::fputs(kDashLine, out);
  std::fprintf(out, "\n\r   SKELETT %s", programPath.c_str());
  std::fputs(kDashLine, out);
  std::fputs(kInfoLine, out);
  std::fputs(kDashLine, out);
  std::fputs("\n\r\n\r", out);
}

// Copies in blocks; a block that cannot be written whole is reported and the
// copy goes on, but the copy then counts as failed.
bool CopyWorkFile(const char* from, const char* to, std::FILE* out) {
  // The target is opened only once the source is open, so a missing source leaves an existing
  // target as it was.
  std::FILE* source = std::fopen(from, "rb");
  // A fixed name in the current directory: never written through a link.
  std::string reason;
  std::FILE* target = source ? platform::OpenWorkFile(to, "wb", reason) : nullptr;
  if (!source || !target) {
    if (source) std::fclose(source);
    std::fprintf(out, "\n !! Error:  Kann File %s nicht nach %s kopieren!", from, to);
    return false;
  }
  std::vector<uint8_t> block(kCopyBlock);
  bool whole = true;
  for (;;) {
    // A count of 0 means the end of the file or a read error; ferror below tells them apart.
    const std::size_t got = std::fread(block.data(), 1, block.size(), source);
    if (got == 0) break;
    // Flushed per block, so that a block the disk does not take is seen here.
    if (std::fwrite(block.data(), 1, got, target) != got || std::fflush(target) != 0) {
      std::fprintf(out, "\n!! Error: Fehler beim Kopieren von %s nach %s", from, to);
      whole = false;
    }
  }
  // Must be asked before fclose, after which the stream may not be used.
  whole = !std::ferror(source) && whole;
  std::fclose(source);
  // fclose stands first so that the target is closed even when the copy has already failed; an
  // error on closing also counts as a failure.
  whole = std::fclose(target) == 0 && whole;
  return whole;
}

// Returns 0 when the system does not tell; the capacity then becomes negative and the image is
// thinned in strips.
int64_t SystemFreeMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<int64_t>(pages) * pageSize;
}

// Row positions in the file. RowOffset(height) is the first byte after the last row, and so also
// the least length a complete file has.
struct Geometry {
  uint32_t width = 0;
  uint32_t height = 0;
  std::size_t bytesPerRow = 0;
  uint64_t RowOffset(uint32_t row) const { return raster::kDatHeaderSize + row * bytesPerRow; }
};

// The progress texts before each pass; `strip` selects the strip mode form.
void PrintPassStart(std::FILE* out, bool strip, ThinningStep step, int cycle) {
  const bool first = step == ThinningStep::kZ1 || step == ThinningStep::kG1;
  if (strip) {
    std::fprintf(out, first ? "\rC  %d." : "\rC  %d:", cycle);
  } else {
    std::fprintf(out, first ? "\r   %d. . " : "\r   %d. : ", cycle);
  }
  std::fflush(out);
}

// Why a mode ended early; the text is printed by the caller.
enum class ModeResult { kDone, kNoMemory, kShortRead };

// Loads all rows at once, runs the passes on them and writes them back in one piece, so the
// working copy is untouched until thinning has ended.
ModeResult ThinInMemory(const DatWorkFile& work, const Geometry& g,
                        const raster::ThinningTables& tables, RowPass& window, std::FILE* out,
                        int& cycles) {
  const std::size_t size = g.bytesPerRow * g.height;
  // Uses nothrow so that a lack of memory comes back as kNoMemory instead of an exception. An
  // empty image still gets one byte.
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (!rows) return ModeResult::kNoMemory;
  if (!work.ReadAt(raster::kDatHeaderSize, rows.get(), size)) return ModeResult::kShortRead;

  std::fputs("\n   0 ", out);
  raster::RasterState state;
  raster::PassHistory history;
  // The history is optional. If it cannot be allocated, h stays null and the passes run through
  // the row window with the lookup table instead.
  raster::PassHistory* const h =
      history.Allocate(g.height, g.bytesPerRow, g.bytesPerRow * 8) ? &history : nullptr;
  // The width given here is that of the full row bytes, so the bits beyond the image width take
  // part in the passes.
  const raster::RasterRows image{rows.get(), g.bytesPerRow * 8, g.height, g.bytesPerRow};
  cycles = raster::RunThinning(tables, [&](const PassTable& table, ThinningStep step, int cycle) {
    // Reporting no change lets the thinning end early. What has been done so far is still written
    // to the working copy, which RunSkelett then drops.
    if (platform::Interrupted()) return false;
    PrintPassStart(out, false, step, cycle);
    return h ? raster::RunPass(*h, step, image, state)
             : raster::RunPass(window, table, image, state);
  });
  // With the history in use, the result has to be copied into the row buffer before that buffer
  // goes to the file.
  if (h) h->WriteRows(rows.get());
  if (!work.WriteAt(raster::kDatHeaderSize, rows.get(), size)) return ModeResult::kShortRead;
  return ModeResult::kDone;
}

// One pass through the file in strips of `stripRows` rows. The buffer holds
// stripRows + 2 rows: the rows of the strip, whose results replace them, and
// the two rows below it, which the window needs before the strip is done.
// Rows carried from one strip to the next already sit in the window.
bool StripPass(const DatWorkFile& work, const Geometry& g, RowPass& window, const PassTable& table,
               uint8_t* buffer, std::size_t stripRows, bool& changed) {
  const std::size_t bpr = g.bytesPerRow;
  const std::size_t h = g.height;
  auto slot = [&](std::size_t i) { return buffer + i * bpr; };
  auto read = [&](std::size_t first, std::size_t end, std::size_t intoSlot) {
    // An empty range counts as read, which happens at the lower end of the image.
    return first >= end || work.ReadAt(g.RowOffset(static_cast<uint32_t>(first)), slot(intoSlot),
                                       (end - first) * bpr);
  };
  if (!read(0, std::min(stripRows + 2, h), 0)) return false;
  window.Begin(table, h > 0 ? slot(0) : nullptr, h > 1 ? slot(1) : nullptr);
  std::size_t base = 0;
  while (base < h) {
    const std::size_t end = std::min(base + stripRows, h);
    for (std::size_t y = base; y < end; ++y) {
      // Step stands left of the || so that it runs for every row, even when a change has already
      // been seen. Below the last row it gets a null pointer.
      changed = window.Step(slot(y - base), y + 2 < h ? slot(y + 2 - base) : nullptr) || changed;
    }
    // Writes back just the finished rows. The two rows below were read ahead unchanged and are
    // already in the window, so this write does not disturb them.
    if (!work.WriteAt(g.RowOffset(static_cast<uint32_t>(base)), slot(0), (end - base) * bpr)) {
      return false;
    }
    base = end;
    // Slots 0 and 1 are not filled again: the window holds these two rows, and the slots merely
    // receive their results.
    if (base < h && !read(std::min(base + 2, h), std::min(base + stripRows + 2, h), 2)) {
      return false;
    }
  }
  return true;
}

// Reads and rewrites the working copy in each pass, so a failure can leave it half done. The
// caller must then not commit it.
ModeResult ThinInStrips(const DatWorkFile& work, const Geometry& g,
                        const raster::ThinningTables& tables, RowPass& window, int64_t capacity,
                        std::FILE* out, int& cycles) {
  // At least one row per strip, whatever the memory says.
  const std::size_t stripRows = static_cast<std::size_t>(std::max<int64_t>(capacity, 2) - 1);
  // Two rows more than a strip, for the rows read ahead. A capacity of 100 gives strips of 99 rows
  // and a buffer of 101; a capacity of -20 gives strips of 1 row and a buffer of 3.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[(stripRows + 2) * g.bytesPerRow]);
  if (!buffer) return ModeResult::kNoMemory;

  std::fputs("\nC  0", out);
  bool failed = false;
  cycles = raster::RunThinning(tables, [&](const PassTable& table, ThinningStep step, int cycle) {
    // The callback can report only "changed" or "not changed", so the failure is kept in a
    // variable outside it. Calls after a failure return at once and leave the file alone.
    if (failed || platform::Interrupted()) return false;
    PrintPassStart(out, true, step, cycle);
    bool changed = false;
    failed = !StripPass(work, g, window, table, buffer.get(), stripRows, changed);
    return changed && !failed;
  });
  return failed ? ModeResult::kShortRead : ModeResult::kDone;
}

int Fail(std::FILE* out, const char* text) {
  std::fputs(text, out);
  std::fflush(out);
  return kExitFailure;
}

}  // namespace

// With 1000000 bytes free and a width of 800 a row counts as 100 bytes, giving 10000 - 20 = 9980
// rows. Little memory gives a negative number, which no image height fits, so strip mode is
// chosen. The minimum of 1 byte avoids a division by zero.
int64_t CapacityInRows(int64_t freeMemory, uint32_t width) {
  const int64_t rowBytes = std::max<int64_t>(width / 8, 1);
  const int64_t rows = freeMemory / rowBytes - 20;
  return std::clamp<int64_t>(rows, std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max());
}

int RunSkelett(const std::vector<std::string>& args, const SkelettOptions& options, std::FILE* out,
               std::FILE* err) {
  std::FILE* const errors = err ? err : out;
  // A file of that name is still reachable as ./--help.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out);
    std::fputs("\n", out);
    return 0;
  }
  if (args.size() > 1) {
    PrintUsage(errors);
    return kExitFailure;
  }
  std::string file;
  if (args.empty()) {
    // The copy must be whole before anything else is done; a failure here has its own exit code.
    if (!CopyWorkFile("move.dat", "move.skl", errors)) return kExitCopyFailed;
    file = "move.skl";
  } else {
    file = args[0];
  }
  PrintBanner(out, options.programPath);

  std::unique_ptr<raster::ThinningTables> tables(new (std::nothrow) raster::ThinningTables);
  if (!tables) return Fail(errors, "\n Not enough memory for line buffers\n");
  *tables = raster::BuildThinningTables();

  // Opened for writing although the changes go to the working copy: a file the user may not write
  // is refused here, before any work.
  const int fd = open(file.c_str(), O_RDWR);
  if (fd < 0) {
    std::fprintf(errors, "\n Can't open image file %s", file.c_str());
    return kExitFailure;
  }
  // Closes the descriptor on each of the returns that follow.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  // The length check further down relies on st_size, which gives the content length for a regular
  // file.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(errors, "\n Can't open image file %s", file.c_str());
    return kExitFailure;
  }
  std::array<uint8_t, raster::kDatHeaderSize> headerBytes{};
  if (!ReadFully(fd, 0, headerBytes.data(), headerBytes.size())) {
    std::fprintf(errors, "\n Seems not the right *.DAT file: %s\n", file.c_str());
    return kExitFailure;
  }
  const raster::DatHeader header = raster::ParseDatHeader(headerBytes);
  Geometry g;
  g.width = header.width;
  g.height = header.height;
  g.bytesPerRow = raster::DatBytesPerRow(header.width);

  // DAT rows carry the bits beyond the width; they are thinned like pixels.
  RowPass window(g.bytesPerRow, g.bytesPerRow * 8);
  if (!window.Allocate()) return Fail(errors, "\n Not enough memory for line buffers\n");

  const int64_t freeMemory = options.freeMemory.value_or(SystemFreeMemory());
  const int64_t capacity = CapacityInRows(freeMemory, g.width);
  std::fputs("\n\r   Raster operation:          thinning", out);
  std::fputs("\n\r", out);
  std::fprintf(out, "\n\r   Reading image file:        %s", file.c_str());
  std::fprintf(out, "\n\r   Size of image: width  =    %5d pixels", static_cast<int>(g.width));
  std::fprintf(out, "\n\r                  height =    %5d pixels", static_cast<int>(g.height));
  std::fprintf(out, "\n\r   Puffering capability:      %5ld lines,  %5ld Kbyte",
               static_cast<long>(capacity), static_cast<long>(freeMemory / 1024));
  std::fputs("\n\r", out);
  std::fflush(out);
  // The measured time includes making the working copy, but not the commit.
  const uint64_t start = raster::MonotonicMilliseconds();

  // Rows missing from the file are found before anything is allocated or
  // written: strip mode rewrites the file pass by pass.
  if (static_cast<uint64_t>(info.st_size) < g.RowOffset(g.height)) {
    return Fail(errors, "\n\r Can't read enough byte from file");
  }
  DatWorkFile work;
  // From here on, a return without Commit removes the working copy and leaves the original as it
  // was.
  if (!work.Create(fd, file)) {
    std::fprintf(errors, "\n Can't write image file %s (%s)\n", file.c_str(),
                 work.message().c_str());
    return kExitFailure;
  }
  int cycles = 0;
  // An image exactly as high as the capacity still goes into memory: at 9980 rows, height 9980 is
  // thinned in memory and 9981 in strips.
  const ModeResult result = static_cast<int64_t>(g.height) <= capacity
                                ? ThinInMemory(work, g, *tables, window, out, cycles)
                                : ThinInStrips(work, g, *tables, window, capacity, out, cycles);
  // Asked before the result, because an interrupted mode can return kDone with the thinning
  // unfinished, and that must not be committed.
  if (platform::Interrupted()) {
    // The working copy goes; the file stays as it was.
    std::fprintf(errors, "\n Abgebrochen: %s bleibt wie es war\n", file.c_str());
    return platform::kExitInterrupted;
  }
  if (result == ModeResult::kNoMemory)
    return Fail(errors, "\n\r Can't really allocate big memory.");
  if (result == ModeResult::kShortRead)
    return Fail(errors, "\n\r Can't read enough byte from file");
  const uint64_t end = raster::MonotonicMilliseconds();
  // Puts the thinned copy in the place of the original; until this succeeds the original has not
  // been changed.
  if (!work.Commit()) {
    std::fprintf(errors, "\n Can't write image file %s (%s)\n", file.c_str(),
                 work.message().c_str());
    return kExitFailure;
  }

  // A run within one millisecond counts as one millisecond.
  const double seconds = static_cast<double>(std::max<uint64_t>(end - start, 1)) / 1000.0;
  // Two passes per cycle, counted over the image width without the padding bits. An image of 1000
  // x 1000 with 10 cycles in 2 seconds gives 20000000 / 2 = 10000000 pixels per second. The
  // product starts with a double, so large images do not overflow it.
  const double pixels = static_cast<double>(g.width) * g.height * cycles * 2;
  // The printed time is the measured one and can be 0, while the rate uses at least one
  // millisecond and so does not divide by zero.
  std::fprintf(out, "\n   %d passes %lf seconds  %ld Pixel per second\n", cycles,
               static_cast<double>(end - start) / 1000.0, static_cast<long>(pixels / seconds));
  std::fflush(out);
  return kExitSuccess;
}

}  // namespace pixtra::skelett
