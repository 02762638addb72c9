// The PDF reader module's interface: poppler and its libraries (NSS, lcms,
// openjpeg, fontconfig) are loaded only by runs that open a PDF file. Plain C
// types, so the program and the module share no C++ library objects.
#pragma once

extern "C" {

enum PixtraPdfOpenStatus { kPixtraPdfOpen = 0, kPixtraPdfUnreadable = 1, kPixtraPdfLocked = 2 };

struct PixtraPdfReader {
  int abiVersion;  // kPixtraPdfAbi of the module's build
  // Opens the document in data (which must outlive the handle); poppler's
  // messages go to warn until Close. Null with *status set when not open.
  void* (*Open)(const char* data, int size, void (*warn)(const char* message, void* closure),
                void* closure, int* status);
  int (*PageCount)(void* doc);
  // Selects page (from 0); false if it cannot be read.
  bool (*SelectPage)(void* doc, int page);
  // The selected page's crop box in points.
  void (*PageBox)(void* doc, double* width, double* height);
  // Renders the selected page in grey, 8 bits a pixel, antialiased. The
  // pixels stay valid until the next Render or Close; null if not rendered.
  const char* (*Render)(void* doc, double xDpi, double yDpi, int* width, int* height,
                        int* bytesPerRow);
  void (*Close)(void* doc);
};

// The module's one exported function.
const PixtraPdfReader* pixtra_pdf_reader();
}

inline constexpr int kPixtraPdfAbi = 1;
inline constexpr const char* kPixtraPdfModule = "pixtra-pdf.so";
