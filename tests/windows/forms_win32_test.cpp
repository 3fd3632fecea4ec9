// The form library on user32: the real windows behind the status window,
// the error box and the timer.
#include <gtest/gtest.h>
#include <windows.h>
// The tool tip control needs the types of <windows.h> first.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "Unit1.h"

namespace {

// Looks only among top-level windows and needs both the class and the exact title to match; it
// gives null when no such window exists, which each test turns into an ASSERT failure before it
// uses the handle.
HWND FindTopLevel(const wchar_t* window_class, const wchar_t* title) {
  return FindWindowW(window_class, title);
}

// Reads at most 255 characters into a zeroed buffer, so a longer title comes back cut short and a
// failed read comes back as an empty string.
std::wstring TitleOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Runs the thread's messages for up to `ms` milliseconds or until `done`.
template <class Done>
void PumpMessages(DWORD ms, Done done) {
  // The unsigned DWORD subtraction below still gives the elapsed milliseconds when GetTickCount
  // wraps around between start and now.
  DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < ms) {
    // Sleeps up to 20 ms or until any input arrives, so the loop neither spins nor lets `done` go
    // unchecked for much longer than 20 ms.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    // Drains every queued message before `done` is checked again, since WM_TIMER and posted
    // messages only take effect when dispatched on this thread.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

TEST(StatusWindowOnWindows, IsAFixedTopmostWindowOwnedByTheApplicationWindow) {
  // Set before the form is built so the owner's title can be compared with a known value below.
  Application->SetTitle("Korvalin");
  TForm1 form(nullptr);
  // The form is found by window class and caption rather than through the form object, so the
  // checks read the real user32 window.
  HWND window = FindTopLevel(L"KorvalinForm", L"v 2.1");
  ASSERT_NE(window, nullptr);
  LONG style = GetWindowLongW(window, GWL_STYLE);
  LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(ex_style & WS_EX_TOPMOST);
  EXPECT_FALSE(ex_style & WS_EX_APPWINDOW) << "an owned window without a taskbar button";
  EXPECT_FALSE(IsWindowVisible(window)) << "built hidden";

  // GW_OWNER rather than GetParent: an owned top-level window has no parent, and an owned window
  // without WS_EX_APPWINDOW gets no taskbar button.
  HWND owner = GetWindow(window, GW_OWNER);
  EXPECT_EQ(owner, Application->Handle());
  EXPECT_EQ(TitleOf(owner), L"Korvalin");

  // The outer window at the designed place, the client area of the designed
  // size inside its frame.
  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, 192);
  EXPECT_EQ(outer.top, 107);
  RECT client;
  GetClientRect(window, &client);
  // GetClientRect always puts the origin at 0,0, so right and bottom are the client width and
  // height, 104 by 39.
  EXPECT_EQ(client.right, 104);
  EXPECT_EQ(client.bottom, 39);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  // With a caption the client area starts lower than the outer rectangle; x may equal outer.left
  // when the border has no width.
  EXPECT_GT(origin.y, outer.top) << "no title bar above the client area";
  EXPECT_GE(origin.x, outer.left);
}

// The text of the one tool of the tool tip control that `form` owns.
std::wstring ToolTipText(HWND form) {
  // first holds the form to match as owner and second receives the tool tip found; the
  // capture-less lambda converts to the callback EnumWindows needs, so the pair travels through
  // LPARAM.
  std::pair<HWND, HWND> search{form, nullptr};
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        auto* search = reinterpret_cast<std::pair<HWND, HWND>*>(found);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        // Tool tip windows are top-level windows owned by the window they serve, so class and
        // owner are both matched; TRUE keeps the enumeration going.
        if (std::wstring(name) != TOOLTIPS_CLASSW || GetWindow(window, GW_OWNER) != search->first)
          return TRUE;
        search->second = window;
        // FALSE stops EnumWindows at the first match, so only one owned tool tip is ever read.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  // A text no expected value equals, so a missing control fails the comparison with a readable
  // message.
  if (search.second == nullptr) return L"(no tool tip)";
  wchar_t text[256] = {};
  TOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = form;
  // The tool is identified by the pair hwnd and uId, both the form here, so only a tool registered
  // under the form's own handle as its id is found.
  tool.uId = reinterpret_cast<UINT_PTR>(form);
  tool.lpszText = text;
  SendMessageW(search.second, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
  return text;
}

TEST(StatusWindowOnWindows, ItsToolTipSaysWhatTheLabelsShow) {
  TForm1 form(nullptr);
  HWND window = FindTopLevel(L"KorvalinForm", L"v 2.1");
  ASSERT_NE(window, nullptr);
  form.Label1->SetCaption("");
  form.Label2->SetCaption("");
  // ShowWhatLabelsShow reads both captions as they stand, so it is called again only after both
  // labels are set.
  form.ShowWhatLabelsShow();
  EXPECT_EQ(ToolTipText(window),
            L"No browser reports a page, so both lines are empty. korvalin-check tells why.");
  form.Label1->SetCaption("10.1.2.3");
  form.Label2->SetCaption(kInternalVerdict);
  form.ShowWhatLabelsShow();
  EXPECT_EQ(ToolTipText(window),
            L"The server of the browser's page is at 10.1.2.3, inside your region.");
}

TEST(StatusWindowOnWindows, ShowingHidesTheApplicationWindowAndShowsTheForm) {
  TForm1 form(nullptr);
  HWND window = FindTopLevel(L"KorvalinForm", L"v 2.1");
  ASSERT_NE(window, nullptr);
  form.Show();  // not the main form: the application window is left alone
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(form.Visible());
  // Called directly as the OnShow handler would be; this handler, not Show, hides the application
  // window.
  form.FormShow(&form);
  EXPECT_FALSE(IsWindowVisible(Application->Handle()));
  form.Close();
  EXPECT_FALSE(form.Visible());
}

TEST(TimerOnWindows, TicksThroughTheMessageLoopWhileEnabled) {
  TTimer timer(nullptr);
  std::atomic<int> ticks{0};
  timer.OnTimer = [&](TObject*) { ++ticks; };
  // No SetEnabled(true) comes before the pumping, so the test counts on a new timer ticking once
  // it has an interval.
  timer.SetInterval(20);
  // 10 s is only a ceiling: with 20 ms ticks three arrive after about 60 ms, and the loop ends as
  // soon as `done` sees them.
  PumpMessages(10000, [&] { return ticks >= 3; });
  EXPECT_GE(ticks, 3);
  timer.SetEnabled(false);
  int stopped_at = ticks;
  // 200 ms is ten intervals of 20 ms, so a timer still running would have ticked several times.
  PumpMessages(200, [] { return false; });
  EXPECT_EQ(ticks, stopped_at);
}

TEST(TimerOnWindows, ATickThatRunsAMessageLoopIsNotEnteredAgain) {
  TTimer timer(nullptr);
  // Plain ints are enough here, as every tick runs on this thread inside PumpMessages.
  int depth = 0, deepest = 0, ticks = 0;
  timer.OnTimer = [&](TObject*) {
    deepest = std::max(deepest, ++depth);
    // The handler pumps for 100 ms, ten intervals of 10 ms; a WM_TIMER dispatched in there that
    // entered the handler again would push depth to 2.
    PumpMessages(100, [] { return false; });  // as a DDE request waits
    --depth;
    ++ticks;
  };
  timer.SetInterval(10);
  PumpMessages(10000, [&] { return ticks >= 2; });
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(deepest, 1);
}

// What a person sees of the error box, read from another thread while the
// box holds the program.
struct BoxSeen {
  bool found = false;
  std::wstring text;
  bool owned_by_application = false;
  bool stop_icon = false;
  int buttons = 0;
  // Whether the status window was disabled while the box was up, so the box held it as a modal
  // window.
  bool form_disabled = false;
};

// Counts every child of class Button, case-insensitively, and returns TRUE so that every child is
// visited.
BOOL CALLBACK CountButtons(HWND child, LPARAM count) {
  wchar_t name[32] = {};
  GetClassNameW(child, name, 32);
  if (lstrcmpiW(name, L"Button") == 0) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Polls up to 200 times, 25 ms apart, about 5 s in all, for a dialog titled with the application
// title; with none found, `found` stays false and every other field keeps its default.
BoxSeen ReadAndDismissBox(HWND form_window) {
  BoxSeen seen;
  HWND box = nullptr;
  for (int i = 0; i < 200 && box == nullptr; ++i) {
    box = FindWindowW(L"#32770", L"Korvalin");
    if (box == nullptr) Sleep(25);
  }
  if (box == nullptr) return seen;
  seen.found = true;
  Sleep(300);  // ticks that came now would run beneath the box
  wchar_t text[256] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 256);
  seen.text = text;
  seen.owned_by_application = GetWindow(box, GW_OWNER) == Application->Handle();
  EnumChildWindows(box, CountButtons, reinterpret_cast<LPARAM>(&seen.buttons));
  // The shared system stop icon is compared with each child's icon handle, so stop_icon is set
  // only when one child returns that same handle.
  HICON stop = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_HAND));
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == stop)
      seen.stop_icon = true;
  seen.form_disabled = !IsWindowEnabled(form_window);
  // Posted rather than sent, so this thread never blocks on the box; the click closes it and lets
  // ShowException return on the main thread.
  PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  return seen;
}

