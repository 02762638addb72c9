#pragma once
// The host link: PXTWIN hands its vector result (as path blocks) and, if
// asked, its raster (as a device-independent bitmap block) to the host
// program Cutora with one poke of a 106-byte transfer record.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "export/path_blocks.h"
#include "export/user_messages.h"
#include "platform/win/global_memory.h"
#include "raster/raster_image.h"

namespace pixtra::vexport {

inline constexpr const char* kHostService = "Cutora";
inline constexpr const char* kHostTopic = "PxtVekTransfer";
inline constexpr const char* kHostItem = "TransferHandles";
inline constexpr int kHostPokeTimeoutMs = 1000;
inline constexpr size_t kTransferRecordSize = 106;
inline constexpr size_t kTransferNameSize = 100;
inline constexpr size_t kDibHeaderSize = 40;
inline constexpr size_t kDibRowsOffset = 48;
inline constexpr size_t kDibBlockExtra = 1072;
inline constexpr unsigned kDibBlockFlags =
    win::GMEM_DDESHARE | win::GMEM_ZEROINIT | win::GMEM_NODISCARD | win::GMEM_MOVEABLE;

struct TransferRecord {
  uint16_t commandBlock = 0;
  uint16_t pointBlock = 0;
  uint16_t bitmap = 0;
  std::string fileName;  // at most 99 bytes
  friend bool operator==(const TransferRecord&, const TransferRecord&) = default;
};

// The record's 106 bytes; the name must be shorter than 100 bytes.
std::array<uint8_t, kTransferRecordSize> EncodeTransferRecord(const TransferRecord& record);
// The record back from its bytes (the name up to its zero byte).
TransferRecord DecodeTransferRecord(const std::array<uint8_t, kTransferRecordSize>& bytes);

// DIB rows are 32-bit aligned: ((width + 31) / 32) × 4 bytes.
inline size_t DibRowBytes(int width) { return (static_cast<size_t>(width) + 31) / 32 * 4; }

// A filled bitmap block of the image (header, black/white colour table, rows
// bottom-up); 0 when the block cannot be had.
win::HGLOBAL BuildDibBlock(win::GlobalHeap& heap, const raster::RasterImage& image);

// The DDEML error code as the connect failure shows it.
std::string DdeErrorText(unsigned code);

// Everything a transfer takes from the program.
struct TransferInput {
  const raster::RasterImage& image;
  bool withRaster = false;
  std::filesystem::path workVaf;  // the work directory's "trace.vaf"
  std::string fileName;           // the current file name
};

// Connects to the host, pokes the record and ends the conversation. True when
// the host acknowledged it: it then owns the blocks. Every failure is shown,
// and leaves no block behind.
bool TransferToHost(win::GlobalHeap& heap, PathBlockState& state, const TransferInput& input,
                    UserMessages& messages);

}  // namespace pixtra::vexport
