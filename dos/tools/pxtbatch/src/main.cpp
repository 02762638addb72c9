// pxtbatch: every DAT raster file of a directory through one chain of
// clean-up, thinning, vectorisation and conversion, answered once on a text
// screen.

#include "platform/console.h"
#include "platform/program_directory.h"
#include "pxtbatch/batch_run.h"
#include "raster/vectoriser_bitmap.h"

int main() {
  pixtra::platform::TerminalConsole console;
  pixtra::pxtbatch::BatchEnvironment env{
      console, pixtra::platform::ProgramDirectory(),
      [&console](const std::filesystem::path& dat, const std::filesystem::path& bitmap) {
        pixtra::raster::DatConversionResult r =
            pixtra::raster::DatToVectoriserBitmap(dat.string(), bitmap.string());
        if (r.exitCode != 0) console.Print(r.message);
        return r.exitCode;
      }};
  return pixtra::pxtbatch::RunBatch(env);
}
