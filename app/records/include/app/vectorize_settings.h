#pragma once
// The vectorisation dialogs' settings, one record for the life of the shell.
// The engine reads cornerAngle (outline corners) and packSegments (Bezier
// merge pass) directly; everything else reaches it through the options file.

#include <cstdint>

namespace pixtra {

struct VectorizeSettings {
  int16_t longShortLong = 0;      // "OPT_LONGSSSLONG"
  int16_t bigSmallBig = 0;        // "OPT_BIGSMALLBIG"
  int16_t rule7Smoothing = 0;     // "OPT_RULE7SMOOTH"
  int16_t pullOntoLine = 0;       // "OPT_PULLONLINE"
  int16_t onlyBeziers = 1;        // "OPT_ONLYBEZIERS"
  int16_t dtpVectorisation = 0;   // "OPT_DTP_VEK"
  int16_t critical = 1;           // "OPT_CRITICAL"
  double bezierAccuracy = 1.5;    // "OPT_BEZIERGENAUIGKEIT"
  double lineCondition = 2.0;     // "OPT_LINIENBEDINGUNG"
  double cornerAngle = 40.0;      // no key: the outline corner threshold
  int16_t packSegments = 0;       // no key: set to 1 by a DTP start, never back
  int16_t curveRecognition = 1;   // "CONICON"
  int16_t curveBuilding = 1;      // "CONICBUILD"
  int16_t lineSmoothing = 1;      // "SMOOTHANGLE"
  int16_t maxLineAngle = 40;      // "CONICANGLE"
  int16_t angleShortening = 46;   // "LAMBDACORRECT"
  int16_t lengthShortening = 25;  // "LENFACTOR"
  double vParameter = 4.3;        // "LAMBDAANGLE"
  int16_t preset = 3;             // 1..5 the presets, 6 individual
  int16_t preTreatment = 1;       // 1 none, 2 contour and skeleton, 3 skeleton
  int16_t primitives = 2;         // 1 lines only, 2 lines and Beziers
};

}  // namespace pixtra
