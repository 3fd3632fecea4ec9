#include "platform/forms.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

TEST(ColorToRgb, GivesTheVerdictColoursAndResolvesSystemColours) {
  TRgb green = ColorToRgb(clGreen);
  TRgb red = ColorToRgb(clRed);
  EXPECT_EQ((std::vector<int>{green.Red, green.Green, green.Blue}), (std::vector<int>{0, 128, 0}));
  EXPECT_EQ((std::vector<int>{red.Red, red.Green, red.Blue}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(ColorToRgb(clWindowText).Red, 0);
  EXPECT_EQ(ColorToRgb(clBtnFace).Red, 240);
}

// Records the errors that reach the error box instead of showing it.
class ErrorBoxRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->OnException = [this](TObject*, const Exception& e) {
      shown.push_back(e.Message());
    };
  }
  void TearDown() override { Application->OnException = nullptr; }
  std::vector<AnsiString> shown;
};

using GuardTest = ErrorBoxRecorder;

TEST_F(GuardTest, ShowsEachKindOfErrorAndSwallowsTheSilentOne) {
  Application->Guard([] { throw EConvertError("'x' is not a valid integer value"); });
  Application->Guard([] { throw EInOutError(2, "File not found"); });
  Application->Guard([] { throw std::bad_alloc(); });
  Application->Guard([] { throw std::runtime_error("plain"); });
  Application->Guard([] { throw 42; });
  Application->Guard([] { Abort(); });
  Application->Guard([] {});
  EXPECT_EQ(shown, (std::vector<AnsiString>{"'x' is not a valid integer value", "File not found",
                                            "Out of memory", "plain", "Unknown exception"}));
}

using TimerTest = ErrorBoxRecorder;

TEST_F(TimerTest, AnExceptionEndsOneTickAndTheNextRunsAfresh) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    if (++ticks == 1) throw Exception("first tick fails");
  };
  timer.Fire();
  timer.Fire();
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(shown, (std::vector<AnsiString>{"first tick fails"}));
}

TEST(Timer, DefaultsToOneSecondEnabled) {
  TTimer timer(nullptr);
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_TRUE(timer.Enabled());
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Enabled());
}

TEST(Label, KeepsCaptionAndFontColour) {
  TLabel label(nullptr);
  label.SetCaption("\xC2\xCD\xC5\xD8\xCD\xC8\xC9");
  label.Font()->SetColor(clRed);
  EXPECT_EQ(label.Caption(), "\xC2\xCD\xC5\xD8\xCD\xC8\xC9");
  EXPECT_EQ(label.Font()->Color(), clRed);
}

TEST(Component, OwnerFreesWhatItOwns) {
  struct Counted : TComponent {
    Counted(TComponent* owner, int& alive) : TComponent(owner), alive_(alive) { ++alive_; }
    ~Counted() override { --alive_; }
    int& alive_;
  };
  int alive = 0;
  {
    TComponent owner(nullptr);
    new Counted(&owner, alive);
    auto* early = new Counted(&owner, alive);
    new Counted(&owner, alive);
    delete early;  // leaves its owner's list
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

TEST(ApplicationWindow, ShowWindowHidesAndShowsIt) {
  HWND window = Application->Handle();
  ShowWindow(window, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(window));
  ShowWindow(window, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(window));
}

}  // namespace
