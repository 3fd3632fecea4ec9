// The parts of the form library that need no toolkit.
#include "platform/forms.h"

#include <algorithm>
#include <new>

#include "platform/cp1251.h"

namespace {

struct SystemColor {
  TColor color;
  TRgb rgb;
};

// The stock values of the system colours we use.
constexpr SystemColor kSystemColors[] = {
    {clBtnFace, {240, 240, 240}},
    {clWindowText, {0, 0, 0}},
};

// The first cast that matches wins: an Exception gives its own message, std::bad_alloc the message
// of a new EOutOfMemory, anything else what().
AnsiString MessageOf(const std::exception& error) {
  if (auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return EOutOfMemory().Message();
  return error.what();
}

}  // namespace

// Listed system colours take their stock values; any other colour reads red from the low byte,
// then green and blue, e.g. 0x00336699 gives {0x99, 0x66, 0x33}.
TRgb ColorToRgb(TColor color) {
  for (const SystemColor& s : kSystemColors)
    if (s.color == color) return s.rgb;
  return {static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
          static_cast<int>(color >> 16 & 0xFF)};
}

std::string ErrorBoxScreenText(const AnsiString& message) {
  // Code page 1251 keeps the control bytes where they are, and in UTF-8
  // every byte below 0x20 is a control character of its own.
  const std::string text = Cp1251ToUtf8(ErrorBoxText(message));
  std::string shown;
  // The result is never shorter than the input; each replaced byte adds two.
  shown.reserve(text.size());
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 || c == '\n' || c == '\t') {
      shown += c;
    } else {
      // U+2400 + byte, the control picture, as three bytes of UTF-8.
      shown += '\xE2';
      // For byte 0x1B: 0x90 + 0 and 0x80 + 0x1B give E2 90 9B, which is U+241B.
      shown += static_cast<char>(0x90 + (byte >> 6));
      shown += static_cast<char>(0x80 + (byte & 0x3F));
    }
  }
  return shown;
}

// The data is stored before OnChange runs, so the listener reads the new values; an empty OnChange
// is skipped.
void TFont::Assign(const TFontData& data) {
  data_ = data;
  if (OnChange) OnChange();
}

void TFont::SetColor(TColor color) {
  data_.Color = color;
  if (OnChange) OnChange();
}

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  // Joining the owner's list is what lets the owner's destruction delete this component.
  if (owner_ != nullptr) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go first; removing this from the owner's list then keeps the owner from
  // deleting it a second time.
  DestroyComponents();
  if (owner_ != nullptr) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) delete owned_.back();  // each erases itself
}

unsigned TTimer::Interval() const { return interval_; }

void TTimer::SetInterval(unsigned ms) {
  interval_ = ms;
  // Restart hands both interval and enabled to the toolkit, so the two setters may be called in
  // either order.
  Restart();
}

bool TTimer::Enabled() const { return enabled_; }

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void TTimer::Fire() {
  Application->Guard([this] {
    if (OnTimer) OnTimer(this);
  });
}

void TForm::ReadResource(const TFormResource& resource, const TFormBindings& bindings) {
  // A component whose name has no binding throws an Exception naming it and the form; the name is
  // set before the lookup.
  const auto bind_component = [&](const char* name, TComponent* component) {
    component->Name = name;
    auto field = bindings.Components.find(name);
    if (field == bindings.Components.end())
      throw Exception(Format("Component %s of %s is not bound", name, resource.Name));
    field->second(component);
  };
  const auto handler = [&](const char* name) -> TNotifyEvent {
    // A null or empty handler name means no handler, not an error.
    if (name == nullptr || *name == '\0') return nullptr;
    auto found = bindings.Handlers.find(name);
    if (found == bindings.Handlers.end())
      throw Exception(Format("Handler %s of %s is not bound", name, resource.Name));
    return found->second;
  };

  Name = resource.Name;
  ReadWindowResource(resource);
  SetShowHint(resource.ShowHint);
  for (const TComponentResource& component : resource.Components) {
    if (component.kind == TComponentResource::Kind::Label) {
      const TLabelResource& r = component.label;
      auto* label = new TLabel(this);
      bind_component(r.Name, label);
      label->SetAutoSize(r.AutoSize);
      label->SetBounds(r.Left, r.Top, r.Width, r.Height);
      // ParentFont takes the form's font from the resource instead of the label's own.
      label->Font()->Assign(r.ParentFont ? resource.Font : r.Font);
      label->SetCaption(r.Caption);
    } else {
      const TTimerResource& r = component.timer;
      auto* timer = new TTimer(this);
      bind_component(r.Name, timer);
      // The handler is set before SetEnabled can start the timer.
      timer->OnTimer = handler(r.OnTimer);
      timer->SetInterval(r.Interval);
      timer->SetEnabled(r.Enabled);
    }
  }
  OnCreate = handler(resource.OnCreate);
  OnShow = handler(resource.OnShow);
  // Components and handlers are all in place before the window exists, and the form is shown only
  // if the resource says so.
  CreateHandle();
  if (resource.Visible) Show();
}

const AnsiString& TForm::Hint() const { return hint_; }

void TForm::SetHint(const AnsiString& hint) {
  // An unchanged hint is not applied again; SetShowHint always applies.
  if (hint == hint_) return;
  hint_ = hint;
  ApplyHint();
}

bool TForm::ShowHint() const { return show_hint_; }

void TForm::SetShowHint(bool show) {
  show_hint_ = show;
  ApplyHint();
}

void TForm::DoCreate() {
  Application->Guard([this] {
    if (OnCreate) OnCreate(this);
  });
}

void TForm::Show() {
  // A visible form makes the application window visible; OnShow may hide it
  // again.
  if (Application->MainForm() == this) ShowWindow(Application->Handle(), SW_SHOW);
  Application->Guard([this] {
    if (OnShow) OnShow(this);
  });
  ShowHandle();
}

// A count rather than a flag, so the check stays true until the last of several open boxes closes.
bool TApplication::ErrorBoxOpen() const { return open_error_boxes_ > 0; }

void TApplication::ShowException(const std::exception& error) {
  // EAbort is dropped silently; with OnException set, that handler gets the message in place of a
  // box.
  if (dynamic_cast<const EAbort*>(&error)) return;
  AnsiString message = MessageOf(error);
  if (OnException) {
    OnException(this, Exception(message));
    return;
  }
  ++open_error_boxes_;
  ShowErrorBox(ErrorBoxScreenText(message));
  --open_error_boxes_;
}

void TApplication::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    // Anything that is not a std::exception is reported as "Unknown exception".
    ShowException(Exception("Unknown exception"));
  }
}
