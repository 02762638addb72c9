#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace pixtra::win {
namespace {

// Counts the commands and clicks it gets.
class Target : public QWidget {
 public:
  int commands = 0;
  int lastId = 0;
  int presses = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == CommandEvent::EventType()) {
      ++commands;
      lastId = static_cast<CommandEvent*>(e)->id;
      return true;
    }
    return QWidget::event(e);
  }
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(Messages, PostedCommandsWaitForTheQueueSentOnesDoNot) {
  Target t;
  PostCommand(&t, 110);
  EXPECT_EQ(t.commands, 0);
  EXPECT_TRUE(SendCommand(&t, 303));
  EXPECT_EQ(t.commands, 1);
  EXPECT_EQ(t.lastId, 303);
  QCoreApplication::processEvents();
  EXPECT_EQ(t.commands, 2);
  EXPECT_EQ(t.lastId, 110);
}

TEST(Messages, CommandTableCallsByNumber) {
  CommandTable table;
  int called = 0;
  table.On(101, [&] { ++called; });
  EXPECT_TRUE(table.Dispatch(101));
  EXPECT_FALSE(table.Dispatch(-1));
  EXPECT_EQ(called, 1);
}

TEST(Messages, PumpServesOnlyTheWaitWindowAndItsChildren) {
  Target main;
  main.resize(100, 100);
  main.show();
  auto wait = std::make_unique<QWidget>();
  auto* cancel = new QPushButton("Abbrechen", wait.get());
  int clicks = 0;
  QObject::connect(cancel, &QPushButton::clicked, [&] { ++clicks; });
  wait->show();
  SetCurrentWaitWindow(wait.get());

  // Clicks on the main window and posted commands to it are taken and dropped.
  QTest::mouseClick(&main, Qt::LeftButton);  // delivered directly: no queue involved
  int pressesBefore = main.presses;
  QCoreApplication::postEvent(
      &main, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier));
  PostCommand(&main, 501);
  // A click on the wait window's own button passes.
  QCoreApplication::postEvent(
      cancel, new QMouseEvent(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      cancel, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3),
                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  PumpPendingMessages();
  EXPECT_EQ(main.presses, pressesBefore);
  EXPECT_EQ(main.commands, 0);
  EXPECT_EQ(clicks, 1);

  // Inside a message sent by another task the pump does nothing.
  SetInsideSentMessage(true);
  PostCommand(wait.get(), 1);
  PumpPendingMessages();
  SetInsideSentMessage(false);

  // Once the wait window is gone, the queue is served normally again.
  wait.reset();
  EXPECT_EQ(CurrentWaitWindow(), nullptr);
  PostCommand(&main, 502);
  QCoreApplication::processEvents();
  EXPECT_EQ(main.commands, 1);
  EXPECT_EQ(main.lastId, 502);
}

TEST(Messages, ScriptedAnswersAreTakenInOrderAndLogged) {
  SetAnswerScript(true);
  PushAnswer({"MessageBox", IDYES, ""});
  EXPECT_EQ(MessageBox(nullptr, "Bild speichern?", "Hinweis", MB_YESNO), IDYES);
  // Nothing scripted for this one: it is cancelled and logged as unanswered.
  EXPECT_EQ(MessageBox(nullptr, "Keine Rasterdaten vorhanden", "Hinweis"), IDCANCEL);
  ASSERT_EQ(ShownModals().size(), 2u);
  EXPECT_EQ(ShownModals()[0].text, "Bild speichern?");
  EXPECT_TRUE(ShownModals()[0].answered);
  EXPECT_EQ(ShownModals()[1].caption, "Hinweis");
  EXPECT_FALSE(ShownModals()[1].answered);
  SetAnswerScript(false);
  EXPECT_TRUE(ShownModals().empty());
}

}  // namespace
}  // namespace pixtra::win
