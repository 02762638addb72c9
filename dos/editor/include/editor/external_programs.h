#pragma once
// The filter, contour and vectorisation menus and the programs they start:
// FILTER.EXE and SKELETT.EXE over the DAT work file "move.dat", and
// TRACE.EXE over the framed region written as the vectoriser input bitmap,
// after the settings screen. While a program runs the text screen shows its
// output; a program that cannot run or leaves no result is reported and the
// image and vectors stay as they were.

#include <string>

#include "editor/formats.h"
#include "editor/image_store.h"

namespace pixtra::editor {

class Editor;

// The DOS error texts for error codes 0..18 (empty where there is none).
std::string_view DosErrorText(int code);

// Writes the region of the image work file as the vectoriser input bitmap
// `dosName` (replaced only when complete). 0 on success, else a DOS error
// code (a failed write gives 5).
int WriteTraceBitmap(pc::Pc& pc, const ImageStore& store, const Region& region,
                     const std::string& dosName);

// The DAT exchange file of FILTER.EXE and SKELETT.EXE, and the skeleton's result.
inline constexpr std::string_view kToolInputFile = "move.dat";
inline constexpr std::string_view kSkeletonFile = "move.skl";

// Writes the image as the DAT file "move.dat" in the current directory.
// 0 on success, else a DOS error code.
int ExportForTool(pc::Pc& pc, const ImageStore& store);
// Reads the tool's DAT result (k = 0 the filtered "move.dat", k = 1 the
// skeleton "move.skl") as the new image. 0 on success, else an error code
// (2 missing, 11 not a DAT file, 5 the work file could not be written).
int ImportFromTool(pc::Pc& pc, ImageStore& store, int k);

// The three menus of the command bar (codes 14, 15, 16).
void FilterMenu(Editor& editor);
void ContourMenu(Editor& editor);
void VectoriseMenu(Editor& editor);
// k = 0 FILTER.EXE, k = 1 SKELETT.EXE, with the exchange either side.
// FILTER.EXE has the keyboard while it runs: it asks the user on its text
// screen which filter to apply.
void RunFilterOrSkeleton(Editor& editor, int k);

// The rows of the save table that CONVERT.EXE reads and writes: the vector
// formats (index 11..15) and the BMP it draws vector files into (index 7);
// null for the others.
const FormatRow* VectorFormatByIndex(int index);
// The command line of CONVERT.EXE: both letters, a blank, the source, a
// blank, the target.
std::string ConvertCommandLine(char from, char to, const std::string& source,
                               const std::string& target);
// Saves the vectors in the format of save-table index 11..15 through
// CONVERT.EXE: after an own vectorisation the polylines are written as the
// trace vector file first. 0 on success, else the DOS error of the start or
// the converter's exit code (a failed VAF write gives 5).
int SaveVectors(Editor& editor, int index, const std::string& target);

// The command line of TRACE.EXE: bitmap, vector file and options file.
std::string TraceCommandLine(const std::string& bitmapFile, const std::string& vectorFile);

// The whole special vectorisation of a framed region. True when TRACE.EXE
// ran and left its vector file; that file is then shown at once (waiting
// for a click) and its lines and objects are the vector counts, the window
// offset and the section frame start at the top-left corner again. A failed
// run leaves the vectors, the view and the trace vector file as they were.
bool RunTrace(Editor& editor, const Region& region);

}  // namespace pixtra::editor