TEST(ErrorBoxOnWindows, IsAStopBoxOwnedByTheApplicationWindowThatHoldsTicks) {
  Application->SetTitle("Korvalin");
  TForm1 form(nullptr);
  form.Show();
  HWND window = FindTopLevel(L"KorvalinForm", L"v 2.1");
  ASSERT_NE(window, nullptr);
  TTimer timer(nullptr);
  std::atomic<int> ticks{0};
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(10);

  BoxSeen seen;
  // ShowException does not return while the box is open, so reading and dismissing it must happen
  // on another thread.
  std::thread reader([&] { seen = ReadAndDismissBox(window); });
  int ticks_before = ticks;
  Application->ShowException(EInOutError(2, "File not found"));
  // Counts only the ticks during ShowException; with 10 ms intervals and the reader's 300 ms wait,
  // about thirty would have fallen due if ticks ran beneath the box.
  int ticks_during = ticks - ticks_before;
  reader.join();

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"File not found.");
  EXPECT_TRUE(seen.owned_by_application);
  EXPECT_TRUE(seen.stop_icon);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.form_disabled);
  EXPECT_TRUE(IsWindowEnabled(window)) << "enabled again once the box is gone";
  EXPECT_EQ(ticks_during, 0);
  EXPECT_FALSE(Application->ErrorBoxOpen());
  form.Close();
}

