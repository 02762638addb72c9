/*
 * Two fixed mappings for the desktop program: toolbar button to command, and command to raster
 * operation. Neither keeps state, and unknown numbers get a neutral result.
 */
#include "app/pxtwin_commands.h"

#include <utility>

namespace pixtra::shell {

int ToolbarCommand(int buttonId) {
  // Searched front to back, as the table is kept.
  static constexpr std::pair<int, int> kButtons[] = {
      {400, 101},  {401, 1004}, {402, 204}, {403, 402}, {404, 202}, {405, 203},  {406, 501},
      {407, 801},  {408, 502},  {409, 404}, {410, 601}, {411, 503}, {412, 602},  {413, 701},
      {414, 1001}, {415, 1002}, {416, 304}, {417, 303}, {450, 101}, {451, 1004}, {452, 501},
      {453, 502},  {454, 503},  {455, 701}, {456, 304}, {457, 303}, {458, 106},  {0, 0}};
  for (const auto& [button, command] : kButtons) {
    // The closing {0, 0} pair ends the search, so button 0 yields −1 and not command 0. Put new
    // buttons before it.
    if (button == 0) break;
    if (button == buttonId) return command;
  }
  return -1;
}

int RasterOpOfCommand(int command) {
  switch (command) {
    case kCmdDilate:
      return 5;
    case kCmdErode:
      return 6;
    case kCmdContour:
      return 7;
    case kCmdSkeleton:
      return 8;
    default:
      return 0;
  }
}

}  // namespace pixtra::shell
