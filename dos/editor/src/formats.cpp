#include "editor/formats.h"

#include "editor/os2_bmp.h"
#include "editor/pac_file.h"
#include "editor/packed_tiff.h"
#include "raster/dat_file.h"

namespace pixtra::editor {
namespace {

constexpr int kLoad = 0, kSave = 1;

// The order of the rows is free; the index places a format in its box.
constexpr FormatRow kFormats[] = {
    // table, index, entry, extension, read, write, converter letter
    {kLoad, 1, "GEM PAINT      (*.IMG)", "IMG", raster::ReadImgFile},
    {kLoad, 2, "PAINTBRUSH     (*.PCX)", "PCX", raster::ReadPcxFile},
    {kLoad, 3, "ALDUS TIFF     (*.TIF)", "TIF", raster::ReadTiffFile},
    {kLoad, 4, "Gepackt        (*.PAC)", "PAC", ReadPacFile},
    {kLoad, 5, "BIT-IMAGE      (*.DAT)", "DAT", raster::ReadDatFile},
    {kLoad, 6, "Skelettierung  (*.SKL)", "SKL", raster::ReadDatFile},
    {kLoad, 7, "WINDOWS 3.0    (*.BMP)", "BMP", ReadAnyBmpFile},
    {kLoad, 8, "OS/2 2.0       (*.BMP)", "BMP", ReadAnyBmpFile},

    {kSave, 1, "GEM PAINT      (*.IMG)", "IMG", nullptr, raster::WriteImgFile},
    {kSave, 2, "PAINTBRUSH     (*.PCX)", "PCX", nullptr, raster::WritePcxFile},
    {kSave, 3, "TIFF ungepackt (*.TIF)", "TIF", nullptr, raster::WriteTiffFile},
    {kSave, 4, "TIFF gepackt   (*.TIF)", "TIF", nullptr, WritePackedTiffFile},
    {kSave, 5, "Gepackt        (*.PAC)", "PAC", nullptr, WritePacFile},
    {kSave, 6, "BIT-Image      (*.DAT)", "DAT", nullptr, raster::WriteDatFile},
    // The converter draws vector files into this BMP as well.
    {kSave, 7, "WINDOWS 3.0    (*.BMP)", "BMP", nullptr, raster::WriteBmpFile, 'B'},
    {kSave, 8, "OS/2 1.x       (*.BMP)", "BMP", nullptr, WriteOs2v1BmpFile},
    {kSave, 9, "OS/2 2.x       (*.BMP)", "BMP", nullptr, WriteOs2v2BmpFile},
    // The full view, written by the PCX codec.
    {kSave, 10, "VAZO-ZEVUZOD   (*.PCX)", "PCX", nullptr, raster::WritePcxFile},
    {kSave, 11, "GEM Metafile   (*.GEM)", "GEM", nullptr, nullptr, 'G'},
    {kSave, 12, "WIN Metafile   (*.WMF)", "WMF", nullptr, nullptr, 'W'},
    {kSave, 13, "HPGL           (*.PLT)", "PLT", nullptr, nullptr, 'P'},
    {kSave, 14, "CAD            (*.DXF)", "DXF", nullptr, nullptr, 'D'},
    {kSave, 15, "Enc.PostScript (*.EPS)", "EPS", nullptr, nullptr, 'E'},
    // The conversions between vector formats and to a bitmap.
    {kSave, 19, "Vektor-Bitmap  (*.?\?\?)", ""},
    {kSave, 20, "Vektor-Vektor  (*.?\?\?)", ""},
};

}  // namespace

const FormatRow* FindFormat(int table, int index) {
  for (const FormatRow& f : kFormats)
    if (f.table == table && f.index == index) return &f;
  return nullptr;
}

}  // namespace pixtra::editor
