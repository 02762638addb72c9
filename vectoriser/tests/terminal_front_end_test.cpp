/*
 * Drives a TerminalFrontEnd against a temporary file and reads that file back, so what it prints
 * can be compared byte for byte. Opening a window ties a ProgressBoard to the front end; from then
 * on the tests change the board, and the front end formats its texts or sets its cancel flag.
 */
#include "vectoriser/terminal_front_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pixtra::vectoriser {
namespace {

// Reading up to EOF leaves the position at the end, so later output is appended and C allows the
// switch back to writing. An int holds c because a byte of 0xff must stay distinct from EOF.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
  return s;
}

TEST(TerminalFrontEnd, ShowsTheProgressLineAndMessagesOnItsStream) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ProgressBoard board;
  board.cancelRequested = true;
  TerminalFrontEnd ui(out, /*redraw=*/false);
  ui.OpenProgressWindow(board, "Objekte");
  EXPECT_FALSE(board.cancelRequested) << "opening the window clears the flag";
  // The row, 17, is the last text here but comes first in the line; the width, 640, is not shown.
  board.texts = {"640", "480", "12", "3", "40000", "17"};
  EXPECT_EQ(ui.ProgressLine(), "Zeile 17/480  Vektoren 12  Beziers 3  Objekte 40000");
  ui.PumpPendingMessages();
  EXPECT_EQ(Contents(out), "") << "no redraw requested";
  ui.ShowMessage("BITERR:  Error occured while opening BMP file.", "Vektorisierungsfehler");
  ui.CloseProgressWindow();
  EXPECT_EQ(Contents(out),
            "Vektorisierungsfehler: BITERR:  Error occured while opening BMP file.\n"
            "\rZeile 17/480  Vektoren 12  Beziers 3  Objekte 40000\n");
  std::fclose(out);
}

TEST(TerminalFrontEnd, AnInterruptFlagActsAsAbbrechen) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::atomic<bool> interrupted{false};
  ProgressBoard board;
  TerminalFrontEnd ui(out, false);
  ui.SetCancelSource(&interrupted);
  ui.OpenProgressWindow(board, "Arcs");
  ui.PumpPendingMessages();
  EXPECT_FALSE(board.cancelRequested);
  interrupted = true;
  ui.PumpPendingMessages();
  EXPECT_TRUE(board.cancelRequested);
  ui.CloseProgressWindow();
  std::fclose(out);
}

}  // namespace
}  // namespace pixtra::vectoriser
