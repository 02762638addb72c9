// A stand-in for the host program Cutora, for tests: serves the host link's
// service, takes the poked transfer record and its blocks, and writes what it
// received into a folder. It can start PXTWIN in host mode first.
//
//   cutora_testhost --out DIR [--refuse | --silent] [--wait MS]
//                   [--pxtwin PROGRAM [--bitmap FILE] [-- ARGS...]]
//
// DIR gets record.bin (the 106 bytes), name.txt, and when sent commands.bin,
// points.bin, path.txt (one command per line with its points), dib.bin and
// bitmap.pbm. --refuse answers the poke as not processed; --silent never
// answers. Exit status 0 when a poke was taken, 1 on a usage or service
// error, 2 when none came within the wait (default 30000 ms).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "export/host_link.h"
#include "platform/byte_order.h"
#include "platform/win/dde.h"

namespace {

using namespace pixtra;

void WriteBytes(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The DIB's rows, bottom-up with index 0 black, as a top-down PBM.
bool WritePbm(const std::filesystem::path& path, const win::SharedBlock& dib) {
  // Must come first: it keeps the header reads below inside the block and the later size
  // subtraction from wrapping below zero.
  if (dib.size() < vexport::kDibRowsOffset) return false;
  int32_t width = int32_t(platform::LoadLe32(dib.data() + 4)),
          height = int32_t(platform::LoadLe32(dib.data() + 8));
  if (width <= 0 || height <= 0) return false;
  size_t rowBytes = vexport::DibRowBytes(width), pbmRow = (size_t(width) + 7) / 8;
  // Dividing the available bytes by the row size, instead of multiplying height by it, avoids an
  // overflow when the header claims a huge height.
  if ((dib.size() - vexport::kDibRowsOffset) / rowBytes < size_t(height)) return false;
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << width << " " << height << "\n";
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = dib.data() + vexport::kDibRowsOffset + size_t(height - 1 - y) * rowBytes;
    std::vector<char> bits(pbmRow);
    // PBM uses 1 for black while this DIB has black at index 0, so each byte is inverted. Only
    // pbmRow bytes are taken, which drops the DIB's row padding.
    for (size_t i = 0; i < pbmRow; ++i) bits[i] = char(~row[i]);
    // Clears the unused low bits of the last byte, which the inversion may have set. For width 10,
    // pbmRow is 2 and the mask 0xFF << 6 keeps only the top two bits, pixels 8 and 9.
    if (width % 8) bits[pbmRow - 1] = char(bits[pbmRow - 1] & (0xFF << (8 - width % 8)));
    out.write(bits.data(), std::streamsize(pbmRow));
  }
  return bool(out);
}

// Answers DDE_FNOTPROCESSED for an unexpected poke or a block that cannot be taken, otherwise
// DDE_FACK. Files are written along the way, so a refusal halfway leaves the earlier ones, such as
// record.bin, in place.
uint32_t Receive(const win::DdePoke& poke, const std::filesystem::path& out) {
  // The size must match exactly: the data is copied into a fixed array next, and a longer poke
  // would overrun it.
  if (poke.item != vexport::kHostItem || poke.format != win::CF_TEXT ||
      poke.data.size() != vexport::kTransferRecordSize) {
    std::cerr << "cutora_testhost: unexpected poke of " << poke.item << " (" << poke.data.size()
              << " bytes)\n";
    return win::DDE_FNOTPROCESSED;
  }
  std::array<uint8_t, vexport::kTransferRecordSize> bytes;
  std::copy(poke.data.begin(), poke.data.end(), bytes.begin());
  WriteBytes(out / "record.bin", bytes.data(), bytes.size());
  vexport::TransferRecord record = vexport::DecodeTransferRecord(bytes);
  std::ofstream(out / "name.txt") << record.fileName;
  std::string message;
  if (record.commandBlock && record.pointBlock) {
    auto commands = win::SharedBlock::Take(poke.client, record.commandBlock, &message);
    auto points = win::SharedBlock::Take(poke.client, record.pointBlock, &message);
    if (!commands || !points) {
      std::cerr << "cutora_testhost: " << message << "\n";
      return win::DDE_FNOTPROCESSED;
    }
    WriteBytes(out / "commands.bin", commands->data(), commands->size());
    WriteBytes(out / "points.bin", points->data(), points->size());
    vexport::DecodedPath path =
        vexport::DecodePath({commands->data(), commands->size()}, {points->data(), points->size()});
    std::ofstream text(out / "path.txt");
    // A path that does not decode still counts as received: the message heads path.txt, followed
    // by whatever pieces were returned.
    if (!path.ok) text << "bad path: " << path.message << "\n";
    for (const vexport::PathPiece& piece : path.pieces) {
      text << char(piece.command);
      for (const vexport::PathPoint& p : piece.points) text << " " << p.x << " " << p.y;
      text << "\n";
    }
  }
  if (record.bitmap) {
    auto dib = win::SharedBlock::Take(poke.client, record.bitmap, &message);
    if (!dib) {
      std::cerr << "cutora_testhost: " << message << "\n";
      return win::DDE_FNOTPROCESSED;
    }
    WriteBytes(out / "dib.bin", dib->data(), dib->size());
    // An unreadable bitmap is only logged: dib.bin already has the raw bytes, and the poke is
    // still acknowledged.
    if (!WritePbm(out / "bitmap.pbm", *dib))
      std::cerr << "cutora_testhost: bitmap block unreadable\n";
  }
  return win::DDE_FACK;
}

int Usage() {
  std::cerr << "usage: cutora_testhost --out DIR [--refuse | --silent] [--wait MS] [--pxtwin "
               "PROGRAM [--bitmap FILE] "
               "[-- ARGS...]]\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out, pxtwin, bitmap;
  bool refuse = false, silent = false;
  int waitMs = 30000;
  std::vector<std::string> extra;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Steps i only when another argument follows. An option missing its value gets nullptr, fails
    // its condition and falls through to Usage.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--out" && (v = value()))
      out = v;
    else if (arg == "--pxtwin" && (v = value()))
      pxtwin = v;
    else if (arg == "--bitmap" && (v = value()))
      bitmap = v;
    else if (arg == "--wait" && (v = value()))
      waitMs = std::atoi(v);
    else if (arg == "--refuse")
      refuse = true;
    else if (arg == "--silent")
      silent = true;
    else if (arg == "--") {
      extra.assign(argv + i + 1, argv + argc);
      break;
    } else
      return Usage();
  }
  if (out.empty()) return Usage();
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  win::DdeServer server;
  std::string message;
  // The service is opened before the fork, so it already exists when the started program tries to
  // connect.
  if (!server.Open(vexport::kHostService, vexport::kHostTopic, &message)) {
    std::cerr << "cutora_testhost: " << message << "\n";
    return 1;
  }
  pid_t child = 0;
  if (!pxtwin.empty()) {
    std::vector<std::string> args{pxtwin.string(), "--host"};
    if (!bitmap.empty()) args.insert(args.end(), {"--host-bitmap", bitmap.string()});
    args.insert(args.end(), extra.begin(), extra.end());
    child = fork();
    if (child == 0) {
      std::vector<char*> raw;
      for (std::string& a : args) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      // Reached only when execv failed. _exit ends the child without running exit handlers or
      // flushing the stream buffers copied from the parent.
      _exit(127);
    }
  }
  bool served = server.ServeOnePoke(
      [&](const win::DdePoke& poke) -> uint32_t {
        // The sleep outlasts the 1000 ms named in the sender's timeout message, so a sender with
        // that limit gives up before this answer goes out.
        if (silent) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (refuse || silent) return win::DDE_FNOTPROCESSED;
        return Receive(poke, out);
      },
      waitMs);
  // Waits until the started program exits, even beyond waitMs; its exit status does not affect the
  // result. child is 0 without --pxtwin and -1 after a failed fork, and both skip the wait.
  if (child > 0) {
    int status = 0;
    waitpid(child, &status, 0);
  }
  return served ? 0 : 2;
}
