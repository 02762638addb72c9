#pragma once
// An editor on an emulated PC with a scratch directory as drive C: and a
// scripted presenter, for the editor's tests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "editor/editor.h"
#include "pc/font.h"
#include "pc/headless_presenter.h"
#include "pc/pc.h"

namespace pixtra::editor::test {

// Thrown when a test's script is used up while the editor still waits, so
// the test ends instead of hanging.
struct ScriptUsedUp : std::runtime_error {
  ScriptUsedUp() : std::runtime_error("script used up") {}
};

inline pc::PcConfig ConfigFor(pc::CardKind card, const std::filesystem::path& dir) {
  pc::PcConfig c;
  c.card = card;
  c.drives = {{'C', dir}};
  return c;
}

class Rig {
 public:
  explicit Rig(pc::CardKind card = pc::CardKind::Vga, const std::string& tag = "")
      : dir(MakeDir(tag)), pc(ConfigFor(card, dir)), presenter(pc), editor(pc) {
    pc.SetEchoToHost(false);
    pc.dos.SetConsoleSink([this](std::string_view t) { console += pc::FromCodePage437(t); });
    presenter.SetOnExhausted([this] {
      // Waiting without input: allow a few polls (a program may check once
      // more), then give up.
      if (++idlePolls > 10000) throw ScriptUsedUp();
    });
  }
  ~Rig() { std::filesystem::remove_all(dir); }

  // Graphics on, mouse reset, arrow cursor, work file in C:\ .
  void Boot(int mode) {
    editor.Driver().Detect(mode);
    editor.Driver().SetGraphicsMode();
    for (int page : {1, 0}) {
      editor.Driver().SelectDrawingPage(page);
      editor.Driver().FillPage(0);
    }
    editor.Mouse().Reset();
    editor.Mouse().SetCursor(kArrowCursor);
    editor.Store().SetWorkFile("C:\\PXT$$$$1.PXT");
  }

  // A W × H image whose pixel (x, y) is black when black(x, y).
  template <typename F>
  bool Image(int w, int h, F black, uint16_t dpi = 0) {
    return editor.Store().ImportImage(static_cast<uint16_t>(w), static_cast<uint16_t>(h), dpi, dpi,
                                      [&](int y, uint8_t* row) {
                                        for (int x = 0; x < w; ++x) {
                                          const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
                                          if (x % 8 == 0) row[x / 8] = 0xFF;
                                          if (black(x, y)) row[x / 8] &= static_cast<uint8_t>(~bit);
                                        }
                                      });
  }

  // The text the screen shows in `length` cells from (column, row), read
  // back through the font in either polarity; '?' for a cell that is no
  // character.
  std::string TextAt(int column, int row, int length) {
    const GraphicsDriver& d = editor.Driver();
    if (d.Hercules()) column += 5;
    std::string out;
    for (int i = 0; i < length; ++i) {
      std::array<uint8_t, 8> cell{};
      for (int r = 0; r < 8; ++r)
        cell[static_cast<size_t>(r)] = pc.memory.Byte(
            d.DrawingSegment(), static_cast<uint16_t>(d.RowAddress(row * 8 + r) + column + i));
      char found = '?';
      for (int c = 255; c >= 0; --c) {
        const auto& g = pc::RomFont()[static_cast<size_t>(c)];
        bool plain = true, inverted = true;
        for (int r = 0; r < 8; ++r) {
          plain &= cell[static_cast<size_t>(r)] == g[static_cast<size_t>(r)];
          inverted &=
              cell[static_cast<size_t>(r)] == static_cast<uint8_t>(~g[static_cast<size_t>(r)]);
        }
        if (plain || inverted) found = static_cast<char>(c);
        if ((plain || inverted) && c == ' ') break;
      }
      out += found;
    }
    return pc::FromCodePage437(out);
  }

  std::filesystem::path dir;
  pc::Pc pc;
  pc::HeadlessPresenter presenter;
  Editor editor;
  std::string console;
  int idlePolls = 0;

 private:
  static std::filesystem::path MakeDir(const std::string& tag) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path d =
        std::filesystem::temp_directory_path() /
        ("pixtra-editor-" + std::to_string(::getpid()) + "-" + info->name() + tag);
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
  }
};

}  // namespace pixtra::editor::test
