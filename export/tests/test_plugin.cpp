// A plug-in for the loader's tests; PLUGIN_VARIANT picks how it behaves.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "export/pixtra_plugin.h"

#ifndef PLUGIN_EXTENSION
#define PLUGIN_EXTENSION "*." PLUGIN_NAME
#endif
#ifndef PLUGIN_BLOCK_SIZE
#define PLUGIN_BLOCK_SIZE 88
#endif
#ifndef PLUGIN_NULL
#define PLUGIN_NULL 0
#endif
#ifndef PLUGIN_ENTRY
#define PLUGIN_ENTRY GetPlugInfo
#endif

namespace {

// Records every call in the output file: phase, frame and block sizes.
void Export(int16_t, int32_t file, const double frame[4], const PixtraBlock* commands,
            const PixtraBlock* points, int16_t phase) {
  char line[200];
  int n = std::snprintf(line, sizeof line, "phase %d frame %g %g %g %g commands %llu points %llu\n",
                        phase, frame[0], frame[1], frame[2], frame[3],
                        commands ? (unsigned long long)commands->size : 0ull,
                        points ? (unsigned long long)points->size : 0ull);
  if (write(file, line, n) != n) return;
}

const PixtraFormatBlock kFormat = {PLUGIN_NAME, PLUGIN_EXTENSION, Export};
const PixtraFormatBlock kOther = {"Raster", "*.xyz", Export};
const PixtraFormatBlock* Format() { return &kFormat; }
const PixtraFormatBlock* Other() { return &kOther; }

struct Info {
  PixtraInfoHeader header;
  PixtraFormatEntry entries[2];
};
const Info kInfo = {{2, 0, PLUGIN_BLOCK_SIZE, {}},
                    {{1, {}, Other}, {PIXTRA_PLUGIN_KIND_VECTOR_EXPORT, {}, Format}}};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PixtraInfoHeader* PLUGIN_ENTRY(char* path,
                                                                                       uint16_t*) {
  if (PLUGIN_NULL) return nullptr;
  // An export is given the work file's path; write it where the test can see it.
  if (path[0]) {
    std::string seen = std::string(path) + ".seen";
    if (FILE* f = std::fopen(seen.c_str(), "w")) std::fclose(f);
  }
  return &kInfo.header;
}
