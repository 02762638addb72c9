#include "platform/win/global_memory.h"

#include <gtest/gtest.h>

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
