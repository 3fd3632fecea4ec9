#include "decimal_text.h"

#include "platform/ascii.h"

std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::uint64_t least,
                                          std::uint64_t most) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!ascii::IsDigit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit > most, asked without computing it.
    if (most < digit || value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < least) return std::nullopt;
  return value;
}
