/*
 * Turns a command line, or an answer typed at a prompt, into one raster operation on a DAT file.
 * RunFilter settles the operation and the path, FilterDatFile reads the file into memory,
 * FilterDatBytes checks it and changes its rows there, and ReplaceFile puts the result in place of
 * the old file. The disk is written only in that last step, so a failure or a cancellation before
 * it costs nothing but the copy in memory. An interrupt is looked for during the operation, again
 * before the write, and once more when the exit code is chosen.
 */
#include "filter/filter_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/interrupt.h"
#include "platform/safe_file.h"
#include "raster/dat_file.h"
#include "raster/raster_operation.h"
#include "raster/raster_state.h"

namespace pixtra::filter {

namespace {

// Takes exactly one character, so "10", "07", " 7" and an empty text are all refused. "7" gives
// '7' - '0' = 7.
std::optional<int> ParseOp(const std::string& text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') return text[0] - '0';
  return std::nullopt;
}

void PrintUsage(std::FILE* err) {
  std::fprintf(err, "Aufruf: filter N DATEI.DAT\n  N:");
  for (int op = 1; op <= 9; ++op)
    std::fprintf(err, " %d %s,", op, raster::RasterOpName(op).c_str());
  std::fprintf(err, "\n  Ohne Angaben wird nach dem Filter gefragt und %s bearbeitet.\n",
               kWorkFile);
}

// The whole file; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::vector<uint8_t>> bytes;
  // Opening a directory for reading can succeed, so the type is checked here. The size from fstat
  // is also what the buffer is made from.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::vector<uint8_t> data(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    // One read may deliver less than was asked for, so the next one goes on behind the bytes
    // already there. A read broken off by a signal before it got anything is repeated.
    while (got < data.size()) {
      const ssize_t n = read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    bytes = std::move(data);
  }
  close(fd);
  return bytes;
}

// Ctrl-C and SIGTERM as the Abbrechen button of the raster operation.
class InterruptButton : public raster::RasterFrontEnd {
 public:
  // Enters itself in the state and takes itself out again in the destructor, so the state must
  // outlive the button. FilterDatBytes ensures that by declaring the state first.
  explicit InterruptButton(raster::RasterState& state) : state_(state) { state_.frontEnd = this; }
  ~InterruptButton() override { state_.frontEnd = nullptr; }
  // Only sets the request and never takes it back, so FilterDatBytes can still see it when the
  // operation has returned.
  void PumpPendingMessages() override {
    if (platform::Interrupted()) state_.rasterCancelRequested = true;
  }

 private:
  raster::RasterState& state_;
};

// Replaces the file as a whole, keeping its mode; the old file stays when
// anything fails.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& message) {
  platform::ReplacementFile out;
  std::FILE* f = out.Open(path) ? out.File() : nullptr;
  if (f) std::fwrite(bytes.data(), 1, bytes.size(), f);
  if (f && out.Commit()) return true;
  message = out.message();
  return false;
}

}  // namespace

bool FilterDatBytes(int op, std::vector<uint8_t>& file, const std::string& name,
                    std::string& message) {
  // Must come before the header is parsed: the span below has a fixed size and would reach past
  // the end of a shorter buffer.
  if (file.size() < raster::kDatHeaderSize) {
    message = "Datei " + name + " ist keine DAT-Datei (Kopf zu kurz)";
    return false;
  }
  const raster::DatHeader header = raster::ParseDatHeader(
      std::span<const uint8_t, raster::kDatHeaderSize>(file.data(), raster::kDatHeaderSize));
  const std::size_t bytesPerRow = raster::DatBytesPerRow(header.width);
  // Only too few bytes are an error. A longer file passes, and its tail is written back with the
  // rest.
  if (file.size() < raster::DatRowOffset(header.width, header.height)) {
    message = "Datei " + name + " ist zu kurz: " + std::to_string(header.height) + " Zeilen zu " +
              std::to_string(bytesPerRow) + " Bytes erwartet";
    return false;
  }
  raster::RasterState state;
  InterruptButton button(state);
  // Points into the buffer of `file` itself, so the vector must not grow or shrink while the
  // operation runs. After a failure or a cancellation the rows may be half changed, and the caller
  // must drop them.
  const raster::RasterRows rows{file.data() + raster::kDatHeaderSize, header.width, header.height,
                                bytesPerRow};
  if (!raster::RunRasterOperation(op, rows, state)) {
    message = state.rasterOp.lastMessage;
    return false;
  }
  // Looked at apart from the return value: an operation that returned true with the request set
  // still counts as cancelled.
  if (state.rasterCancelRequested) {
    message = "abgebrochen, " + name + " bleibt wie es war";
    return false;
  }
  return true;
}

bool FilterDatFile(int op, const std::string& path, std::string& message) {
  std::optional<std::vector<uint8_t>> file = ReadWholeFile(path);
  if (!file) {
    message = "Kann Datei " + path + " nicht öffnen";
    return false;
  }
  if (!FilterDatBytes(op, *file, path, message)) return false;
  std::string reason;
  // A signal may arrive after the operation last looked for one. This is the last chance to stop
  // before the file is replaced.
  if (platform::Interrupted()) {
    message = "abgebrochen, " + path + " bleibt wie es war";
    return false;
  }
  if (!ReplaceFile(path, *file, reason)) {
    message = "Kann Datei " + path + " nicht schreiben (" + reason + ")";
    return false;
  }
  return true;
}

int RunFilter(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err) {
  std::optional<int> op;
  std::string path;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out);
    return 0;
  }
  if (args.empty()) {
    std::fprintf(out, "\n   Filter für %s:\n", kWorkFile);
    for (int n = 1; n <= 9; ++n)
      std::fprintf(out, "     %d  %s\n", n, raster::RasterOpName(n).c_str());
    std::fprintf(out, "   Welcher Filter (1-9)? ");
    // The question doesn't end in a newline, so a buffered stream could hold it back while the
    // program already waits for the answer.
    std::fflush(out);
    char line[64] = {};
    // Null means the input ended before any character came, which is told apart from an empty
    // line: that one goes on to ParseOp and is refused there.
    if (!std::fgets(line, sizeof line, in)) {
      std::fprintf(err, "\nKein Filter gewählt\n");
      return kExitUsage;
    }
    std::string answer(line);
    // Strips the end only: "7 \r\n" becomes "7", but " 7" keeps its blank and is refused.
    while (!answer.empty() &&
           (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' ')) {
      answer.pop_back();
    }
    op = ParseOp(answer);
    if (!op) {
      std::fprintf(err, "Unbekannter Filter: %s\n", answer.c_str());
      return kExitUsage;
    }
    path = kWorkFile;
  } else if (args.size() == 2) {
    op = ParseOp(args[0]);
    if (!op) {
      std::fprintf(err, "Unbekannter Filter: %s\n", args[0].c_str());
      PrintUsage(err);
      return kExitUsage;
    }
    path = args[1];
  } else {
    PrintUsage(err);
    return kExitUsage;
  }
  std::string message;
  if (!FilterDatFile(*op, path, message)) {
    std::fprintf(err, "filter: %s\n", message.c_str());
    // Asked again here, so a failure with an interrupt pending gives the interrupt status,
    // whatever cause the message names.
    return platform::Interrupted() ? platform::kExitInterrupted : kExitFailure;
  }
  std::fprintf(out, "   %s: %s bearbeitet\n", raster::RasterOpName(*op).c_str(), path.c_str());
  return kExitSuccess;
}

}  // namespace pixtra::filter
