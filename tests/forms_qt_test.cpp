// The form library on Qt: the real error box on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "platform/forms.h"

namespace {

// The real box, on the offscreen platform: while a box is open (here one
// raised outside any tick, as at start-up) no tick runs, so boxes never
// stack up; after OK the ticks go on.
TEST(ErrorBox, TicksWaitWhileABoxIsOpenAndResumeAfterIt) {
  TTimer timer(nullptr);
  timer.SetInterval(1);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  int ticks_when_opened = -1;
  int ticks_when_closed = -1;
  bool box_was_open = false;
  QTimer::singleShot(50, [&] {
    ticks_when_opened = ticks;
    Application->Guard([] { throw Exception("a failure outside the ticks"); });
  });
  QTimer::singleShot(250, [&] {
    ticks_when_closed = ticks;
    box_was_open = Application->ErrorBoxOpen();
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 450) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  timer.SetEnabled(false);
  EXPECT_TRUE(box_was_open);
  EXPECT_GT(ticks_when_opened, 0);
  EXPECT_EQ(ticks_when_closed, ticks_when_opened);
  EXPECT_GT(ticks, ticks_when_closed);
  EXPECT_FALSE(Application->ErrorBoxOpen());
}

}  // namespace
