#include "decimal_text.h"

std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::size_t most_digits) {
  if (text.empty() || text.size() > most_digits || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}
