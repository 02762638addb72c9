// The DXF module's interface: dxflib is loaded only by runs that read or
// write a DXF file. The module turns dxflib's entities into calls of
// PixtraDxfEntities and writes through PixtraDxfOutput; what the entities
// mean and how groups are formatted stays with the converter. Plain C types,
// so the program and the module share no C++ library objects.
#pragma once

#include <cstddef>

extern "C" {

// Entities of the model space and of block definitions, in file order.
// `mirrored`: the entity's extrusion points down the z axis.
struct PixtraDxfEntities {
  void* closure;
  void (*Block)(void* closure, const char* name, double baseX, double baseY);
  void (*EndBlock)(void* closure);
  void (*Insert)(void* closure, const char* name, double x, double y, double scaleX, double scaleY,
                 double angle, int columns, int rows, double columnSpacing, double rowSpacing,
                 bool mirrored);
  void (*Line)(void* closure, double x1, double y1, double x2, double y2, bool mirrored);
  void (*Arc)(void* closure, double cx, double cy, double radius, double angle1, double angle2,
              bool mirrored);
  void (*Circle)(void* closure, double cx, double cy, double radius, bool mirrored);
  void (*Polyline)(void* closure, int flags, bool mirrored);
  void (*Vertex)(void* closure, double x, double y, double bulge, bool mirrored);
  void (*EndSequence)(void* closure);
  void (*Spline)(void* closure, int degree);
  void (*ControlPoint)(void* closure, double x, double y, bool mirrored);
  void (*Knot)(void* closure, double knot);
  void (*FitPoint)(void* closure, double x, double y, bool mirrored);
  void (*VariableInt)(void* closure, const char* key, int value);
  void (*VariableVector)(void* closure, const char* key, double v1, double v2);
};

// Where the writer's groups go, one call per group code and value.
struct PixtraDxfOutput {
  void* closure;
  void (*Real)(void* closure, int code, double value);
  void (*Int)(void* closure, int code, int value);
  void (*String)(void* closure, int code, const char* value, size_t size);
};

enum PixtraDxfReadStatus { kPixtraDxfRead = 0, kPixtraDxfUnreadable = 1, kPixtraDxfFailed = 2 };

struct PixtraDxfLibrary {
  int abiVersion;  // kPixtraDxfAbi of the module's build
  // Parses text; kPixtraDxfFailed with the reason in `message` (cut to its
  // size) when dxflib gave up on it with an error.
  int (*Read)(const char* text, size_t size, const PixtraDxfEntities* entities, char* message,
              size_t messageSize);
  // A writer of R12 (r2000 false) or R2000 entities on `layer`; `out` must
  // outlive it. Null when out of memory.
  void* (*OpenWriter)(const PixtraDxfOutput* out, bool r2000, const char* layer);
  // The HEADER section's start and its standard variables; the caller adds
  // its own variables through its output before Tables.
  void (*Header)(void* writer);
  // Ends the header; writes the tables (the layers with `lineWeight` in
  // hundredths of a millimetre) and blocks and begins the entities.
  void (*Tables)(void* writer, int lineWeight);
  void (*Line)(void* writer, double x1, double y1, double x2, double y2);
  // A polyline of `vertices` vertices, given one by one, then ended.
  void (*Polyline)(void* writer, int vertices);
  void (*Vertex)(void* writer, double x, double y);
  void (*PolylineEnd)(void* writer);
  void (*Circle)(void* writer, double cx, double cy, double radius);
  void (*Arc)(void* writer, double cx, double cy, double radius, double angle1, double angle2);
  // A cubic Bezier curve as a SPLINE: x, y of its four points.
  void (*Bezier)(void* writer, const double* points);
  // Ends the entities, writes the objects of R2000 and the end of file;
  // false when the writer ran out of memory on the way.
  bool (*Finish)(void* writer);
  void (*CloseWriter)(void* writer);
};

// The module's one exported function.
const PixtraDxfLibrary* pixtra_dxf_library();
}

inline constexpr int kPixtraDxfAbi = 1;
inline constexpr const char* kPixtraDxfModule = "pixtra-dxf.so";
