#pragma once
// KERNEL's global memory blocks: allocated by size, reached through a
// handle, locked for a pointer and unlocked again, resized and freed. A
// shareable block (GMEM_DDESHARE) lives in POSIX shared memory under a name
// made of the owner's process id and the handle, so another process can map
// it from the handle alone (SharedBlock::Take) and then owns it.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pixtra::win {

inline constexpr unsigned GMEM_MOVEABLE = 0x0002;
inline constexpr unsigned GMEM_NODISCARD = 0x0020;
inline constexpr unsigned GMEM_ZEROINIT = 0x0040;
inline constexpr unsigned GMEM_DDESHARE = 0x2000;

// 0 is no block; handles stay within 16 bits, as records that carry them
// (the host link's transfer record) have two bytes for one.
using HGLOBAL = uint32_t;

// Name of the shared memory object of block `block` of process `owner`.
std::string SharedBlockName(pid_t owner, HGLOBAL block);

class GlobalHeap {
 public:
  GlobalHeap() = default;
  GlobalHeap(const GlobalHeap&) = delete;
  GlobalHeap& operator=(const GlobalHeap&) = delete;
  // Frees every block still held, shareable ones included.
  ~GlobalHeap();

  // A new block; 0 when the size cannot be had or all handles are taken.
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
  // Gives a shareable, unlocked block to another process: this heap forgets it
  // but leaves its shared memory for the receiver to take. False otherwise.
  bool HandOver(HGLOBAL block);
  size_t Size(HGLOBAL block) const;
  unsigned Flags(HGLOBAL block) const;
  size_t Count() const { return blocks_.size(); }

  // The largest block the heap hands out.
  static constexpr size_t kMaxBlock = size_t{1} << 31;
  static constexpr HGLOBAL kMaxHandle = 0xFFFF;

 private:
  struct Block {
    std::vector<uint8_t> bytes;  // private blocks
    int fd = -1;                 // shareable blocks: the shared memory object...
    uint8_t* mapped = nullptr;   // ...mapped while it has bytes
    size_t size = 0;
    unsigned flags = 0;
    int locks = 0;
  };
  bool Resize(HGLOBAL handle, Block& block, size_t size);
  void Release(HGLOBAL handle, Block& block, bool unlink);
  std::unordered_map<HGLOBAL, Block> blocks_;
  HGLOBAL next_ = 1;
};

// A shareable block taken over by a receiver from its owner's process id and
// handle: mapped read-only and unlinked, so it goes once this is gone.
class SharedBlock {
 public:
  // The block, or nullopt with `message` when there is none of that name.
  static std::optional<SharedBlock> Take(pid_t owner, HGLOBAL block, std::string* message);
  SharedBlock(SharedBlock&& other) noexcept;
  SharedBlock& operator=(SharedBlock&&) = delete;
  ~SharedBlock();
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  SharedBlock(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace pixtra::win
