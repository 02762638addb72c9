/*
 * Turns the chosen settings into text for the started programs: the switch for the converter and
 * the options file for the tracer. Both are plain functions without state.
 */
#include <algorithm>
#include <cstdio>

#include "pxtbatch/batch_settings.h"

namespace pixtra::pxtbatch {

std::string SwitchText(const OutputFormat& format) {
  std::string text = " V. ";
  // Position 2 is the dot, so the letter W gives " VW ".
  text[2] = format.switchLetter;
  return text;
}

std::string FormatBatchOptions(const BatchSettings& s) {
  // Sized to the text: "%lf" of a huge value runs to hundreds of digits.
  auto print = [&](char* buf, size_t size) {
    return std::snprintf(buf, size,
                         "CONICON %s\n"
                         "CONICBUILD %s\n"
                         "SMOOTHANGLE %d\n"
                         "CONICANGLE %d\n"
                         "LAMBDACORRECT %d\n"
                         "LENFACTOR %d\n"
                         "LAMBDAANGLE %lf",
                         s.curveRecognition ? "YES" : "NO", s.curveBuilding ? "YES" : "NO",
                         s.lineSmoothing ? 1 : 0, s.maxLineAngle, s.angleShortening,
                         s.lengthShortening, s.vParameter);
  };
  std::string out(static_cast<size_t>(std::max(print(nullptr, 0), 0)), '\0');
  // The extra byte is for the terminator, which falls on the string's own; 4.3 is written as
  // 4.300000.
  print(out.data(), out.size() + 1);
  return out;
}

}  // namespace pixtra::pxtbatch
