// Comparisons of ASCII text that ignore case: browsers write schemes and
// file endings in lower case, but an address or a path may come in any.
#pragma once

#include <string>

#include "platform/ascii.h"

// True when `text` holds `lower` (in lower case) at `at`, in any case.
inline bool HoldsNoCase(const std::string& text, std::size_t at, const std::string& lower) {
  if (at > text.size() || text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (ascii::Lower(text[at + i]) != lower[i]) return false;
  return true;
}

inline bool StartsWithNoCase(const std::string& text, const std::string& lower) {
  return HoldsNoCase(text, 0, lower);
}

inline bool EndsWithNoCase(const std::string& text, const std::string& lower) {
  return text.size() >= lower.size() && HoldsNoCase(text, text.size() - lower.size(), lower);
}
