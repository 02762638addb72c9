#pragma once
// LADEN, SPEICHERN and the two conversions "Vektor-Bitmap"
// and "Vektor-Vektor" through CONVERT.EXE, with the file name entry.

#include <string>

namespace pixtra::editor {

class Editor;

// The name entry box: the typed name with the format's extension in the
// current directory, or empty for a right click. Only a directory typed
// opens the file selector there; a file chosen gives the name.
std::string EnterFileName(Editor& editor, int table, int format, const std::string& preset);

// Command 19: the image of a pixel-format file; a file that cannot be read
// leaves the current image.
void LoadImage(Editor& editor);
// Command 20: pixel formats through the raster codecs (the target replaced
// only by a complete file), vector formats through CONVERT.EXE.
void SaveImage(Editor& editor);
// kind 19 "Vektor-Bitmap" or 20 "Vektor-Vektor".
void ConvertVectors(Editor& editor, int kind);

}  // namespace pixtra::editor
