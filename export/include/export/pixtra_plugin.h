/* Pixtra vector export plug-ins: the interface between PXTWIN and a plug-in
 * library. A plug-in is a shared library with the file name extension ".dlv"
 * in PXTWIN's filter path; this header is all a plug-in needs.
 *
 * The library exports, with C linkage:
 *
 *   const PixtraInfoBlock* GetPlugInfo(char path[PIXTRA_PLUGIN_PATH_SIZE],
 *                                      uint16_t* unused);
 *
 * It returns the info block, or NULL when it cannot serve. While PXTWIN
 * exports, `path` holds the path of the VAF work file (zero-ended); during the
 * scan for formats its contents are undefined. `*unused` is not read back.
 *
 * The info block is a PixtraInfoHeader followed by `formatCount` entries
 * (PixtraFormatEntry) at offset 56; `blockSize` is the size of header and
 * entries together, and PXTWIN refuses a block whose entries do not fit in it.
 * Each entry's format function returns the format block: name and file name
 * pattern ("*.svg"; several patterns separated by commas), both zero-ended
 * with at most 19 characters, and the export function.
 *
 * The export function is called three times with phase 0 (start), 1 (data)
 * and 2 (end): `file` is a file descriptor open for writing (the library
 * neither closes nor seeks it), `frame` holds 0, 0, width value, height value,
 * and in phases 1 and 2 `commands` and `points` are the path blocks (command
 * bytes 'M', 'L', 'C' ended by two zero bytes; points as little-endian double
 * pairs x, y, one for M and L, three for C; x and y are pixels times 8, y
 * upwards). In phase 0 both block pointers are NULL.
 *
 * Every block a plug-in returns is its own and stays valid until the library
 * is unloaded; PXTWIN never frees one. The blocks PXTWIN passes are valid only
 * during the call.
 */
#ifndef PIXTRA_PLUGIN_H
#define PIXTRA_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PIXTRA_PLUGIN_PATH_SIZE 100
#define PIXTRA_PLUGIN_TEXT_SIZE 20
#define PIXTRA_PLUGIN_KIND_VECTOR_EXPORT 3
#define PIXTRA_PLUGIN_TABLE_OFFSET 56
#define PIXTRA_PLUGIN_ENTRY_POINT "GetPlugInfo"

enum PixtraExportPhase { PIXTRA_PHASE_START = 0, PIXTRA_PHASE_DATA = 1, PIXTRA_PHASE_END = 2 };

typedef struct PixtraBlock {
  const void* data;
  uint64_t size; /* bytes */
} PixtraBlock;

typedef void (*PixtraExportFunction)(int16_t zero, int32_t file, const double frame[4],
                                     const PixtraBlock* commands, const PixtraBlock* points,
                                     int16_t phase);

typedef struct PixtraFormatBlock {
  char name[PIXTRA_PLUGIN_TEXT_SIZE];      /* offset 0 */
  char extension[PIXTRA_PLUGIN_TEXT_SIZE]; /* offset 20 */
  PixtraExportFunction exportFunction;     /* offset 40 */
} PixtraFormatBlock;

typedef const PixtraFormatBlock* (*PixtraFormatFunction)(void);

typedef struct PixtraFormatEntry {
  int16_t kind; /* PIXTRA_PLUGIN_KIND_VECTOR_EXPORT for vector export */
  uint8_t reserved[6];
  PixtraFormatFunction formatFunction;
} PixtraFormatEntry;

typedef struct PixtraInfoHeader {
  uint16_t formatCount; /* offset 0 */
  uint16_t reserved0;
  uint32_t blockSize; /* header and entries, bytes */
  uint8_t reserved[PIXTRA_PLUGIN_TABLE_OFFSET - 8];
} PixtraInfoHeader;

typedef const PixtraInfoHeader* (*PixtraGetPlugInfo)(char* path, uint16_t* unused);

#ifdef __cplusplus
}
static_assert(sizeof(PixtraInfoHeader) == PIXTRA_PLUGIN_TABLE_OFFSET);
static_assert(sizeof(PixtraFormatEntry) == 16);
static_assert(offsetof(PixtraFormatBlock, extension) == 20);
static_assert(offsetof(PixtraFormatBlock, exportFunction) == 40);
#endif

#endif /* PIXTRA_PLUGIN_H */
