// The format table: what a row shows agrees with what it does.

#include "editor/formats.h"

#include <gtest/gtest.h>

#include <string>

namespace pixtra::editor {
namespace {

// A row's field names its extension, and the row has what its place in
// the box promises: a reader in the load table, a writer for the pixel
// formats of the save table, a converter letter for its vector formats.
TEST(Formats, EveryRowShowsItsExtensionAndHasItsCodec) {
  for (int table = 0; table < 2; ++table) {
    for (int index = 1; index <= 20; ++index) {
      const FormatRow* f = FindFormat(table, index);
      if (f == nullptr) continue;
      const std::string where = std::to_string(table) + "/" + std::to_string(index);
      EXPECT_EQ(f->table, table) << where;
      EXPECT_EQ(f->index, index) << where;
      EXPECT_EQ(f->entry.size(), 22u) << where;  // the box is as wide, no wider
      const std::string shown = f->extension.empty() ? "???" : std::string(f->extension);
      EXPECT_TRUE(f->entry.ends_with("(*." + shown + ")")) << where << " " << f->entry;
      if (table == 0) {
        EXPECT_NE(f->read, nullptr) << where;
        EXPECT_LE(index, 10) << where;
      } else if (index <= 10) {
        EXPECT_NE(f->write, nullptr) << where;
      } else if (index <= 15) {
        EXPECT_NE(f->converterLetter, 0) << where;
      } else {
        EXPECT_TRUE(f->extension.empty()) << where;
      }
    }
  }
}

}  // namespace
}  // namespace pixtra::editor
