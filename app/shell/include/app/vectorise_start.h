#pragma once
// The shell's vectorisation start without its dialogs: the choices a user
// makes in the vectorisation dialog, applied to VectorizeSettings as the
// dialog applies them, and the sequence that pre-treats the image, writes
// the vectoriser input bitmap, runs the engine and reports the counts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/options_writer.h"
#include "app/vectorize_settings.h"

namespace pixtra::shell {

enum class VectoriseMode { Cad, Dtp };

// Pre-treatment numbers as VectorizeSettings::preTreatment counts them.
constexpr int16_t kPreNone = 1;
constexpr int16_t kPreContourAndSkeleton = 2;
constexpr int16_t kPreSkeleton = 3;

// What the user picks in the dialog before "Start der Vektorisierung".
struct VectoriseChoice {
  VectoriseMode mode = VectoriseMode::Cad;
  int preset = 3;                       // 1..5; the dialog opens on 3 "normal"
  int16_t preTreatment = kPreSkeleton;  // the dialog opens on "Skelettierung"
  int16_t primitives = 2;               // 1 lines only, 2 lines and Beziers
  // DTP edit fields; unset ones keep what the fields showed.
  std::optional<double> bezierAccuracy;
  std::optional<double> lineCondition;
  std::optional<double> cornerAngle;
};

// Opens the dialog on the settings (its start set), makes the choice's
// clicks and presses "Start der Vektorisierung". In DTP mode the preset,
// pre-treatment and primitives controls are hidden, so those choices are
// ignored; the start sets packSegments, which nothing sets back.
void ApplyDialogChoice(VectorizeSettings& settings, const VectoriseChoice& choice);

// Raster operation numbers the start sequence runs.
constexpr int kRasterOpDilateErode = 4;
constexpr int kRasterOpContour = 7;
constexpr int kRasterOpSkeleton = 8;
constexpr int kRasterOpThicknessCheck = 9;

struct VectoriseCounts {
  int32_t lineCount = 0;
  int32_t arcCount = 0;
  int32_t bezierCount = 0;
};

// What the sequence calls; a front end binds these to its current image,
// the raster operations, the bitmap writer and the engine.
class VectoriseSteps {
 public:
  virtual ~VectoriseSteps() = default;
  // Runs raster operation `op` on the current image.
  virtual bool RasterOperation(int op) = 0;
  // Writes the current image as the vectoriser input bitmap.
  virtual bool WriteVectoriserBitmap() = 0;
  // Runs the engine on the work files; false when it failed or was cancelled.
  virtual bool RunVectoriser(VectoriseCounts& counts) = 0;
};

struct VectoriseOutcome {
  bool bitmapWritten = false;
  bool pretreated = true;  // every raster operation reported success
  bool ran = false;        // the engine ran and reported success
  VectoriseCounts counts;
};

// The start after the dialog: pre-treatment (CAD: 2 runs contour then
// skeleton, 3 skeleton; DTP: dilate-erode then the thickness check), the
// bitmap, the engine. Only a failed bitmap ends it early; the outcome says
// what worked, for callers that must not report a failed run as success.
VectoriseOutcome RunStartSequence(const VectorizeSettings& settings, VectoriseSteps& steps);

// The status line after a run: name, width, height, kByte, lines, arcs, Beziers.
inline constexpr const char* kVectorisedStatusFormat =
    "File: %s  %ld x %ld  %ld kByte  vektorisiert: %ld Vektoren %ld Arcs %ld Beziers";

// The line in `format`, a translation of kVectorisedStatusFormat with the same conversions.
std::string FormatVectorisedStatus(const std::string& fileName, long width, long height,
                                   const VectoriseCounts& counts,
                                   const char* format = kVectorisedStatusFormat);

}  // namespace pixtra::shell
