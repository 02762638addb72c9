/*
 * Gives out numbered memory blocks in the style of the Windows global heap and passes some of them
 * between processes. Plain blocks live in a byte vector, while GMEM_DDESHARE blocks are POSIX
 * shared memory objects mapped into the process. A block to be passed on goes through Alloc, Lock,
 * Unlock and then HandOver, which forgets the block but leaves its name in the system. The
 * receiver calls SharedBlock::Take with the owner's process id and the handle, and gets a
 * read-only mapping. The lock count guards the pointers, since a locked block cannot be resized,
 * freed or handed over.
 */
#include "platform/win/global_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace pixtra::win {

// Sender and receiver both build the name here, so they agree without exchanging it: owner 1234
// and block 7 give "/pixtra-gmem-1234-7".
std::string SharedBlockName(pid_t owner, HGLOBAL block) {
  return "/pixtra-gmem-" + std::to_string(owner) + "-" + std::to_string(block);
}

GlobalHeap::~GlobalHeap() {
  for (auto& [handle, block] : blocks_) Release(handle, block, true);
}

HGLOBAL GlobalHeap::Alloc(unsigned flags, size_t size) {
  // The count check also makes the search below end, because at least one number in 1..kMaxHandle
  // is then free.
  if (size > kMaxBlock || blocks_.size() >= kMaxHandle) return 0;
  while (next_ == 0 || next_ > kMaxHandle || blocks_.count(next_))
    next_ = next_ >= kMaxHandle ? 1 : next_ + 1;
  HGLOBAL handle = next_;
  Block block;
  block.flags = flags;
  if (flags & GMEM_DDESHARE) {
    std::string name = SharedBlockName(getpid(), handle);
    // A leftover object of an earlier process with our id is stale: replace it.
    shm_unlink(name.c_str());
    block.fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // next_ has not moved yet, so a failed Alloc uses up no handle.
    if (block.fd < 0) return 0;
  }
  // Zero-filled either way: a block never shows an earlier owner's bytes.
  if (!Resize(handle, block, size)) {
    Release(handle, block, true);
    return 0;
  }
  ++next_;
  blocks_.emplace(handle, std::move(block));
  return handle;
}

bool GlobalHeap::Resize(HGLOBAL handle, Block& block, size_t size) {
  (void)handle;
  if (block.fd < 0) {
    try {
      block.bytes.resize(size, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    block.size = size;
    return true;
  }
  // Shrinking then growing must give zero bytes, which ftruncate does.
  if (ftruncate(block.fd, static_cast<off_t>(size)) != 0) return false;
  // munmap needs the old length, so this must run before block.size changes.
  if (block.mapped) munmap(block.mapped, block.size);
  block.mapped = nullptr;
  // mmap refuses a length of zero, so an empty shared block keeps its descriptor but has no
  // mapping.
  if (size > 0) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, block.fd, 0);
    if (p == MAP_FAILED) {
      block.size = 0;
      ftruncate(block.fd, 0);
      return false;
    }
    block.mapped = static_cast<uint8_t*>(p);
  }
  block.size = size;
  return true;
}

void GlobalHeap::Release(HGLOBAL handle, Block& block, bool unlink) {
  // Plain blocks have nothing to give back here, as their vector frees itself. The reset to -1
  // below makes a second call harmless in the same way.
  if (block.fd < 0) return;
  if (block.mapped) munmap(block.mapped, block.size);
  block.mapped = nullptr;
  close(block.fd);
  block.fd = -1;
  if (unlink) shm_unlink(SharedBlockName(getpid(), handle).c_str());
}

uint8_t* GlobalHeap::Lock(HGLOBAL block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return nullptr;
  // Counted for empty blocks too, so each successful Lock needs its own Unlock before ReAlloc,
  // Free or HandOver will accept the block.
  ++it->second.locks;
  // A block of no bytes still locks to a pointer, as a valid handle does.
  static uint8_t empty;
  if (it->second.size == 0) return &empty;
  return it->second.fd >= 0 ? it->second.mapped : it->second.bytes.data();
}

bool GlobalHeap::Unlock(HGLOBAL block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.locks == 0) return false;
  --it->second.locks;
  return true;
}

HGLOBAL GlobalHeap::ReAlloc(HGLOBAL block, size_t size, unsigned flags) {
  auto it = blocks_.find(block);
  // Resizing may move the bytes, which would leave a locked pointer dangling. On success the
  // handle stays the same, but the block must be locked again to get its new address.
  if (it == blocks_.end() || it->second.locks > 0 || size > kMaxBlock) return 0;
  (void)flags;  // new bytes are zero with or without GMEM_ZEROINIT
  size_t old = it->second.size;
  if (!Resize(block, it->second, size)) {
    // A shared block that could not be resized is put back at its old size.
    if (it->second.fd >= 0) Resize(block, it->second, old);
    return 0;
  }
  return block;
}

// Follows the Windows convention: 0 means freed, and the handle itself comes back when it is
// unknown or still locked.
HGLOBAL GlobalHeap::Free(HGLOBAL block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.locks > 0) return block;
  Release(block, it->second, true);
  blocks_.erase(it);
  return 0;
}

bool GlobalHeap::HandOver(HGLOBAL block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.fd < 0 || it->second.locks > 0) return false;
  // Unmaps and closes but keeps the name, so the bytes live on until Take opens and unlinks them.
  Release(block, it->second, false);
  blocks_.erase(it);
  return true;
}

size_t GlobalHeap::Size(HGLOBAL block) const {
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.size;
}

unsigned GlobalHeap::Flags(HGLOBAL block) const {
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.flags;
}

std::optional<SharedBlock> SharedBlock::Take(pid_t owner, HGLOBAL block, std::string* message) {
  std::string name = SharedBlockName(owner, block);
  int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    if (message)
      *message = "no shared block " + std::to_string(block) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // Removing the name makes a block takeable once. The open descriptor, and later the mapping,
  // keep the memory alive.
  shm_unlink(name.c_str());
  struct stat st {};
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    size = static_cast<size_t>(st.st_size);
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      close(fd);
      if (message)
        *message = "cannot map shared block " + std::to_string(block) + ": " + std::strerror(errno);
      return std::nullopt;
    }
    data = static_cast<const uint8_t*>(p);
  }
  // The mapping stays valid without the descriptor.
  close(fd);
  return SharedBlock(data, size);
}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
  // The source must let go of the mapping, or both destructors would unmap it.
  other.data_ = nullptr;
  other.size_ = 0;
}

SharedBlock::~SharedBlock() {
  if (data_) munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace pixtra::win
