/*
 * Checks how filter strings become Qt name filters, and how the open and save dialogs take
 * scripted answers instead of asking a user.
 */
#include "platform/win/file_dialog.h"

#include <gtest/gtest.h>

#include "platform/win/messages.h"

namespace pixtra::win {
namespace {

TEST(FileDialog, FiltersInQtFormBothLetterCases) {
  std::string filter = FilterWithZeros("BMP,TIF|*.BMP;*.TIF|Windows  *.BMP|*.bmp|");
  // The length is given because the text holds zero bytes; without it the string would end after
  // "BMP,TIF". The four parts with their zeros take 8 + 12 + 15 + 6 = 41 bytes.
  EXPECT_EQ(filter, std::string("BMP,TIF\0*.BMP;*.TIF\0Windows  *.BMP\0*.bmp\0", 41));
  EXPECT_EQ(QtNameFilters(filter),
            QStringList({"BMP,TIF (*.bmp *.BMP *.tif *.TIF)", "Windows *.BMP (*.bmp *.BMP)"}));
  // A description without a pattern yields no filter, just as an empty string does.
  EXPECT_TRUE(QtNameFilters(FilterWithZeros("")).isEmpty());
  EXPECT_TRUE(QtNameFilters(FilterWithZeros("only a description|")).isEmpty());
}

TEST(FileDialog, ScriptedAnswersGiveThePathOrCancel) {
  SetAnswerScript(true);
  PushAnswer({"OpenFile", IDOK, "/scans/a.tif"});
  PushAnswer({"SaveFile", IDCANCEL, ""});
  OpenFileName ofn;
  ofn.title = "Rasterdatenfile öffnen";
  EXPECT_EQ(GetOpenFileName(ofn), "/scans/a.tif");
  EXPECT_EQ(GetSaveFileName(ofn), std::nullopt);
  EXPECT_EQ(GetOpenFileName(ofn), std::nullopt);  // nothing scripted: cancelled
  ASSERT_EQ(ShownModals().size(), 3u);
  EXPECT_EQ(ShownModals()[0].text, "Rasterdatenfile öffnen");
  EXPECT_FALSE(ShownModals()[2].answered);
  SetAnswerScript(false);
}

}  // namespace
}  // namespace pixtra::win
