/*
 * Runs ByteStream over real files in both directions, with sizes chosen from kBufferSize so that
 * refills and flushes fall in the middle of a call. Begin ties the stream to an open FILE, which
 * the test itself opens and closes. Written bytes are flushed before the file is closed, and a
 * failure lasts until the next Begin.
 */
#include "raster/byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(ByteStreamTest, ReadsAcrossBufferRefillsAndEndsWithMinusOne) {
  TempDir dir;
  // Of the 2 * kBufferSize + 5 bytes the seek skips 3, GetByte takes 1 and the large read takes
  // two buffers' worth, which leaves exactly one for the short read.
  std::vector<uint8_t> data(ByteStream::kBufferSize * 2 + 5);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  WriteBytes(dir.File("in"), data);
  std::FILE* f = std::fopen(dir.File("in").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 3, SEEK_SET);  // begins where the file stands
  ByteStream in;
  in.Begin(f);
  EXPECT_EQ(in.GetByte(), data[3]);
  std::vector<uint8_t> got(ByteStream::kBufferSize * 2);
  EXPECT_EQ(in.GetBytes(got.data(), got.size()), got.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 4));
  EXPECT_EQ(in.GetBytes(got.data(), 10), 1u);  // one byte left
  EXPECT_EQ(got[0], data.back());
  EXPECT_EQ(in.GetByte(), -1);
  EXPECT_EQ(in.GetByte(), -1);
  std::fclose(f);
}

TEST(ByteStreamTest, WritesWhatWasPutAndFlushed) {
  TempDir dir;
  std::FILE* f = std::fopen(dir.File("out").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ByteStream out;
  out.Begin(f);
  std::vector<uint8_t> data(ByteStream::kBufferSize + 100, 0xA5);
  EXPECT_EQ(out.PutByte(0x00), 0);
  // 0xFF must come back as 255, distinct from the -1 that reports failure.
  EXPECT_EQ(out.PutByte(0xFF), 0xFF);
  EXPECT_EQ(out.PutBytes(data.data(), data.size()), data.size());
  EXPECT_TRUE(out.Flush());
  std::fclose(f);
  std::vector<uint8_t> expected(data.size() + 2, 0xA5);
  expected[0] = 0x00;
  expected[1] = 0xFF;
  EXPECT_EQ(ReadBytes(dir.File("out")), expected);
}

TEST(ByteStreamTest, AFailedFlushFailsEveryLaterPutUntilBegin) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Without stdio's own buffer the device's error shows up in the flush itself, not later in
  // fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  ByteStream out;
  out.Begin(full);
  std::vector<uint8_t> data(ByteStream::kBufferSize, 1);
  EXPECT_EQ(out.PutBytes(data.data(), data.size()), data.size());  // fills the buffer
  EXPECT_EQ(out.PutByte(2), -1);                                   // the flush before it fails
  EXPECT_TRUE(out.Failed());
  EXPECT_EQ(out.PutBytes(data.data(), 3), 0u);
  EXPECT_FALSE(out.Flush());
  out.Begin(full);
  EXPECT_FALSE(out.Failed());
  // Succeeds though the device is still full, because the byte only enters the emptied buffer.
  EXPECT_EQ(out.PutByte(3), 3);
  std::fclose(full);
}

}  // namespace
}  // namespace pixtra::raster
