// The form library on Qt 6 Widgets.
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/forms.h"
#include "platform/forms/forms_platform.h"
#include "platform/forms/forms_x11.h"
#include "platform/resources.h"
#ifdef KORVALIN_BENCH_SOAK
#include "platform/forms/forms_bench_soak.h"
#endif

TApplication* Application = new TApplication();

namespace {

QString ToQt(const AnsiString& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

QColor ToQColor(TColor color) {
  TRgb rgb = ColorToRgb(color);
  return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

QFont ToQFont(const TFontData& data) {
  QFont font(ToQt(data.Name));
  font.setPixelSize(data.Height < 0 ? -data.Height : data.Height);
  font.setBold(data.Bold);
  return font;
}

Qt::WindowFlags WindowFlagsOf(const TFormResource& resource) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (resource.BorderIcons & biSystemMenu)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (resource.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (resource.BorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  if (resource.FormStyle == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// The window of a form; tells the form when a person closes it.
class FormWindow : public QWidget {
 public:
  std::function<void()> on_close;
  bool has_minimize_box = true;

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (event->isAccepted() && on_close) on_close();
  }

  // Some window managers (openbox) draw a minimise button on a window that
  // offers none, and a window without a minimise box usually has no taskbar
  // button either: minimised, it could never be brought back. Such a window
  // comes back at once, as if the button were not there.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || has_minimize_box ||
        !(windowState() & Qt::WindowMinimized))
      return;
    // Not from inside the state change that Qt is still delivering.
    QTimer::singleShot(0, this, [this] {
      if (!(windowState() & Qt::WindowMinimized) || !isVisible()) return;
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
    });
  }
};

// The hidden application window: it owns the program's windows and carries
// the title and the program's taskbar button. On this desktop it has no
// window of its own: the main form carries its button, when the form is
// shown while the application window is visible. The program hides it in
// FormShow, before the form is first mapped.
struct ApplicationWindow {
  bool visible = false;
};

}  // namespace

struct TForm::Impl {
  std::unique_ptr<FormWindow> window{new FormWindow};
  AnsiString caption;
  bool stay_on_top = false;

  QWidget* Window() { return window.get(); }
};

// ---------------------------------------------------------------------------

struct TLabel::Impl {
  QPointer<QLabel> widget;
  AnsiString caption;
  TFont font;
  bool auto_size = true;

  void ApplyFont() {
    if (!widget) return;
    widget->setFont(ToQFont(font.Data()));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.Color()));
    widget->setPalette(palette);
    if (auto_size) widget->adjustSize();
  }
};

TLabel::TLabel(TComponent* Owner) : TControl(Owner), impl_(new Impl) {
  QWidget* parent = nullptr;
  if (auto* form = dynamic_cast<TForm*>(Owner)) parent = form->impl()->Window();
  impl_->widget = new QLabel(parent);
  impl_->font.OnChange = [impl = impl_.get()] { impl->ApplyFont(); };
  impl_->ApplyFont();
}

TLabel::~TLabel() { delete impl_->widget.data(); }

const AnsiString& TLabel::Caption() const { return impl_->caption; }

void TLabel::SetCaption(const AnsiString& caption) {
  impl_->caption = caption;
  if (!impl_->widget) return;
  impl_->widget->setText(ToQt(caption));
  if (impl_->auto_size) impl_->widget->adjustSize();
}

TFont* TLabel::Font() { return &impl_->font; }

void TLabel::SetBounds(int Left, int Top, int Width, int Height) {
  if (!impl_->widget) return;
  impl_->widget->move(Left, Top);
  impl_->widget->resize(Width, Height);
  if (impl_->auto_size) impl_->widget->adjustSize();
}

void TLabel::SetAutoSize(bool AutoSize) {
  impl_->auto_size = AutoSize;
  if (AutoSize && impl_->widget) impl_->widget->adjustSize();
}

// ---------------------------------------------------------------------------

struct TTimer::Impl {
  QTimer timer;

  void Update(unsigned interval, bool enabled) {
#ifdef KORVALIN_BENCH_SOAK
    timer.setInterval(bench_soak::NextInterval(interval));
#else
    timer.setInterval(static_cast<int>(interval));
#endif
    if (enabled && interval > 0)
      timer.start();
    else
      timer.stop();
  }
};

TTimer::TTimer(TComponent* Owner) : TComponent(Owner), impl_(new Impl) {
  // Ticks wait while an error box is open, so boxes never stack up.
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    if (!Application->ErrorBoxOpen()) Fire();
#ifdef KORVALIN_BENCH_SOAK
    bench_soak::AfterExpiry(impl_->timer, interval_);
#endif
  });
  Restart();
}

TTimer::~TTimer() = default;

void TTimer::Restart() { impl_->Update(interval_, enabled_); }

// ---------------------------------------------------------------------------

TForm::TForm(TComponent* Owner) : TComponent(Owner), impl_(new Impl) {
  impl_->window->on_close = [this] {
    if (Application->MainForm() == this) QCoreApplication::quit();
  };
}

TForm::~TForm() {
  // The labels' widgets are children of the window: free them first.
  DestroyComponents();
}

