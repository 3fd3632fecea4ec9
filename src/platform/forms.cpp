// The parts of the form library that need no toolkit.
#include "platform/forms.h"

#include <algorithm>

namespace {

// "…" in code page 1251.
constexpr char kEllipsis[] = "\x85";

struct SystemColor {
  TColor color;
  TRgb rgb;
};

// The stock values of the system colours we use.
constexpr SystemColor kSystemColors[] = {
    {clBtnFace, {240, 240, 240}},
    {clWindowText, {0, 0, 0}},
};

}  // namespace

TRgb ColorToRgb(TColor color) {
  for (const SystemColor& s : kSystemColors)
    if (s.color == color) return s.rgb;
  return {static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
          static_cast<int>(color >> 16 & 0xFF)};
}

AnsiString ErrorBoxText(const AnsiString& message) {
  const bool full_stop = !message.empty() && static_cast<unsigned char>(message.back()) > '.';
  const std::size_t length = message.size() + (full_stop ? 1 : 0);
  if (length <= kErrorBoxTextLimit) return full_stop ? message + "." : message;
  // A text that no box can show (a whole line of a file, quoted by a
  // conversion error) would take the box minutes to lay out: keep its
  // beginning and its end.
  const std::size_t head = (kErrorBoxTextLimit - 1) / 2;
  const std::size_t tail = kErrorBoxTextLimit - 1 - head;
  AnsiString text = message.substr(0, head) + kEllipsis;
  text.append(message, message.size() - (full_stop ? tail - 1 : tail), AnsiString::npos);
  return full_stop ? text + "." : text;
}

void TFont::Assign(const TFontData& data) {
  data_ = data;
  if (OnChange) OnChange();
}

void TFont::SetColor(TColor color) {
  data_.Color = color;
  if (OnChange) OnChange();
}

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_ != nullptr) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) delete owned_.back();  // each erases itself
}
