// ASCII rules for bytes that must not follow the user's locale. The
// program's text is code page 1251 bytes: std::tolower or std::isdigit under
// a Cyrillic locale would fold or accept bytes above 127, where DDE names,
// numbers and command lines mean ASCII alone. Header only, with the
// run-time library.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Space or tab: where WinExec splits a command line.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// 'A'..'Z' as 'a'..'z'; every other byte as it is.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Lower(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

// 'a'..'z' as 'A'..'Z'; every other byte as it is.
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Upper(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

// The value of a hex digit ('0'..'9', 'a'..'f', 'A'..'F'); -1 for every
// other byte.
constexpr int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (Lower(c) >= 'a' && Lower(c) <= 'f') return Lower(c) - 'a' + 10;
  return -1;
}

// 'A'..'Z' and 'a'..'z', and no other byte.
constexpr bool IsLetter(char c) { return Lower(c) >= 'a' && Lower(c) <= 'z'; }

// Whether `a` and `b` are the same bytes but for the case of ASCII letters.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

inline bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace ascii