const AnsiString& TForm::Caption() const { return impl_->caption; }

bool TForm::Visible() const { return impl_->window->isVisible(); }

void TForm::ReadWindowResource(const TFormResource& resource) {
  impl_->caption = resource.Caption;
  impl_->stay_on_top = resource.FormStyle == TFormStyle::fsStayOnTop;
  FormWindow* window = impl_->window.get();
  window->setWindowFlags(WindowFlagsOf(resource));
  window->setWindowTitle(ToQt(resource.Caption));
  window->setFont(ToQFont(resource.Font));
  // A form's left and top place its outer window, frame included; only the
  // size is the client area's. move() asks the window manager for exactly
  // that (Qt maps the window with north-west gravity), so the frame's corner
  // lands there whatever frame the window manager draws.
  window->move(resource.Left, resource.Top);
  window->resize(resource.ClientWidth, resource.ClientHeight);
  window->has_minimize_box = (resource.BorderIcons & biMinimize) != 0;
  if (resource.BorderStyle != TBorderStyle::bsSizeable)
    window->setFixedSize(resource.ClientWidth, resource.ClientHeight);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, ToQColor(resource.Color));
  palette.setColor(QPalette::WindowText, ToQColor(resource.Font.Color));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}

// The window exists from the form's construction on.
void TForm::CreateHandle() {}

void TForm::ShowHandle() {
  FormWindow* window = impl_->window.get();
  window->winId();  // the native window, so its states can be set before it is mapped
  const bool carries_button =
      Application->MainForm() == this && IsWindowVisible(Application->Handle());
  MarkWindowStates(window, carries_button, impl_->stay_on_top);
  window->show();
}

void TForm::Close() { impl_->window->close(); }

// A label without a tool tip of its own passes the pointer's question on to
// the form, so the tip shows over the labels too; Qt's accessible
// description of a widget is its tool tip. Qt shows tips only in the active
// window unless told otherwise, and a status window seldom is the active
// one: it is looked at while the person works in the browser.
void TForm::ApplyHint() {
  impl_->window->setAttribute(Qt::WA_AlwaysShowToolTips, show_hint_);
  impl_->window->setToolTip(show_hint_ ? ToQt(hint_) : QString());
}

// ---------------------------------------------------------------------------

bool ShowWindow(HWND window, int command) {
  auto* app_window = static_cast<ApplicationWindow*>(window);
  if (app_window == nullptr) return false;
  bool was_visible = app_window->visible;
  app_window->visible = command != SW_HIDE;
  return was_visible;
}

bool IsWindowVisible(HWND window) {
  return window != nullptr && static_cast<ApplicationWindow*>(window)->visible;
}

struct TApplication::Impl {
  QApplication* app = nullptr;
  AnsiString title;
  ApplicationWindow window;
  TForm* main_form = nullptr;
};

TApplication::TApplication() : TComponent(nullptr), impl_(new Impl) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize() {
  if (impl_->app != nullptr) return;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Qt aborts without a display; say plainly what is missing instead.
  if (RunsOnX11(platform) && !X11DisplayReachable()) {
    std::fprintf(
        stderr, "%s\n",
        NoX11DisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")).c_str());
    std::exit(1);
  }
  // The program takes no arguments, so Qt sees none of the real ones: only
  // the platform chosen for it. Qt keeps pointers into the strings.
  static std::vector<std::string> arguments = QtPlatformArguments(platform);
  static std::vector<char*> argv = [] {
    static char name[] = "korvalin";
    std::vector<char*> pointers{name};
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
  }();
  static int argc = static_cast<int>(argv.size()) - 1;
  impl_->app = new QApplication(argc, argv.data());
  if (arguments.empty()) {  // the person's own choice of platform
    std::string warning = PlatformWarning(QGuiApplication::platformName().toStdString());
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  }
  // Only closing the main form ends the program, never closing a box.
  QApplication::setQuitOnLastWindowClosed(false);
  if (TIconData icon = FindIcon("MAINICON")) QApplication::setWindowIcon(QIcon(QPixmap(icon)));
}

const AnsiString& TApplication::Title() const { return impl_->title; }

void TApplication::SetTitle(const AnsiString& title) {
  impl_->title = title;
  QCoreApplication::setApplicationName(ToQt(title));
}

HWND TApplication::Handle() { return &impl_->window; }

TForm* TApplication::MainForm() const { return impl_->main_form; }

void TApplication::RegisterForm(TForm* form) {
  if (impl_->main_form == nullptr) {
    impl_->main_form = form;
    form->impl()->Window()->winId();  // the main form's handle exists at once
  }
}

void TApplication::Run() {
  if (impl_->main_form == nullptr) return;
  impl_->main_form->Show();
  QApplication::exec();
  impl_->main_form = nullptr;
  DestroyComponents();  // frees the forms, which stops their timers
}

void TApplication::ShowErrorBox(const std::string& screen_text) {
  QMessageBox box(QMessageBox::Critical, ToQt(impl_->title), QString::fromStdString(screen_text),
                  QMessageBox::Ok);
  // A message quotes lines of the user's files, which may hold anything that
  // looks like markup: the box shows the text, never renders it.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