// what names the instantiated case, message is the exception's text, and shown is the box's text,
// with the closing period the box adds.
struct BoxTextCase {
  const char* what;
  std::string message;
  const wchar_t* shown;
};

class ErrorBoxTextOnWindows : public ::testing::TestWithParam<BoxTextCase> {};

// The same rule as on every desktop: a tab is white space, a NUL shows as
// its picture instead of cutting the text off there.
TEST_P(ErrorBoxTextOnWindows, KeepsEveryCharacterVisible) {
  TForm1 form(nullptr);
  form.Show();
  HWND window = FindTopLevel(L"KorvalinForm", L"v 2.1");
  ASSERT_NE(window, nullptr);
  BoxSeen seen;
  std::thread reader([&] { seen = ReadAndDismissBox(window); });
  Application->ShowException(EConvertError(GetParam().message));
  reader.join();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, GetParam().shown);
  form.Close();
}

// The Nul message is built with an explicit length of 40 so its two NUL bytes stay in the string;
// each must show as U+2400, and the markup case must show its angle brackets as plain text.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextOnWindows,
    ::testing::Values(BoxTextCase{"Tab", "'1\t' is not a valid integer value",
                                  L"'1\t' is not a valid integer value."},
                      BoxTextCase{"Nul",
                                  std::string("'\0\0' is not a valid floating point value", 40),
                                  L"'\u2400\u2400' is not a valid floating point value."},
                      BoxTextCase{"Markup", "'<b>1' is not a valid integer value",
                                  L"'<b>1' is not a valid integer value."}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
