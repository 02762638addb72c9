#pragma once
// The desktop program's command numbers (the menu's item identifiers) and
// the toolbar's table from button identifier to command.

#include <string>

namespace pixtra::shell {

enum Command : int {
  kCmdLoadRaster = 101,
  kCmdSaveRaster = 103,
  kCmdSaveVectors = 104,
  kCmdEnd = 106,
  kCmdAbout = 110,
  kCmdCopy = 202,
  kCmdPaste = 203,
  kCmdCut = 204,
  kCmdZoom = 303,
  kCmdDisplayOptions = 304,
  kCmdCrop = 402,
  kCmdInvert = 404,
  kCmdDilate = 501,
  kCmdErode = 502,
  kCmdFilter = 503,
  kCmdContour = 601,
  kCmdSkeleton = 602,
  kCmdVectorise = 701,
  kCmdPixelEditor = 801,
  kCmdRasterInfo = 1001,
  kCmdVectorInfo = 1002,
  kCmdExportFormats = 1004,
};

// The command of a toolbar button; −1 (nothing) for a button the table lacks.
int ToolbarCommand(int buttonId);

// The raster operation a command runs (5 dilate, 6 erode, 7 contour,
// 8 skeleton); 0 for other commands.
int RasterOpOfCommand(int command);

// The load and save filters, with the bar still in place of the zero bytes.
inline constexpr const char* kLoadFilter =
    "BMP,TIF,PCX|*.BMP;*.TIF;*.PCX|Windows  *.BMP|*.bmp|Paintbrush   *.PCX|*.pcx|Tiff   "
    "*.TIF|*.tif|GEM Image   *.IMG|*.img|UNIX Port. BitMap *.PBM|*.pbm|UNIX SUN Raster  "
    "*.RAS|*.ras|";
inline constexpr const char* kSaveFilter =
    "Windows   *.BMP|*.bmp|Paintbrush   *.PCX|*.pcx|Tiff     *.TIF|*.tif|GEM Image    "
    "*.IMG|*.img|UNIX Portable Bitmap *.PBM|*.pbm|UNIX SUN Raster  *.RAS|*.ras|";

}  // namespace pixtra::shell
