#pragma once
// The library front ends of the commands, speaking the user's language.

#include <string>

#include "raster/terminal_front_end.h"

namespace pixtra::cli {

// The raster terminal front end with its messages looked up.
class RasterTerminal : public raster::TerminalFrontEnd {
 public:
  using raster::TerminalFrontEnd::TerminalFrontEnd;
  void ShowMessage(const std::string& text, const std::string& caption) override;
};

}  // namespace pixtra::cli
