#pragma once
// The 3 × 3 neighbourhood operations of the editor: contour, thicken, thin
// and the simple filter. One engine streams the image work file through
// the 35000-byte buffer over a framed region; every decision is made on the
// unchanged rows, so one pass changes a black area by one pixel layer.

#include <cstdint>
#include <functional>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/image_store.h"
#include "editor/mouse.h"
#include "pc/pc.h"

namespace pixtra::editor {

enum class NeighbourhoodType { Contour = 1, Thicken = 2, Thin = 3, SimpleFilter = 4 };

// The window code of a pixel: bit 8 (x-1, y-1) .. bit 0 (x+1, y+1), set =
// black. Returns the pixel's new colour (true = black), given its code.
bool NeighbourhoodDecision(NeighbourhoodType type, unsigned code);

// One result row: `result` starts as a copy of `current`; pixels x1..x2
// are decided from the three rows (null above/below = white). Rows are B
// bytes, bit 1 white, most significant bit leftmost.
void NeighbourhoodRow(NeighbourhoodType type, const uint8_t* above, const uint8_t* current,
                      const uint8_t* below, uint8_t* result, int bytesPerRow, int x1, int x2);

// The command: frames region after region until a frame is cancelled.
void NeighbourhoodOperation(NeighbourhoodType type, pc::Pc& pc, GraphicsDriver& driver,
                            MouseLayer& mouse, Dialogs& dialogs, ImageStore& store);

// One pass over `region` of the work file, without framing or messages;
// false when the file cannot be opened or read. `escape` is asked after
// each row; true stops after that row.
bool NeighbourhoodPass(NeighbourhoodType type, pc::Dos& dos, ImageStore& store,
                       const Region& region, const std::function<bool()>& escape);

}  // namespace pixtra::editor
