// The colour type and the named colours. A colour is only a number until the
// form library paints it, so the core decides a label's colour without a
// window; ColorToRgb, which resolves system colours, is the form library's.
#pragma once

#include <cstdint>

// Colours as 0x00BBGGRR; system colours carry 0xFF in the high byte and the
// system colour index below it.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clGreen = 0x008000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;
