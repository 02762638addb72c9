/*
 * Hands a tracing result to the host program over one DDE conversation. The data itself sits in
 * global heap blocks; the poke carries only a fixed-size record with the block handles and a file
 * name. TransferToHost checks the name, connects, builds the blocks, then encodes and pokes the
 * record, in that order. Until the poke is taken this side owns the blocks and frees them on
 * failure; afterwards they are handed over. Failures of the transfer are shown through
 * UserMessages.
 */
#include "export/host_link.h"

#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/win/dde.h"

namespace pixtra::vexport {

using platform::LoadLe16;
using platform::StoreLe16;
using platform::StoreLe32;

namespace {

// What the user reads when the host did not take the data.
std::string PokeFailure(unsigned code) {
  switch (code) {
    case win::DMLERR_POKEACKTIMEOUT:
      return "Cutora hat die Übergabe nicht innerhalb von 1000 ms bestätigt.";
    case win::DMLERR_NOTPROCESSED:
      return "Cutora hat die Übergabe abgelehnt.";
    default:
      return "Die Verbindung zu Cutora ist während der Übergabe abgebrochen.";
  }
}

// Handles of 0 are skipped, so callers can pass blocks that were not built.
void FreeBlocks(win::GlobalHeap& heap, std::initializer_list<win::HGLOBAL> blocks) {
  for (win::HGLOBAL block : blocks)
    if (block) heap.Free(block);
}

}  // namespace

// Layout, little endian: three 16-bit handles at bytes 0, 2 and 4, then the name from byte 6.
std::array<uint8_t, kTransferRecordSize> EncodeTransferRecord(const TransferRecord& record) {
  std::array<uint8_t, kTransferRecordSize> bytes{};
  StoreLe16(&bytes[0], record.commandBlock);
  StoreLe16(&bytes[2], record.pointBlock);
  StoreLe16(&bytes[4], record.bitmap);
  // At most kTransferNameSize - 1 bytes go into the zeroed array, so a terminating zero remains;
  // with the 100-byte field that is 99 bytes of name.
  std::memcpy(&bytes[6], record.fileName.data(),
              std::min(record.fileName.size(), kTransferNameSize - 1));
  return bytes;
}

TransferRecord DecodeTransferRecord(const std::array<uint8_t, kTransferRecordSize>& bytes) {
  TransferRecord record;
  record.commandBlock = LoadLe16(&bytes[0]);
  record.pointBlock = LoadLe16(&bytes[2]);
  record.bitmap = LoadLe16(&bytes[4]);
  const char* name = reinterpret_cast<const char*>(&bytes[6]);
  // strnlen stops at the end of the field, so a record without a terminating zero does not make
  // the read run on.
  record.fileName.assign(name, strnlen(name, kTransferNameSize));
  return record;
}

win::HGLOBAL BuildDibBlock(win::GlobalHeap& heap, const raster::RasterImage& image) {
  if (!image.HasImage()) return 0;
  const raster::ImageInfo& info = *image.info;
  size_t rowBytes = DibRowBytes(info.biWidth);
  size_t height = static_cast<size_t>(info.biHeight);
  // Both checks guard the row copies below: a source row wider than a block row would spill over,
  // and a short bitmap would be read past its end.
  if (image.bytesPerRow > rowBytes || image.bitmap.size() < image.bytesPerRow * height) return 0;
  win::HGLOBAL block = heap.Alloc(kDibBlockFlags, rowBytes * height + kDibBlockExtra);
  if (!block) return 0;
  uint8_t* p = heap.Lock(block);
  StoreLe32(p + 0, kDibHeaderSize);
  StoreLe32(p + 4, uint32_t(info.biWidth));
  StoreLe32(p + 8, uint32_t(info.biHeight));
  StoreLe16(p + 12, info.biPlanes);
  StoreLe16(p + 14, info.biBitCount);
  StoreLe32(p + 16, 0);
  StoreLe32(p + 20, uint32_t(rowBytes * height));
  StoreLe32(p + 24, uint32_t(info.biXPelsPerMeter));
  StoreLe32(p + 28, uint32_t(info.biYPelsPerMeter));
  // Colours used and important stay 0; index 0 black, index 1 white.
  const uint8_t white[4] = {255, 255, 255, 0};
  std::memcpy(p + 44, white, 4);
  // The row order is flipped here: for height 3, block rows 0, 1 and 2 come from image rows 2, 1
  // and 0.
  for (size_t k = 0; k < height; ++k) {
    std::memcpy(p + kDibRowsOffset + k * rowBytes, image.Row(int(height - 1 - k)),
                image.bytesPerRow);
  }
  heap.Unlock(block);
  return block;
}

std::string DdeErrorText(unsigned code) {
  switch (code) {
    case win::DMLERR_NO_ERROR:
      return "No error.";
    case win::DMLERR_DLL_NOT_INITIALIZED:
      return "DLL not initialized.";
    case win::DMLERR_INVALIDPARAMETER:
      return "Invalid parameter.";
    case win::DMLERR_NO_CONV_ESTABLISHED:
      return "No conversation established.";
    default:
      return "";
  }
}

bool TransferToHost(win::GlobalHeap& heap, PathBlockState& state, const TransferInput& input,
                    UserMessages& messages) {
  // The record has 100 bytes for the name: a longer one is refused, never cut.
  if (input.fileName.size() >= kTransferNameSize) {
    messages.Show("Dateiname zu lang für die Übergabe (höchstens " +
                      std::to_string(kTransferNameSize - 1) + " Zeichen): " + input.fileName,
                  "DDE-Transfer-Error");
    return false;
  }
  win::DdeConversation conversation;
  // Connecting comes before any block is built, so a missing host leaves nothing to free.
  if (!conversation.Connect(kHostService, kHostTopic)) {
    messages.Show(DdeErrorText(conversation.lastError()), "DDE Connect Error");
    return false;
  }
  TransferRecord record;
  record.fileName = input.fileName;
  PathBlocks path;
  if (input.image.vectorFile) {
    path = BuildPathBlocks(heap, state, input.workVaf);
    record.commandBlock = uint16_t(path.commands);
    record.pointBlock = uint16_t(path.points);
  }
  if (input.withRaster) {
    record.bitmap = uint16_t(BuildDibBlock(heap, input.image));
    // The host would take an unfilled block for the image: nothing is sent.
    if (!record.bitmap) {
      messages.Show("Uu wenig Speicherplatz !", "DDE-Transfer-Error");
      FreeBlocks(heap, {path.commands, path.points});
      return false;
    }
  }
  auto bytes = EncodeTransferRecord(record);
  bool taken =
      conversation.Poke(kHostItem, win::CF_TEXT, std::vector<uint8_t>(bytes.begin(), bytes.end()),
                        kHostPokeTimeoutMs);
  conversation.Disconnect();
  if (!taken) {
    messages.Show(PokeFailure(conversation.lastError()), "DDE-Transfer-Error");
    FreeBlocks(heap, {path.commands, path.points, record.bitmap});
    return false;
  }
  // Only an acknowledged poke gets here; a refused or timed-out one has freed its blocks in the
  // branch above.
  for (win::HGLOBAL block : {path.commands, path.points, win::HGLOBAL{record.bitmap}})
    if (block) heap.HandOver(block);
  return true;
}

}  // namespace pixtra::vexport
