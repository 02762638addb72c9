#pragma once
// What the user chooses at the start of a batch, for the whole run.

#include <string>

namespace pixtra::pxtbatch {

constexpr int kDirectoryLimit = 55;

struct OutputFormat {
  const char* menuText;
  char switchLetter;  // the converter's target letter
  const char* extension;
};

inline constexpr OutputFormat kOutputFormats[] = {
    {" DXF   AutoCad           ", 'D', "DXF"}, {" WMF   Windows Meta file ", 'W', "WMF"},
    {" HPGL  Plottdatei        ", 'P', "HP"},  {" EPS   Encap. Postscript ", 'E', "EPS"},
    {" GEM   Metafile          ", 'G', "GEM"},
};

inline constexpr const char* kFilterNames[] = {"(keinen)    ", "Filter1     ", "Filter2     ",
                                               "erode,dilate", "dilate,erode"};
inline constexpr const char* kMethodNames[] = {"(kein)       ", "Konturisieren", "Skelettieren "};

constexpr int kMethodNone = 0;
constexpr int kMethodContour = 1;
constexpr int kMethodThinning = 2;

struct BatchSettings {
  std::string inputDirectory;
  std::string outputDirectory;
  int filter = 0;  // 0 none, 1..4 the filter numbers of the filter program
  int method = kMethodNone;
  bool vectorise = true;
  bool curveRecognition = true;  // Kurvenerkennung
  bool curveBuilding = true;     // Kurvenerzeugung
  bool lineSmoothing = true;     // Linien glätten
  int maxLineAngle = 45;         // Max.Linienwinkel
  int angleShortening = 40;      // Winkelverkürzung
  int lengthShortening = 25;     // Längenverkürzung
  double vParameter = 4.3;       // V-Parameter
  int outputFormat = 0;          // index into kOutputFormats
};

// The converter's switch: " V. " with the dot replaced by the format's letter.
std::string SwitchText(const OutputFormat& format);

// The options file of a batch: seven lines in a fixed order, the last one
// without a line feed.
std::string FormatBatchOptions(const BatchSettings& settings);

}  // namespace pixtra::pxtbatch
