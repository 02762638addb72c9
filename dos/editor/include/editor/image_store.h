#pragma once
// The editor's image store: the current image lives on disk in the image
// work file (raw rows, bit 1 white, most significant bit leftmost); the user
// sees the window view (a 1:1 section) or the full view (the whole image
// point-sampled to the screen). Also the row cache of pixel-wise commands,
// the region framing with the mouse, PlaceFrame, the section choice
// ("ANZEIGE") and the pixel information screen.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/mouse.h"
#include "pc/pc.h"

namespace pixtra::editor {

inline constexpr int kViewBytesPerRow = 80;
inline constexpr int kViewRows = 480;
inline constexpr size_t kViewBytes = kViewBytesPerRow * kViewRows;  // 38400
inline constexpr size_t kBufferBytes = 35000;  // every pass over the image uses at most this

struct ImageMetrics {
  uint16_t width = 0;  // 0: no image
  uint16_t height = 0;
  uint16_t bytesPerRow = 1;
  uint16_t dpiX = 0, dpiY = 0;
  uint16_t pixelWidth = 0, pixelHeight = 0;  // µm
  bool Empty() const { return width == 0 || height == 0; }
  friend bool operator==(const ImageMetrics&, const ImageMetrics&) = default;
};

struct Region {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const Region&, const Region&) = default;
};

// What the pixel information screen shows besides the image.
struct PixelInfoTexts {
  std::string fileName;    // name and extension of the current image file
  std::string bufferPath;  // first 20 characters shown
  std::string modeName;
};

class ImageStore {
 public:
  ImageStore(pc::Pc& pc, GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs);

  // DOS name of the image work file.
  void SetWorkFile(std::string dosName) { workFile_ = std::move(dosName); }
  const std::string& WorkFile() const { return workFile_; }

  // Back to no image (sizes 0, B 1, offsets 0, s 1.0).
  void ResetImage();
  // A new current image: writes the work file from rows of ⌈width / 8⌉
  // bytes (row(y) fills one), sets the metrics, resets offsets and section
  // frame, rebuilds the full view and loads the window at (0, 0). False
  // (and a beep) when the file cannot be written; the old image is then
  // gone too, as its work file is.
  bool ImportImage(uint16_t width, uint16_t height, uint16_t dpiX, uint16_t dpiY,
                   const std::function<void(int y, uint8_t* row)>& row);

  // The scratch image file (rows of ⌈width / 8⌉ bytes, complete) takes the
  // place of the work file: the old one is deleted, the scratch file takes
  // its name, the sizes are the new ones, offsets, section frame and scale
  // are reset and both views rebuilt. False (image gone, a beep) when the
  // file could not be renamed.
  bool AdoptScratch(const std::string& scratch, int width, int height);

  void LoadWindow(int x1, int y1, int x2, int y2);
  void LoadWindowAtOffset() { LoadWindow(x0_, y0_, x0_ + Ws() - 1, y0_ + Hs() - 1); }
  void ShowWindow();
  void ShowFull();
  // The window view with the lines that mark the image's right and lower
  // border, as region framing shows it.
  void ShowWindowWithBorders();
  void BuildFullView();

  // Row cache of the image work file.
  void CacheReset();
  uint8_t CacheByte(int k, int y, bool write, uint8_t value, const Region& region);
  void CacheFlush();
  bool PixelIsBlack(int x, int y, const Region& region);
  void SetPixel(int x, int y, bool white, const Region& region);

  struct Framed {
    bool ok = false;
    Region region;
  };
  Framed FrameRegion();
  struct Placed {
    bool ok = false;
    int x1 = 0, y1 = 0;
  };
  Placed PlaceFrame(const Region& frame);
  void ChooseSection();
  void ToggleDisplayMode() { fullViewMode_ = !fullViewMode_; }
  void PixelInformation(const PixelInfoTexts& texts);

  // State, for the commands and for tests.
  ImageMetrics& Metrics() { return image_; }
  const ImageMetrics& Metrics() const { return image_; }
  std::vector<uint8_t>& WindowView() { return window_; }
  const std::vector<uint8_t>& FullView() const { return full_; }
  int X0() const { return x0_; }
  int Y0() const { return y0_; }
  void SetOffset(int x0, int y0) {
    x0_ = x0;
    y0_ = y0;
  }
  // The "ANZEIGE" frame starts at the top-left corner again.
  void ResetSectionFrame() { sectionX_ = sectionY_ = 0; }
  std::pair<int, int> SectionFrame() const { return {sectionX_, sectionY_}; }
  double Scale() const { return s_; }
  int FullWidth() const { return wf_; }
  int FullHeight() const { return hf_; }
  bool FullOutdated() const { return outdated_; }
  void MarkChanged() { outdated_ = true; }
  bool FullViewMode() const { return fullViewMode_; }
  void SetFullViewMode(bool on) { fullViewMode_ = on; }
  int Ws() const { return 640; }
  int Hs() const { return driver_.Rows(); }

 private:
  int OpenWorkFile(bool write);
  bool ReadRows(int handle, int first, int count, uint8_t* into, int& got);
  void XorRectangle(int x1, int y1, int x2, int y2);
  void XorBorderLines(int limitX, int limitY);
  void Limits(int& lx, int& ly) const;
  void WaitRelease();

  pc::Pc& pc_;
  GraphicsDriver& driver_;
  MouseLayer& mouse_;
  Dialogs& dialogs_;
  std::string workFile_;
  ImageMetrics image_;
  std::vector<uint8_t> window_, full_;
  int x0_ = 0, y0_ = 0;
  double s_ = 1.0;
  int wf_ = 0, hf_ = 0;
  bool outdated_ = false;
  bool fullViewMode_ = false;
  int sectionX_ = 0, sectionY_ = 0;
  // Row cache.
  std::vector<uint8_t> cache_;
  int cacheHandle_ = -1;
  int cacheFirst_ = 0, cacheLast_ = -1, cacheCount_ = 0;
};

}  // namespace pixtra::editor
