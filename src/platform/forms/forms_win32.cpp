// The form library on plain user32 and GDI.
//
// As on the original platform, a hidden application window carries the
// title and owns every form, so a form has no taskbar button of its own;
// labels are drawn by their form rather than being windows; each timer has
// a message-only window of its own for WM_TIMER.
#include <windows.h>
// The tool tip control needs the types of <windows.h> first.
#include <commctrl.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/forms.h"

TApplication* Application = new TApplication();

namespace {

constexpr wchar_t kApplicationClass[] = L"KorvalinApplication";
constexpr wchar_t kFormClass[] = L"KorvalinForm";
constexpr wchar_t kTimerClass[] = L"KorvalinTimer";
constexpr UINT_PTR kTimerId = 1;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// UTF-8 to the wide characters of user32's W functions.
std::wstring WideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// The system's text is code page 1251 whatever the user's ANSI code page,
// so it reaches the screen as Unicode.
std::wstring Widen(const AnsiString& text) { return WideFromUtf8(Cp1251ToUtf8(text)); }

// TColor has COLORREF's layout; system colours follow the user's settings.
COLORREF ToColorRef(TColor color) {
  if (color & 0xFF000000) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0xFFFFFF;
}

HFONT MakeFont(const TFontData& data) {
  return CreateFontW(data.Height, 0, 0, 0, data.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     static_cast<DWORD>(data.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(data.Name).c_str());
}

HICON MainIcon() {
  HICON icon = LoadIconW(Instance(), L"MAINICON");
  return icon != nullptr ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

template <class T>
T* UserData(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Stores the object passed to CreateWindowEx where UserData finds it.
void KeepCreateParam(HWND window, LPARAM lparam) {
  auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
}

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void RegisterWindowClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  struct ClassOf {
    const wchar_t* name;
    WNDPROC procedure;
  };
  const ClassOf classes[] = {{kApplicationClass, ApplicationWindowProc},
                             {kFormClass, FormWindowProc},
                             {kTimerClass, TimerWindowProc}};
  for (const ClassOf& c : classes) {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = c.procedure;
    window_class.hInstance = Instance();
    window_class.hIcon = MainIcon();
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = c.name;
    RegisterClassExW(&window_class);
  }
}

struct StyleBits {
  DWORD style;
  DWORD ex_style;
};

struct BorderStyleBits {
  TBorderStyle border;
  StyleBits bits;
};

constexpr BorderStyleBits kBorderStyles[] = {
    {TBorderStyle::bsNone, {WS_POPUP, 0}},
    {TBorderStyle::bsSingle, {WS_CAPTION | WS_BORDER, 0}},
    {TBorderStyle::bsSizeable, {WS_CAPTION | WS_THICKFRAME, 0}},
    {TBorderStyle::bsDialog, {WS_CAPTION | WS_BORDER, WS_EX_DLGMODALFRAME}},
};

struct BorderIconBits {
  TBorderIcon icon;
  DWORD style;
};

constexpr BorderIconBits kBorderIcons[] = {
    {biSystemMenu, WS_SYSMENU},
    {biMinimize, WS_MINIMIZEBOX},
    {biMaximize, WS_MAXIMIZEBOX},
};

StyleBits StyleOf(const TFormResource& resource) {
  StyleBits bits = {WS_CLIPCHILDREN, 0};
  for (const BorderStyleBits& b : kBorderStyles)
    if (b.border == resource.BorderStyle) {
      bits.style |= b.bits.style;
      bits.ex_style |= b.bits.ex_style;
    }
  for (const BorderIconBits& b : kBorderIcons)
    if (resource.BorderIcons & b.icon) bits.style |= b.style;
  if (resource.FormStyle == TFormStyle::fsStayOnTop) bits.ex_style |= WS_EX_TOPMOST;
  return bits;
}

// Disables the thread's visible windows while a modal box is open, as the
// original platform does, and enables them again afterwards.
class ThreadWindowsDisabled {
 public:
  ThreadWindowsDisabled() {
    EnumThreadWindows(GetCurrentThreadId(), &ThreadWindowsDisabled::DisableOne,
                      reinterpret_cast<LPARAM>(&disabled_));
  }
  ~ThreadWindowsDisabled() {
    for (HWND window : disabled_) EnableWindow(window, TRUE);
  }
  ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
  ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK DisableOne(HWND window, LPARAM list) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    }
    return TRUE;
  }
  std::vector<HWND> disabled_;
};

}  // namespace

