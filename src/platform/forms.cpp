// The parts of the form library that need no toolkit.
#include "platform/forms.h"

#include <algorithm>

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

}  // namespace

TRgb ColorToRgb(TColor color) {
  for (const SystemColor& s : kSystemColors)
    if (s.color == color) return s.rgb;
  return {static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
          static_cast<int>(color >> 16 & 0xFF)};
}

AnsiString ErrorBoxText(const AnsiString& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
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
