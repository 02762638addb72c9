#include <cstdio>

#include "pxtbatch/batch_settings.h"

namespace pixtra::pxtbatch {

std::string SwitchText(const OutputFormat& format) {
  std::string text = " V. ";
  text[2] = format.switchLetter;
  return text;
}

std::string FormatBatchOptions(const BatchSettings& s) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "CONICON %s\n"
                "CONICBUILD %s\n"
                "SMOOTHANGLE %d\n"
                "CONICANGLE %d\n"
                "LAMBDACORRECT %d\n"
                "LENFACTOR %d\n"
                "LAMBDAANGLE %lf",
                s.curveRecognition ? "YES" : "NO", s.curveBuilding ? "YES" : "NO",
                s.lineSmoothing ? 1 : 0, s.maxLineAngle, s.angleShortening, s.lengthShortening,
                s.vParameter);
  return buf;
}

}  // namespace pixtra::pxtbatch