// ---------------------------------------------------------------------------

struct TForm::Impl {
  TForm* form = nullptr;
  HWND window = nullptr;
  AnsiString caption;
  StyleBits style = {WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0};
  // As designed: the outer window's left and top, the client area's width
  // and height.
  RECT designed = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  SIZE fixed_size = {0, 0};  // the outer size of a form that cannot be resized, else 0
  COLORREF color = GetSysColor(COLOR_BTNFACE);
  std::vector<TLabel*> labels;  // in creation order, drawn in that order
  // The form's tool tip, a window the form owns, made with its first hint.
  HWND tooltip = nullptr;

  void EnsureWindow();
  void Paint(HDC dc);
};

struct TLabel::Impl {
  TForm::Impl* form = nullptr;  // the form that draws it, or null
  AnsiString caption;
  std::wstring text;
  TFont font;
  HFONT font_handle = nullptr;
  RECT bounds = {0, 0, 0, 0};
  bool auto_size = true;

  ~Impl() {
    if (font_handle != nullptr) DeleteObject(font_handle);
  }

  void ApplyFont() {
    if (font_handle != nullptr) DeleteObject(font_handle);
    font_handle = MakeFont(font.Data());
    Relayout();
  }

  // Takes the size of the text when AutoSize is on, and has the old and the
  // new place drawn again.
  void Relayout() {
    Invalidate();
    if (auto_size) {
      HDC dc = GetDC(nullptr);
      HGDIOBJ previous = SelectObject(dc, font_handle);
      SIZE extent = {0, 0};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      TEXTMETRICW metrics;
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, previous);
      ReleaseDC(nullptr, dc);
      bounds.right = bounds.left + extent.cx;
      bounds.bottom = bounds.top + metrics.tmHeight;
    }
    Invalidate();
  }

  void Invalidate() {
    if (form != nullptr && form->window != nullptr) InvalidateRect(form->window, &bounds, TRUE);
  }

  void Paint(HDC dc) {
    HGDIOBJ previous = SelectObject(dc, font_handle);
    SetTextColor(dc, ToColorRef(font.Color()));
    SetBkMode(dc, TRANSPARENT);
    RECT area = bounds;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
  }
};

void TForm::Impl::EnsureWindow() {
  if (window != nullptr) return;
  RegisterWindowClasses();
  // The left and top given place the outer window, frame included; the size
  // given is the client area's, and the frame goes round it.
  int left = designed.left, top = designed.top, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  if (designed.left != CW_USEDEFAULT) {
    RECT outer = {0, 0, designed.right, designed.bottom};
    AdjustWindowRectEx(&outer, style.style, FALSE, style.ex_style);
    width = outer.right - outer.left;
    height = outer.bottom - outer.top;
    if (!(style.style & WS_THICKFRAME)) fixed_size = {width, height};
  }
  window = CreateWindowExW(style.ex_style, kFormClass, Widen(caption).c_str(), style.style, left,
                           top, width, height, Application->Handle(), nullptr, Instance(), this);
  // Creation clamps the size to the system's smallest window before this
  // form can answer WM_GETMINMAXINFO; now it can, so the designed size holds.
  if (window != nullptr && fixed_size.cx > 0)
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  form->ApplyHint();
}

void TForm::Impl::Paint(HDC dc) {
  for (TLabel* label : labels) label->impl()->Paint(dc);
}

