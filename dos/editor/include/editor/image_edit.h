#pragma once
// The image editing commands of the editor's first command row: invert,
// mirror about either axis, rotate by an angle, cut out, remove, move,
// copy, zoom and the pixel editor. Every pass goes through 35000-byte
// buffers over the image work file; a command that makes an image of a new
// size writes the scratch image file and lets it replace the work file only
// once it is complete.

#include <cstdint>
#include <string>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor/image_store.h"
#include "editor/mouse.h"
#include "pc/pc.h"

namespace pixtra::editor {

// The mask of columns a..b (a <= b) inside byte a div 8 = b div 8, and the
// first- and last-byte masks of a run that spans bytes.
uint8_t RunMask(int a, int b);
uint8_t FirstByteMask(int a);
uint8_t LastByteMask(int b);

// The eight bytes of a pixel editor cell.
const uint8_t* CellPattern(bool black);

// The corner-turned size of a W × H image rotated by `degrees`, and the
// target of a source point. A result beyond 65535 in either direction
// cannot be an image.
struct Turn {
  double c = 1.0, s = 0.0;
  int ox = 0, oy = 0;
  long w = 0, h = 0;
  void Apply(int x, int y, long& tx, long& ty) const;
};
Turn TurnFor(int degrees, int w, int h);

class ImageEditing {
 public:
  ImageEditing(pc::Pc& pc, GraphicsDriver& driver, MouseLayer& mouse, Dialogs& dialogs,
               ImageStore& store, int& rotationAngle)
      : pc_(pc),
        driver_(driver),
        mouse_(mouse),
        dialogs_(dialogs),
        store_(store),
        angle_(rotationAngle) {}

  void SetScratchFile(std::string dosName) { scratch_ = std::move(dosName); }

  // The commands (codes 1, 4, 5, 24, 6, 7, 8, 9, 12, 26).
  void Invert();
  void MirrorY();
  void MirrorX();
  void RotateImage();
  void CutOut();
  void Remove();
  void MoveRegion() { MoveOrCopy(true); }
  void CopyRegion() { MoveOrCopy(false); }
  void Zoom();
  void PixelEditor();

  // The passes without dialogs, for the commands and for tests. False when
  // a file could not be opened, read or written (the image is then the one
  // before).
  bool InvertPass();
  bool MirrorYPass();
  bool MirrorXPass();
  bool RotatePass(int degrees);
  bool CutOutPass(const Region& r);
  bool RemovePass(const Region& r);
  bool MoveOrCopyPass(const Region& r, int tx, int ty, bool move);
  bool ZoomPass(const Region& r, double f);

 private:
  void MoveOrCopy(bool move);
  void Box(int column, int row, int w, const char* text);
  void Finish();
  bool Blocks(bool write, const std::function<void(uint8_t* rows, int count)>& each);
  bool TooLarge(long w, long h);
  bool WriteWindowBack();

  pc::Pc& pc_;
  GraphicsDriver& driver_;
  MouseLayer& mouse_;
  Dialogs& dialogs_;
  ImageStore& store_;
  int& angle_;
  std::string scratch_;
};

}  // namespace pixtra::editor
