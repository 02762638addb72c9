#pragma once
// Saving vectors through the converter: the six built-in formats and the
// converter's arguments.

#include <array>
#include <string>
#include <vector>

namespace pixtra::shell {

struct VectorFormat {
  const char* button;       // VECSAVE button text
  const char* defaultName;  // file name the save dialog starts with
  const char* code;         // the converter's conversion code
  const char* filter;       // save dialog filter, bars for zero bytes
  const char* listText;     // the export list's text
};

inline constexpr std::array<VectorFormat, 6> kVectorFormats{{
    {"GEM Metafile        GEM", "*.GEM", "VG", "GEM Metafile     *.GEM|*.GEM|",
     "GEM Metafile      *.GEM"},
    {"Windows Metafile  WMF", "*.WMF", "VW", "Window Metafile  *.WMF|*.WMF|",
     "Window Metafile   *.WMF"},
    {"HPGL / Plotter        PLT", "*.PLT", "VP", "HPGL / Plotter   *.PLT|*.PLT|",
     "HPGL / Plotter    *.PLT"},
    {"CAD / AutoCAD        DXF", "*.DXF", "VD", "CAD Format   *.DXF|*.DXF|",
     "CAD Format        *.DXF"},
    {"Enc. Postscript       EPS", "*.EPS", "VE", "Encap. Postscript  *.EPS|*.EPS|",
     "Encap. Postscript *.EPS"},
    {"Gerberplot              GBR", "*.GBR", "VR", "Gerber Plot  *.GBR|*.GBR|",
     "Gerber Plot       *.GBR"},
}};

inline constexpr const char* kConverterTask = "Vektorkonvertierung";
inline constexpr int32_t kUnsetResolution = 11811;  // shows as 300 dpi

// The converter's arguments: code, the vector work file, the output, the
// settings file "convert.inf" in the program's directory.
std::vector<std::string> ConverterArguments(int format, const std::string& vectorWorkFile,
                                            const std::string& output,
                                            const std::string& installDir);

// "Vektordaten werden nach %s geschrieben".
std::string ConversionMessage(const std::string& output);

}  // namespace pixtra::shell
