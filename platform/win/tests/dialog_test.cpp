/*
 * Builds dialogs from a template in memory and checks their controls, clicks and scripted answers,
 * then the loading of libraries. The fixture loads the control library and registers its create
 * function before each dialog test, because the template uses classes such as BorRadio and BorBtn.
 * The tests then reach the controls by the identifiers given in Choice.
 */
#include "platform/win/dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/win/library.h"
#include "platform/win/messages.h"

namespace pixtra::win {
namespace {

class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    library_ = Library::Load("BWCC.DLL", PIXTRA_BIN_DIR);
    ASSERT_TRUE(library_);
    SetControlLibrary(reinterpret_cast<BwccCreateControlFn>(library_->Proc(kBwccCreateControl)));
    ASSERT_TRUE(ControlLibrary());
  }
  // Runs before library_ is destroyed, so the registered function pointer is dropped while the
  // library that holds its code is still loaded.
  void TearDown() override { SetControlLibrary(nullptr); }
  std::unique_ptr<Library> library_;
};

DialogTemplate Choice() {
  DialogTemplate d;
  d.cx = 120;
  d.cy = 60;
  d.caption = "Zooming  Einstellung";
  constexpr uint32_t kShown = 0x50000000;
  // Each item gives x, y, width, height, identifier, style, class, text and extra data, with
  // position and size in dialog units. Item 201 has no text and serves as the picture button.
  d.items = {{4, 4, 60, 10, 100, kShown, "BorRadio", "viertel ( /4 )", {}},
             {4, 16, 60, 10, 104, kShown, "BorRadio", "normal", {}},
             {70, 40, 40, 14, 2, kShown, "BorBtn", "Abbruch", {}},
             {4, 40, 40, 14, 201, kShown, "BorBtn", "", {}},
             {4, 30, 40, 8, 7, kShown, "STATIC", "verkleinern", {}}};
  return d;
}

// Ends with the identifier of any click, as a choice dialog does.
class ClickDialog : public ResourceDialog {
 public:
  using ResourceDialog::ResourceDialog;
  // Code 0 is taken as a click. done() closes the dialog with the identifier as its result, so a
  // click on control 100 makes result() 100.
  void OnCommand(int id, int code) override {
    if (code == 0) done(id);
  }
};

TEST_F(DialogTest, ControlsByIdentifierInDialogUnits) {
  BitmapLoader bitmaps = [](int id, QSize size) {
    // A null pixmap for other numbers makes the icon check below fail if the button asks for the
    // wrong picture.
    if (id != 1201) return QPixmap();
    QPixmap p(size);
    p.fill(Qt::red);
    return p;
  };
  ResourceDialog d("ZOOM", Choice(), nullptr, bitmaps);
  EXPECT_EQ(d.windowTitle(), "Zooming  Einstellung");
  ASSERT_TRUE(qobject_cast<QRadioButton*>(d.Item(100)));
  EXPECT_EQ(d.ItemText(104), "normal");
  EXPECT_EQ(d.ItemText(7), "verkleinern");
  BaseUnits u = DialogBaseUnits();
  // Dialog units are quarters of the horizontal base unit and eighths of the vertical one. With
  // base units of 8 and 16, 4, 16, 60, 10 would become 8, 32, 120, 20 pixels.
  EXPECT_EQ(d.Item(104)->geometry(), QRect(4 * u.horizontal / 4, 16 * u.vertical / 8,
                                           60 * u.horizontal / 4, 10 * u.vertical / 8));
  // The bitmap button shows picture id + 1000 and no text.
  auto* picture = qobject_cast<QPushButton*>(d.Item(201));
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->icon().isNull());
  EXPECT_TRUE(picture->text().isEmpty());
  d.SetChecked(104, true);
  EXPECT_TRUE(d.IsChecked(104));
  EXPECT_FALSE(d.IsChecked(100));
}

TEST_F(DialogTest, ClicksArriveAsCommandsAndEscapeCancels) {
  ClickDialog d("ZOOM", Choice(), nullptr);
  d.show();
  QTest::mouseClick(d.Item(100), Qt::LeftButton);
  EXPECT_EQ(d.result(), 100);
  ResourceDialog plain("ZOOM", Choice(), nullptr);
  plain.show();
  QTest::keyClick(&plain, Qt::Key_Escape);
  EXPECT_EQ(plain.result(), IDCANCEL);
}

TEST_F(DialogTest, ScriptedExecuteShowsNothing) {
  SetAnswerScript(true);
  // No control in Choice has the number 106, so this result can come only from the script.
  PushAnswer({"Dialog ZOOM", 106, ""});
  ResourceDialog d("ZOOM", Choice(), nullptr);
  EXPECT_EQ(d.Execute(), 106);
  EXPECT_FALSE(d.isVisible());
  ASSERT_EQ(ShownModals().size(), 1u);
  EXPECT_EQ(ShownModals()[0].text, "Zooming  Einstellung");
  SetAnswerScript(false);
}

TEST(Library, MissingLibraryIsNoHandle) {
  std::string why;
  EXPECT_FALSE(Library::Load("BWCC.DLL", "/nonexistent", &why));
  EXPECT_FALSE(why.empty());
  // The host name is the stem in lower case between "lib" and ".so"; the old extension is dropped,
  // whether it is DLL or dlv.
  EXPECT_EQ(Library::HostFileName("BWCC.DLL"), "libbwcc.so");
  EXPECT_EQ(Library::HostFileName("dxf.dlv"), "libdxf.so");
}

}  // namespace
}  // namespace pixtra::win
