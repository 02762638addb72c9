/*
 * Turns the record of one processed input into a single line of JSON and appends it to a file or
 * standard output. AppendReport asks JsonLine for the text, adds the line end and writes the bytes
 * with the system call. JsonLine passes text through Quoted, which relies on Utf8Length to tell
 * characters from stray bytes, and counts through Number.
 */
#include "run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "messages.h"

namespace pixtra::cli {
namespace {

// Length of the UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte such as
  // 0x80, or 0xFF, matches no pattern and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // The length is tested against the end of the string first, so the loop below stays inside it.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
  }
  return n;
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = Utf8Length(s, i);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || n == 0) {
      out += Format("\\u%04x", c);
    } else {
      out.append(s, i, n);
      i += n;
      continue;
    }
    ++i;
  }
  return out + "\"";
}

// Negative means unknown: the default -1 of a report field becomes null, while a real 0 stays 0.
std::string Number(long v) { return v < 0 ? "null" : std::to_string(v); }

}  // namespace

std::string JsonLine(const RunReport& r) {
  std::string line = "{\"input\":" + Quoted(r.input) + ",\"output\":" + Quoted(r.output) +
                     ",\"status\":" + Quoted(r.status) + ",\"message\":" + Quoted(r.message);
  line += ",\"width\":" + Number(r.width) + ",\"height\":" + Number(r.height);
  line += ",\"dpi_x\":" + Number(r.dpiX) + ",\"dpi_y\":" + Number(r.dpiY);
  line += ",\"kbyte\":" + Number(r.kbyte);
  line += ",\"lines\":" + Number(r.lines) + ",\"arcs\":" + Number(r.arcs) +
          ",\"beziers\":" + Number(r.beziers);
  line += Format(
      ",\"seconds\":%.6f,\"load_seconds\":%.6f,\"trace_seconds\":%.6f,"
      "\"write_seconds\":%.6f}",
      r.seconds, r.loadSeconds, r.traceSeconds, r.writeSeconds);
  return line;
}

bool AppendReport(const std::string& path, const RunReport& r) {
  const std::string line = JsonLine(r) + "\n";
  int fd = STDOUT_FILENO;
  if (path != "-") {
    // O_APPEND puts each write at the current end of the file, also when several processes share
    // it. With O_NOFOLLOW the open fails if the last part of the path is a symbolic link.
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
  } else {
    // write() goes past the stdio buffer, so text printed earlier must be flushed first to keep
    // its place before this line.
    std::fflush(stdout);
  }
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    // An interrupted call has written nothing and is repeated; a short write goes on from `done`.
    // Another error ends the loop, and the length comparison at the end then gives false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (path != "-") ::close(fd);
  return done == line.size();
}

}  // namespace pixtra::cli
