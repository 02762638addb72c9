#include "platform/win/global_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace pixtra::win {
namespace {

TEST(GlobalMemory, BlocksLockResizeAndFree) {
  GlobalHeap heap;
  HGLOBAL a = heap.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  HGLOBAL b = heap.Alloc(GMEM_MOVEABLE | GMEM_DDESHARE, 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(heap.Flags(b) & GMEM_DDESHARE, GMEM_DDESHARE);
  uint8_t* p = heap.Lock(a);
  ASSERT_TRUE(p);
  EXPECT_EQ(p[15], 0);
  p[3] = 7;
  // A locked block neither moves nor goes.
  EXPECT_EQ(heap.ReAlloc(a, 32, 0), 0u);
  EXPECT_EQ(heap.Free(a), a);
  EXPECT_TRUE(heap.Unlock(a));
  EXPECT_FALSE(heap.Unlock(a));
  EXPECT_EQ(heap.ReAlloc(a, 32, GMEM_ZEROINIT), a);
  EXPECT_EQ(heap.Size(a), 32u);
  p = heap.Lock(a);
  EXPECT_EQ(p[3], 7);
  EXPECT_EQ(p[31], 0);
  heap.Unlock(a);
  EXPECT_TRUE(heap.Lock(b));  // an empty block locks too
  heap.Unlock(b);
  EXPECT_EQ(heap.Free(a), 0u);
  EXPECT_EQ(heap.Lock(a), nullptr);
  EXPECT_EQ(heap.Free(a), a);  // unknown now
  EXPECT_EQ(heap.Alloc(0, GlobalHeap::kMaxBlock + 1), 0u);
  EXPECT_EQ(heap.Count(), 1u);
}

}  // namespace
}  // namespace pixtra::win

namespace pixtra::win {
namespace {

// Another process maps a shareable block from the owner's id and the handle.
TEST(GlobalMemory, ShareableBlockIsMappedByAnotherProcess) {
  GlobalHeap heap;
  HGLOBAL block = heap.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 10);
  ASSERT_NE(block, 0u);
  uint8_t* p = heap.Lock(block);
  std::memcpy(p, "abc", 3);
  heap.Unlock(block);
  // Growing keeps the bytes and zero-fills the rest.
  ASSERT_EQ(heap.ReAlloc(block, 5000, GMEM_ZEROINIT), block);
  p = heap.Lock(block);
  EXPECT_EQ(p[4999], 0);
  p[4999] = 'z';
  heap.Unlock(block);
  ASSERT_TRUE(heap.HandOver(block));
  EXPECT_EQ(heap.Count(), 0u);

  pid_t owner = getpid();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string message;
    auto shared = SharedBlock::Take(owner, block, &message);
    bool good = shared && shared->size() == 5000 && std::memcmp(shared->data(), "abc", 3) == 0 &&
                shared->data()[3] == 0 && shared->data()[4999] == 'z';
    _exit(good ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Taken means unlinked: a second receiver finds nothing.
  std::string message;
  EXPECT_FALSE(SharedBlock::Take(owner, block, &message));
  EXPECT_NE(message.find("no shared block"), std::string::npos);
}

TEST(GlobalMemory, FreedAndLeftoverShareableBlocksAreUnlinked) {
  HGLOBAL freed, kept, plain;
  {
    GlobalHeap heap;
    freed = heap.Alloc(GMEM_DDESHARE, 16);
    kept = heap.Alloc(GMEM_DDESHARE, 0);
    plain = heap.Alloc(0, 16);
    EXPECT_FALSE(heap.HandOver(plain));  // only shareable blocks leave the heap
    EXPECT_EQ(heap.Free(freed), 0u);
  }
  std::string message;
  EXPECT_FALSE(SharedBlock::Take(getpid(), freed, &message));
  EXPECT_FALSE(SharedBlock::Take(getpid(), kept, &message));
}

}  // namespace
}  // namespace pixtra::win
