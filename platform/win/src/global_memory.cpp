#include "platform/win/global_memory.h"

#include <new>

namespace pixtra::win {

HGLOBAL GlobalHeap::Alloc(unsigned flags, size_t size) {
  if (size > kMaxBlock) return 0;
  Block block;
  block.flags = flags;
  try {
    // Zero-filled either way: a block never shows an earlier owner's bytes.
    block.bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  while (next_ == 0 || blocks_.count(next_)) ++next_;
  HGLOBAL handle = next_++;
  blocks_.emplace(handle, std::move(block));
  return handle;
}

uint8_t* GlobalHeap::Lock(HGLOBAL block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return nullptr;
  ++it->second.locks;
  // A block of no bytes still locks to a pointer, as a valid handle does.
  static uint8_t empty;
  return it->second.bytes.empty() ? &empty : it->second.bytes.data();
}

bool GlobalHeap::Unlock(HGLOBAL block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.locks == 0) return false;
  --it->second.locks;
  return true;
}

HGLOBAL GlobalHeap::ReAlloc(HGLOBAL block, size_t size, unsigned flags) {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.locks > 0 || size > kMaxBlock) return 0;
  try {
    it->second.bytes.resize(size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  (void)flags;  // new bytes are zero with or without GMEM_ZEROINIT
  return block;
}

HGLOBAL GlobalHeap::Free(HGLOBAL block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.locks > 0) return block;
  blocks_.erase(it);
  return 0;
}

size_t GlobalHeap::Size(HGLOBAL block) const {
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.bytes.size();
}

unsigned GlobalHeap::Flags(HGLOBAL block) const {
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.flags;
}

}  // namespace pixtra::win
