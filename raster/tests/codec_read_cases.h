#pragma once
// Tables of reader cases for the codec tests: each file is written under one
// name and read back, and must give its picture or be refused with its message.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ascii_bitmap.h"
#include "raster/raster_codecs.h"
#include "test_files.h"

namespace pixtra::raster::testing {

struct ReadCase {
  const char* name;
  std::vector<uint8_t> file;
  const char* art;                // expected picture, or null when refused
  const char* message = nullptr;  // when refused
  int32_t xPpm = 0;               // checked when not 0
};

// Runs `read` over every case. ppm, when not 0, is the resolution every
// picture read must have on both axes; a case's own xPpm takes its place on x.
inline void ExpectReads(RasterReadFn read, const char* fileName, const std::vector<ReadCase>& cases,
                        int32_t ppm = 0) {
  TempDir dir;
  for (const ReadCase& c : cases) {
    WriteBytes(dir.File(fileName), c.file);
    RasterState state;
    RasterDesc desc;
    const bool ok = read(state, dir.File(fileName), desc);
    if (c.art) {
      ASSERT_TRUE(ok) << c.name << ": " << state.lastRasterMessage;
      EXPECT_EQ(ToAscii(desc), c.art) << c.name;
      if (const int32_t x = c.xPpm ? c.xPpm : ppm) {
        EXPECT_EQ(desc.xResolution, x) << c.name;
      }
      if (ppm) {
        EXPECT_EQ(desc.yResolution, ppm) << c.name;
      }
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(state.lastRasterMessage, c.message) << c.name;
      EXPECT_TRUE(desc.bits.empty()) << c.name;
    }
  }
}

// Reading a missing NAME.EXT is refused with openMessage, writing into a
// missing folder with createMessage.
inline void ExpectOpenFailures(RasterReadFn read, RasterWriteFn write, const std::string& extension,
                               const char* openMessage, const char* createMessage) {
  TempDir dir;
  RasterState state;
  RasterDesc desc;
  EXPECT_FALSE(read(state, dir.File("none." + extension), desc));
  EXPECT_EQ(state.lastRasterMessage, openMessage);
  EXPECT_FALSE(write(state, {}, desc, dir.File("none/x." + extension)));
  EXPECT_EQ(state.lastRasterMessage, createMessage);
}

}  // namespace pixtra::raster::testing
