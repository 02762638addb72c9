#pragma once
// The editor's dialog primitives: the beep, boxes in text cells, message
// boxes, waiting for a click, the choice box and the three kinds of text
// input field.

#include <string>
#include <string_view>

#include "editor/driver.h"
#include "editor/mouse.h"
#include "pc/pc.h"

namespace pixtra::editor {

struct Click {
  int button = 0;    // 1 left, 2 right, 0 a key
  char key = 0;      // for a key: its character upper-cased (extended keys: the scan code)
  int x = 0, y = 0;  // pointer position of the last poll
};

enum class FieldKind { Integer, Real, FileName };

class Dialogs {
 public:
  Dialogs(pc::Pc& pc, GraphicsDriver& driver, MouseLayer& mouse)
      : pc_(pc), driver_(driver), mouse_(mouse) {}

  // A 1000 Hz tone for 50 ms.
  void Beep();
  // A box of w × h cells: a border of full blocks around a thin frame.
  void Box(int column, int row, int w, int h);
  // Box, the text at (column + 3, row + 2), pointer hidden meanwhile. Does
  // not wait.
  void MessageBox(int column, int row, int w, int h, std::string_view text);
  // Beep, a box of five rows with the text, and a click.
  void Notice(int column, int row, int w, std::string_view text);
  // Beep, a box of five rows with the text in text mode 3, which stays set,
  // and a click awaited with the pointer shown.
  void Report(int column, int row, int w, std::string_view text);
  // Waits for a click of one button alone (press and release) or a key.
  Click WaitClick();
  // WaitClick with the pointer shown meanwhile; a pointer that was hidden
  // goes again afterwards.
  Click WaitClickWithPointer();
  char LastKey() const { return lastKey_; }

  // Edits `text` in a field at (column, row). Integer and real fields:
  // returns 1 on Enter, else the buttons pressed (1 accept, 2 cancel). File
  // name field: 1 on Enter or left click, 2 on right click.
  int InputField(FieldKind kind, int column, int row, std::string& text);
  // Whether the last field ended by the Enter key (not by a button).
  bool EndedByEnter() const { return endedByEnter_; }

  // The rotation angle box shared by the image and the vector rotation: an
  // integer field; no number gives 1, 0 or |angle| >= 360 is set to 1 and
  // asked again. On Enter or a left click the box then says the image is
  // being turned and true is returned.
  bool AskRotationAngle(int& angle);
  // A number right-aligned in `width` cells, in the text mode of boxes.
  void ShowNumber(int column, int row, long value, int width);

  // A box with a title and the answers of the left and right button; 1, 2,
  // or 0 for Esc.
  int ChoiceBox(int column, int row, int w, std::string_view title, std::string_view answer1,
                std::string_view answer2);

 private:
  pc::Pc& pc_;
  GraphicsDriver& driver_;
  MouseLayer& mouse_;
  char lastKey_ = 0;
  bool endedByEnter_ = false;
};

// Whether a field of the kind takes the character, and its most characters.
bool FieldAccepts(FieldKind kind, char c);
size_t FieldLength(FieldKind kind);

}  // namespace pixtra::editor
