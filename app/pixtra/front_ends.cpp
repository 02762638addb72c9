#include "front_ends.h"

#include "messages.h"

namespace pixtra::cli {

void RasterTerminal::ShowMessage(const std::string& text, const std::string& caption) {
  raster::TerminalFrontEnd::ShowMessage(TrMessage(text), TrMessage(caption));
}

}  // namespace pixtra::cli
