// The form library on Qt: the real error box on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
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

// What the open box holds, read while it is open.
struct BoxRead {
  bool found = false;
  Qt::TextFormat box_format = Qt::AutoText;
  Qt::TextFormat label_format = Qt::AutoText;
  QString text;
};

// Raises `message` as a handler's error and reads the box that shows it.
BoxRead ReadBoxFor(const AnsiString& message) {
  BoxRead read;
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    read.found = true;
    read.box_format = box->textFormat();
    read.text = box->text();
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
      read.label_format = label->textFormat();
    box->close();
  });
  Application->Guard([&] { throw EConvertError(message); });
  return read;
}

struct BoxTextCase {
  const char* what;
  const char* message;
  const char* shown;  // UTF-8
};

class ErrorBoxText : public ::testing::TestWithParam<BoxTextCase> {};

// A range line that looks like markup is shown as it stands, not rendered
// (which would show "'1' is ..." in bold); a tab stays white space.
TEST_P(ErrorBoxText, IsShownAsPlainText) {
  BoxRead read = ReadBoxFor(GetParam().message);
  ASSERT_TRUE(read.found) << "no box";
  EXPECT_EQ(read.box_format, Qt::PlainText);
  EXPECT_EQ(read.label_format, Qt::PlainText);
  EXPECT_EQ(read.text.toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    ::testing::Values(BoxTextCase{"Markup", "'<b>1' is not a valid integer value",
                                  "'<b>1' is not a valid integer value."},
                      BoxTextCase{"Entity", "'&lt;1' is not a valid integer value",
                                  "'&lt;1' is not a valid integer value."},
                      BoxTextCase{"Tab", "'1\t' is not a valid integer value",
                                  "'1\t' is not a valid integer value."}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
