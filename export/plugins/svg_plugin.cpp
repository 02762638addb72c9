// Our SVG export plug-in: the path as one stroked SVG path on a page of the
// drawing's real size.
#include <algorithm>
#include <string>

#include "plugin_page.h"

namespace pixtra::plugins {
namespace {

// The whole document is written in the data phase; the start and end calls write nothing.
void Export(int16_t, int32_t file, const double frame[4], const PixtraBlock* commands,
            const PixtraBlock* points, int16_t phase) {
  if (phase != PIXTRA_PHASE_DATA) return;
  Page page = PageOf(frame);
  std::string w = Num(page.width), h = Num(page.height);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "width=\"" +
      w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\" version=\"1.1\">\n";
  std::string d;
  ForEachPiece(commands, points, page, [&](uint8_t command, const double* xy, int count) {
    // M, L and C are also the SVG letters for absolute move, line and cubic curve, with the points
    // in the same order, so the byte is copied as it is.
    d += static_cast<char>(command);
    // SVG counts y downwards from the top edge: on a page 100 points high, y 30 becomes 70.
    for (int k = 0; k < count; ++k)
      d += " " + Num(xy[2 * k]) + " " + Num(page.height - xy[2 * k + 1]);
    d += "\n";
  });
  if (!d.empty()) {
    text += "<path fill=\"none\" stroke=\"#000000\" stroke-width=\"" + Num(page.lineWidth) +
            "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"" + d + "\"/>\n";
  }
  text += "</svg>\n";
  WriteAll(file, text);
}

}  // namespace

const PixtraFormatBlock kPluginFormat = {"SVG", "*.svg", Export};

}  // namespace pixtra::plugins
