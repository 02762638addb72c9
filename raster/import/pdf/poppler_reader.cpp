// The PDF reader module: poppler behind the plain interface of
// pdf_reader_api.h.

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>
#include <new>
#include <string>

#include "pdf_reader_api.h"

namespace {

// The handle the caller holds as void*. Members are destroyed in reverse order, so the page goes
// before the document it came from.
struct Document {
  std::unique_ptr<poppler::document> doc;
  std::unique_ptr<poppler::page> page;
  // Render returns a pointer into this image, so it has to outlive the call that made it.
  poppler::image image;
  void (*warn)(const char*, void*) = nullptr;
  void* closure = nullptr;
};

void OnPopplerMessage(const std::string& message, void* closure) {
  auto* d = static_cast<Document*>(closure);
  d->warn(message.c_str(), d->closure);
}

// Takes over when a Document is about to go: poppler keeps one handler for the whole process and
// would otherwise call back with a dangling closure.
void IgnorePopplerMessage(const std::string&, void*) {}

void* Open(const char* data, int size, void (*warn)(const char*, void*), void* closure,
           int* status) {
  auto* d = new (std::nothrow) Document;
  if (!d) {
    *status = kPixtraPdfUnreadable;
    return nullptr;
  }
  d->warn = warn;
  d->closure = closure;
  // Set before loading, so that complaints about a damaged file already reach warn; d->warn and
  // d->closure must be filled by then.
  poppler::set_debug_error_function(OnPopplerMessage, d);
  d->doc.reset(poppler::document::load_from_raw_data(data, size));
  *status = !d->doc               ? kPixtraPdfUnreadable
            : d->doc->is_locked() ? kPixtraPdfLocked
                                  : kPixtraPdfOpen;
  if (*status != kPixtraPdfOpen) {
    // Detach before the delete, since poppler still holds d as its closure.
    poppler::set_debug_error_function(IgnorePopplerMessage, nullptr);
    delete d;
    return nullptr;
  }
  return d;
}

int PageCount(void* doc) { return static_cast<Document*>(doc)->doc->pages(); }

// Drops the earlier page even when the new one cannot be made. PageBox goes through this pointer
// unchecked, so it needs a SelectPage that returned true.
bool SelectPage(void* doc, int page) {
  auto* d = static_cast<Document*>(doc);
  d->page.reset(d->doc->create_page(page));
  return d->page != nullptr;
}

void PageBox(void* doc, double* width, double* height) {
  const poppler::rectf box = static_cast<Document*>(doc)->page->page_rect(poppler::crop_box);
  *width = box.width();
  *height = box.height();
}

const char* Render(void* doc, double xDpi, double yDpi, int* width, int* height, int* bytesPerRow) {
  auto* d = static_cast<Document*>(doc);
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  d->image = renderer.render_page(d->page.get(), xDpi, yDpi);
  // The sizes stay unwritten on failure; the caller may read them only after a non-null result.
  if (!d->image.is_valid()) return nullptr;
  *width = d->image.width();
  *height = d->image.height();
  *bytesPerRow = d->image.bytes_per_row();
  return d->image.const_data();
}

void Close(void* doc) {
  poppler::set_debug_error_function(IgnorePopplerMessage, nullptr);
  delete static_cast<Document*>(doc);
}

// The initialisers go by position and must follow the field order of PixtraPdfReader.
constexpr PixtraPdfReader kReader{kPixtraPdfAbi, Open,   PageCount, SelectPage,
                                  PageBox,       Render, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PixtraPdfReader* pixtra_pdf_reader() {
  return &kReader;
}
