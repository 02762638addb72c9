#pragma once
// Loading and saving the current image, with the codec chosen by the file
// name's extension (see raster_codecs.h), the INOUTWAIT dialog around the
// codec and one message box for every failure.

#include <string>

#include "raster/raster_codecs.h"
#include "raster/raster_image.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

// Loads the file into image. The old image is replaced only on success; on
// failure the message box "Fehler beim Bild laden" shows
// state.lastRasterMessage. A cancelled load succeeds with the rows so far.
bool LoadRasterFile(RasterState& state, RasterImage& image, const std::string& path);

// Saves the image. On failure the message box "Fehler beim Bild speichern"
// shows state.lastRasterMessage. A cancelled save leaves the target as it was
// and returns false without a message.
bool SaveRasterFile(RasterState& state, const RasterImage& image, const std::string& path);

// As above, and also the DAT raster file of the DOS programs (extensions
// DAT and SKL), which the Windows dispatcher does not offer.
bool LoadImageFile(RasterState& state, RasterImage& image, const std::string& path);
bool SaveImageFile(RasterState& state, const RasterImage& image, const std::string& path);

// Loads the file with this reader, as LoadRasterFile does with the one the
// extension names.
bool LoadRasterFileWith(RasterState& state, RasterImage& image, const std::string& path,
                        RasterReadFn read);

// True when the path names a DAT raster file (extension DAT or SKL).
bool IsDatPath(const std::string& path);

}  // namespace pixtra::raster
