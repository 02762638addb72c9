#pragma once
// PXT's file formats, a row each, in the two tables of the format boxes:
// the load table (0, index 1..8) and the save table (1, index 1..15, 19,
// 20). The index is the format's field in the box, 1..10 the pixel column
// and 11..20 the vector column; a row holds what the box shows, the
// extension the name entry gives, and the codec or converter letter that
// reads or writes the format. A new format is a new row.

#include <string_view>

#include "raster/raster_codecs.h"

namespace pixtra::editor {

struct FormatRow {
  int table = 0;  // 0 load, 1 save
  int index = 0;
  std::string_view entry;                 // the text of its field
  std::string_view extension;             // without the dot; empty for 19, 20
  raster::RasterReadFn read = nullptr;    // loads it (load table)
  raster::RasterWriteFn write = nullptr;  // saves it (pixel formats of the save table)
  char converterLetter = 0;               // CONVERT.EXE's letter for it, 0 for none
};

// The row of `index` in `table`, null where the table has none.
const FormatRow* FindFormat(int table, int index);

}  // namespace pixtra::editor
