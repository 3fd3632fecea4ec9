// The form library: application object, forms, labels, timers, colours and
// the error box. The interface is free of any toolkit; the backend under it
// (Qt 6 Widgets on Linux, user32 on Windows) lives in forms.cpp and its
// companions.
#pragma once

#ifdef _WIN32
// The window handle, ShowWindow and DEFAULT_CHARSET are the system's own.
#include <windows.h>
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/classes.h"
#include "platform/colors.h"
#include "platform/error_box_text.h"
#include "platform/sysutils.h"

// The colour as red, green, blue (0..255 each), system colours resolved.
struct TRgb {
  int Red, Green, Blue;
};
TRgb ColorToRgb(TColor color);

#ifndef _WIN32
constexpr int DEFAULT_CHARSET = 1;
#endif

struct TFontData {
  AnsiString Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels
  int Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
  bool Bold = false;
};

class TFont {
 public:
  const TFontData& Data() const { return data_; }
  void Assign(const TFontData& data);
  TColor Color() const { return data_.Color; }
  void SetColor(TColor color);
  // Called after every change, so the control can repaint.
  std::function<void()> OnChange;

 private:
  TFontData data_;
};

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;  // frees the components it owns, newest first
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  AnsiString Name;

 protected:
  // Frees the owned components now, newest first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> owned_;
};

// ---------------------------------------------------------------------------
// The form resource: a form's settings and components as data.

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poScreenCenter };

struct TLabelResource {
  const char* Name;
  int Left, Top, Width, Height;
  AnsiString Caption;
  bool ParentFont;
  TFontData Font;  // used when ParentFont is false
  bool AutoSize;
};

struct TTimerResource {
  const char* Name;
  unsigned Interval;  // ms
  bool Enabled;
  const char* OnTimer;  // handler name, empty for none
};

// One component in declaration order: a label or a timer.
struct TComponentResource {
  enum class Kind { Label, Timer } kind;
  TLabelResource label;
  TTimerResource timer;
};

struct TFormResource {
  const char* Name;
  AnsiString Caption;
  int Left, Top, ClientWidth, ClientHeight;
  TBorderStyle BorderStyle;
  unsigned BorderIcons;
  TFormStyle FormStyle;
  TPosition Position;
  TColor Color;
  TFontData Font;
  bool Visible;
  bool OldCreateOrder;
  // The tool tip (Hint) is shown while the pointer rests on the form.
  bool ShowHint;
  const char* OnCreate;
  const char* OnShow;
  std::vector<TComponentResource> Components;
};

// How a form class binds the resource: component names to its fields,
// handler names to its methods.
struct TFormBindings {
  std::map<AnsiString, std::function<void(TComponent*)>> Components;
  std::map<AnsiString, TNotifyEvent> Handlers;
};

// Binds a component of the resource to a field of class T*; raises when the
// resource's component is of another class.
template <class T>
std::function<void(TComponent*)> BindField(T*& field) {
  return [&field](TComponent* component) {
    field = dynamic_cast<T*>(component);
    if (field == nullptr) throw Exception("Component " + component->Name + " has another class");
  };
}

// ---------------------------------------------------------------------------

class TControl : public TComponent {
 public:
  using TComponent::TComponent;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* Owner);
  ~TLabel() override;

  const AnsiString& Caption() const;
  void SetCaption(const AnsiString& caption);
  TFont* Font();
  // Its place in the form's client area; with AutoSize the size follows the
  // caption.
  void SetBounds(int Left, int Top, int Width, int Height);
  void SetAutoSize(bool AutoSize);

  struct Impl;
  Impl* impl() { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* Owner);
  ~TTimer() override;

  unsigned Interval() const;
  void SetInterval(unsigned ms);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

  // Runs OnTimer as an expiry would, with the error box for what escapes.
  void Fire();

  struct Impl;

 private:
  // Has the toolkit's timer follow the interval and the enabled state.
  void Restart();
  unsigned interval_ = 1000;
  bool enabled_ = true;
  std::unique_ptr<Impl> impl_;
};

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  const AnsiString& Caption() const;
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;

  void Show();
  void Close();
  bool Visible() const;

  // The form's tool tip: shown, while ShowHint holds, when the pointer
  // rests anywhere on the form (its labels have none of their own), and
  // read by a screen reader as the window's description. It changes nothing
  // in the form's look. Code page 1251, as every caption.
  const AnsiString& Hint() const;
  void SetHint(const AnsiString& hint);
  bool ShowHint() const;
  void SetShowHint(bool show);

  struct Impl;
  Impl* impl() { return impl_.get(); }

 protected:
  // Builds the components and settings of `resource`, binding them as
  // `bindings` says. Called from the derived form's constructor.
  void ReadResource(const TFormResource& resource, const TFormBindings& bindings);

 private:
  friend class TApplication;
  void DoCreate();  // runs OnCreate; the error box shows what escapes
  // What the toolkit does: takes the form's own settings of the resource,
  // makes the native window once the components exist, and maps it.
  void ReadWindowResource(const TFormResource& resource);
  void CreateHandle();
  void ShowHandle();
  // Gives the native window the hint, or none without ShowHint.
  void ApplyHint();
  AnsiString hint_;
  bool show_hint_ = false;
  std::unique_ptr<Impl> impl_;
};

#ifndef _WIN32
// An opaque window handle, as the platform's windows have.
using HWND = void*;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
bool ShowWindow(HWND window, int command);
bool IsWindowVisible(HWND window);
#endif

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize();
  const AnsiString& Title() const;
  void SetTitle(const AnsiString& title);
  // The hidden application window that owns the program's forms.
  HWND Handle();

  // Builds a form of class T (its constructor reads its resource), runs its
  // OnCreate, and makes the first form created the main form.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    RegisterForm(form);
    form->DoCreate();
  }

  // Shows the main form and runs the message loop until it is closed.
  void Run();

  TForm* MainForm() const;

  // The error box: the message with the "." rule, the application title as
  // caption, one OK button, the stop icon. EAbort shows nothing.
  void ShowException(const std::exception& error);
  // Runs `handler` and shows in the error box whatever escapes it.
  void Guard(const std::function<void()>& handler);
  // True while an error box is open.
  bool ErrorBoxOpen() const;
  // When set, called with the error instead of showing the box.
  std::function<void(TObject* Sender, const Exception& E)> OnException;

  struct Impl;

 private:
  void RegisterForm(TForm* form);
  // The toolkit's modal box with `screen_text` (UTF-8, shown as plain
  // text); returns once it is closed.
  void ShowErrorBox(const std::string& screen_text);
  int open_error_boxes_ = 0;
  std::unique_ptr<Impl> impl_;
};

extern TApplication* Application;

// The error box's text as the box shows it, in UTF-8 and always as plain
// text: ErrorBoxText of the message, with every control byte but the line
// end and the tab as its picture (U+2400 and on), so that neither the
// screen nor a screen reader loses what follows a NUL; a tab stays white
// space.
std::string ErrorBoxScreenText(const AnsiString& message);
