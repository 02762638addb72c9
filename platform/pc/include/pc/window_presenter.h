#pragma once
// A desktop window that shows the emulated screen: each frame the shown
// page is converted to pixels, scaled by an integer factor with the pixel
// aspect of the mode (the Hercules screen 720 pixels wide, interleaved), at
// about 60 frames per second; mouse and keys of the window go to the PC.
// Closing the window switches the PC off. The toolkit stays behind this
// header.

#include <cstdint>
#include <memory>
#include <vector>

#include "pc/host.h"

class QWidget;

namespace pixtra::pc {

class Pc;

class WindowPresenter : public Host {
 public:
  // Opens the window (scale ≥ 1).
  WindowPresenter(Pc& pc, int scale);
  ~WindowPresenter() override;

  void Pump() override;
  void Wait(int ms) override;
  void Tone(int hz, int ms) override;

  // The last frame as the window shows it (0xFFRRGGBB, rows top first), and
  // the window itself, for tests that drive it.
  std::vector<uint32_t> FramePixels(int& width, int& height) const;
  QWidget* Widget() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pixtra::pc
