#include "platform/forms.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// What the box shows: the same text in UTF-8, control bytes as their
// pictures except the line end and the tab, which read as white space;
// markup is left as it is, for the box to show and never render.
struct ScreenCase {
  std::string message;
  const char* shown;  // UTF-8
};

class ErrorBoxScreenTextOf : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ErrorBoxScreenTextOf, KeepsEveryCharacterVisible) {
  EXPECT_EQ(ErrorBoxScreenText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxScreenTextOf,
    ::testing::Values(
        ScreenCase{"'1\t' is not a valid integer value", "'1\t' is not a valid integer value."},
        ScreenCase{"two\nlines", "two\nlines."},
        ScreenCase{std::string("'\0\0' is not a valid floating point value", 40),
                   "'\u2400\u2400' is not a valid floating point value."},
        ScreenCase{"\x01", "\u2401"}, ScreenCase{"a\rb", "a\u240Db."}, ScreenCase{"\x1F", "\u241F"},
        ScreenCase{"\x1B[1m", "\u241B[1m."},
        ScreenCase{"'<b>1' is not a valid integer value", "'<b>1' is not a valid integer value."},
        ScreenCase{"\xC9", "\u0419."}));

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

#ifdef _WIN32
// On Windows the application window is a real window of user32. On Linux it
// has no window of its own, only the flag behind its taskbar button, and
// what a person sees of that button is checked on a desktop
// (tests/e2e/status_window_test.py).
TEST(ApplicationWindow, ShowWindowHidesAndShowsIt) {
  HWND window = Application->Handle();
  ShowWindow(window, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(window));
  ShowWindow(window, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(window));
}
#endif

}  // namespace
