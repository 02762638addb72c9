#pragma once
// How the commands read their input images and write raster output: the
// import layer's options on the command line, and its report on stderr.

#include <CLI/CLI.hpp>
#include <string>

#include "raster/image_import.h"
#include "raster/raster_image.h"
#include "raster/raster_state.h"

namespace pixtra::cli {

// --page, --threshold, --adaptive, --invert, --deskew (and --dpi when
// withDpi: commands that have a --dpi of their own pass it on themselves).
void AddImportOptions(CLI::App& app, raster::ImportOptions& options, bool withDpi = true);

// --g4: TIFF output in CCITT Group 4 instead of the suite's own TIFF.
void AddSaveOptions(CLI::App& app, raster::SaveFormat& format);

// Loads `path` through the import layer and tells on stderr what it did
// with a grey or colour picture, the skew it found and the libraries'
// warnings, each line headed by `label`. Quiet: warnings only.
bool LoadInputImage(raster::RasterState& state, raster::RasterImage& image, const std::string& path,
                    const raster::ImportOptions& options, const std::string& label,
                    bool quiet = false, raster::ImportReport* report = nullptr);

}  // namespace pixtra::cli
