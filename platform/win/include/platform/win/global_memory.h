#pragma once
// KERNEL's global memory blocks: allocated by size, reached through a
// handle, locked for a pointer and unlocked again, resized and freed. A
// shareable block (GMEM_DDESHARE) may be handed to another program's code
// (plug-ins, the host link), which then owns it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pixtra::win {

inline constexpr unsigned GMEM_MOVEABLE = 0x0002;
inline constexpr unsigned GMEM_ZEROINIT = 0x0040;
inline constexpr unsigned GMEM_DDESHARE = 0x2000;

using HGLOBAL = uint32_t;  // 0 is no block

class GlobalHeap {
 public:
  // A new block; 0 when the size cannot be had.
  HGLOBAL Alloc(unsigned flags, size_t size);
  // The block's bytes, counting the locks; null for an unknown handle.
  uint8_t* Lock(HGLOBAL block);
  // False when the block was not locked.
  bool Unlock(HGLOBAL block);
  // Resizes a block that is not locked, keeping its bytes (new bytes zero
  // with GMEM_ZEROINIT); the same handle, or 0 when it cannot be done.
  HGLOBAL ReAlloc(HGLOBAL block, size_t size, unsigned flags);
  // Frees a block that is not locked; the handle back when it cannot.
  HGLOBAL Free(HGLOBAL block);
  size_t Size(HGLOBAL block) const;
  unsigned Flags(HGLOBAL block) const;
  size_t Count() const { return blocks_.size(); }

  // The largest block the heap hands out.
  static constexpr size_t kMaxBlock = size_t{1} << 31;

 private:
  struct Block {
    std::vector<uint8_t> bytes;
    unsigned flags = 0;
    int locks = 0;
  };
  std::unordered_map<HGLOBAL, Block> blocks_;
  HGLOBAL next_ = 1;
};

}  // namespace pixtra::win
