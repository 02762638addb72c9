#pragma once
// pxtwin --screenshot: pictures of the program for a person to look at.

#include <string>

namespace pixtra::pxtwin {

// Starts the program offscreen with scripted answers and its own temporary
// configuration, loads `image` (a sample drawing when empty) and writes
// pxtwin-fill.png, pxtwin-zoom2.png, pxtwin-rasterwait.png, pxtwin-about.png,
// pxtwin-zoom-dialog.png and pxtwin-filter-dialog.png into `dir`. Returns the
// exit status.
int RenderScreenshots(const std::string& dir, const std::string& image);

}  // namespace pixtra::pxtwin