namespace {

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) KeepCreateParam(window, lparam);
  auto* impl = UserData<TForm::Impl>(window);
  if (impl == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND: {
      RECT area;
      GetClientRect(window, &area);
      HBRUSH brush = CreateSolidBrush(impl->color);
      FillRect(reinterpret_cast<HDC>(wparam), &area, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      impl->Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_GETMINMAXINFO:
      // A form of fixed size keeps its designed size, even below the size the
      // system otherwise gives a window with a title bar at least.
      if (impl->fixed_size.cx > 0) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = {impl->fixed_size.cx, impl->fixed_size.cy};
        limits->ptMaxTrackSize = limits->ptMinTrackSize;
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing hides the form; closing the main form ends the message loop.
      ShowWindow(window, SW_HIDE);
      if (Application->MainForm() == impl->form) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      impl->window = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

// ---------------------------------------------------------------------------

TLabel::TLabel(TComponent* Owner) : TControl(Owner), impl_(new Impl) {
  if (auto* form = dynamic_cast<TForm*>(Owner)) {
    impl_->form = form->impl();
    impl_->form->labels.push_back(this);
  }
  impl_->font.OnChange = [impl = impl_.get()] { impl->ApplyFont(); };
  impl_->ApplyFont();
}

TLabel::~TLabel() {
  if (impl_->form != nullptr) {
    impl_->Invalidate();
    auto& labels = impl_->form->labels;
    labels.erase(std::remove(labels.begin(), labels.end(), this), labels.end());
  }
}

const AnsiString& TLabel::Caption() const { return impl_->caption; }

void TLabel::SetCaption(const AnsiString& caption) {
  if (caption == impl_->caption) return;  // nothing changes on the screen
  impl_->caption = caption;
  impl_->text = Widen(caption);
  impl_->Relayout();
}

TFont* TLabel::Font() { return &impl_->font; }

void TLabel::SetBounds(int Left, int Top, int Width, int Height) {
  impl_->Invalidate();
  impl_->bounds = {Left, Top, Left + Width, Top + Height};
  impl_->Relayout();
}

void TLabel::SetAutoSize(bool AutoSize) {
  impl_->auto_size = AutoSize;
  impl_->Relayout();
}

// ---------------------------------------------------------------------------

struct TTimer::Impl {
  TTimer* timer = nullptr;
  HWND window = nullptr;
  bool firing = false;

  // A modal loop inside a tick (a DDE request waiting for its answer) may
  // dispatch this timer again; a tick never runs inside another.
  void Expired() {
    if (firing || Application->ErrorBoxOpen()) return;
    firing = true;
    timer->Fire();
    firing = false;
  }

  void Update(unsigned interval, bool enabled) {
    KillTimer(window, kTimerId);
    if (enabled && interval > 0) SetTimer(window, kTimerId, interval, nullptr);
  }
};

namespace {

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) KeepCreateParam(window, lparam);
  if (message == WM_TIMER && wparam == kTimerId) {
    // Ticks wait while an error box is open, so boxes never stack up.
    if (auto* impl = UserData<TTimer::Impl>(window)) impl->Expired();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

TTimer::TTimer(TComponent* Owner) : TComponent(Owner), impl_(new Impl) {
  RegisterWindowClasses();
  impl_->timer = this;
  impl_->window = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  Instance(), impl_.get());
  Restart();
}

TTimer::~TTimer() {
  KillTimer(impl_->window, kTimerId);
  DestroyWindow(impl_->window);
}

void TTimer::Restart() { impl_->Update(interval_, enabled_); }

// ---------------------------------------------------------------------------

TForm::TForm(TComponent* Owner) : TComponent(Owner), impl_(new Impl) { impl_->form = this; }

TForm::~TForm() {
  DestroyComponents();
  if (impl_->window != nullptr) DestroyWindow(impl_->window);
}

const AnsiString& TForm::Caption() const { return impl_->caption; }

bool TForm::Visible() const { return impl_->window != nullptr && IsWindowVisible(impl_->window); }

void TForm::ReadWindowResource(const TFormResource& resource) {
  impl_->caption = resource.Caption;
  impl_->style = StyleOf(resource);
  impl_->designed = {resource.Left, resource.Top, resource.ClientWidth, resource.ClientHeight};
  impl_->color = ToColorRef(resource.Color);
}

void TForm::CreateHandle() { impl_->EnsureWindow(); }

void TForm::ShowHandle() {
  impl_->EnsureWindow();
  ShowWindow(impl_->window, SW_SHOW);
  UpdateWindow(impl_->window);
}

void TForm::Close() {
  if (impl_->window != nullptr) SendMessageW(impl_->window, WM_CLOSE, 0, 0);
}

namespace {

// The one tool of a form's tool tip: the whole form, whose labels are drawn
// on it rather than being windows. The size of the record that every
// version of the common controls takes.
TOOLINFOW FormTool(HWND form, wchar_t* text) {
  TOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = form;
  tool.uId = reinterpret_cast<UINT_PTR>(form);
  tool.lpszText = text;
  return tool;
}

}  // namespace

void TForm::ApplyHint() {
  HWND window = impl_->window;
  if (window == nullptr) return;  // EnsureWindow applies it to the new window
  std::wstring text = Widen(hint_);
  if (impl_->tooltip == nullptr) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    impl_->tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, Instance(), nullptr);
    if (impl_->tooltip == nullptr) return;
    TOOLINFOW tool = FormTool(window, text.data());
    SendMessageW(impl_->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  TOOLINFOW tool = FormTool(window, text.data());
  SendMessageW(impl_->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(impl_->tooltip, TTM_ACTIVATE, show_hint_ && !hint_.empty(), 0);
}

// ---------------------------------------------------------------------------

struct TApplication::Impl {
  AnsiString title;
  HWND window = nullptr;
  TForm* main_form = nullptr;
};

namespace {

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Closing the application window (from its taskbar button) closes the
  // main form, which ends the program.
  if (message == WM_CLOSE) {
    if (TForm* main_form = Application->MainForm()) main_form->Close();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr), impl_(new Impl) {}

TApplication::~TApplication() {
  DestroyComponents();
  if (impl_->window != nullptr) DestroyWindow(impl_->window);
}

void TApplication::Initialize() { Handle(); }

const AnsiString& TApplication::Title() const { return impl_->title; }

void TApplication::SetTitle(const AnsiString& title) {
  impl_->title = title;
  if (impl_->window != nullptr) SetWindowTextW(impl_->window, Widen(title).c_str());
}

HWND TApplication::Handle() {
  if (impl_->window == nullptr) {
    RegisterWindowClasses();
    // A window of no size in the middle of the screen: only its taskbar
    // button is ever seen.
    int left = GetSystemMetrics(SM_CXSCREEN) / 2;
    int top = GetSystemMetrics(SM_CYSCREEN) / 2;
    impl_->window =
        CreateWindowExW(0, kApplicationClass, Widen(impl_->title).c_str(),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, left,
                        top, 0, 0, nullptr, nullptr, Instance(), nullptr);
  }
  return impl_->window;
}

TForm* TApplication::MainForm() const { return impl_->main_form; }

void TApplication::RegisterForm(TForm* form) {
  if (impl_->main_form == nullptr) {
    impl_->main_form = form;
    form->impl()->EnsureWindow();  // the main form's handle exists at once
  }
}

void TApplication::Run() {
  if (impl_->main_form == nullptr) return;
  impl_->main_form->Show();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  impl_->main_form = nullptr;
  DestroyComponents();  // frees the forms, which stops their timers
}

void TApplication::ShowErrorBox(const std::string& screen_text) {
  ThreadWindowsDisabled disabled;
  // The box's static text expands tabs; a NUL arrives as its picture, so
  // nothing after it is cut off.
  MessageBoxW(Handle(), WideFromUtf8(screen_text).c_str(), Widen(impl_->title).c_str(),
              MB_ICONSTOP | MB_OK);
}
