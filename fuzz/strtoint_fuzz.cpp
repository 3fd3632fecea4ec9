// The string-to-integer conversion on arbitrary text, checked against a
// plain model of the accepted forms and the refusal message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/sysutils.h"

namespace {

bool AllOf(std::string_view text, bool (*accepted)(char)) {
  if (text.empty()) return false;
  for (char c : text)
    if (!accepted(c)) return false;
  return true;
}

bool Decimal(char c) { return c >= '0' && c <= '9'; }
bool Hexadecimal(char c) { return Decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value of `digits` in `base`, or nothing past `limit`.
std::optional<std::uint64_t> ValueOf(std::string_view digits, unsigned base, std::uint64_t limit) {
  std::uint64_t value = 0;
  for (char c : digits) {
    unsigned digit = Decimal(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return value;
}

// Leading spaces; then a hex marker and hex digits that fit 32 bits, or an
// optional sign and decimal digits within the 32-bit signed range.
std::optional<std::int32_t> Model(std::string_view text) {
  std::size_t spaces = text.find_first_not_of(' ');
  if (spaces == std::string_view::npos) return std::nullopt;
  text.remove_prefix(spaces);
  for (std::string_view marker : {"0x", "0X", "$", "x", "X"}) {
    if (text.substr(0, marker.size()) != marker) continue;
    std::string_view digits = text.substr(marker.size());
    if (!AllOf(digits, Hexadecimal)) return std::nullopt;
    std::optional<std::uint64_t> value = ValueOf(digits, 16, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
  }
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (!AllOf(text, Decimal)) return std::nullopt;
  std::optional<std::uint64_t> value = ValueOf(text, 10, negative ? 2147483648u : 2147483647u);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*value)
                                            : static_cast<std::int64_t>(*value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString text(reinterpret_cast<const char*>(data), size);
  std::optional<std::int32_t> expected = Model(text);
  try {
    int value = StrToInt(text);
    FUZZ_REQUIRE(expected.has_value());
    FUZZ_REQUIRE(value == *expected);
  } catch (const EConvertError& e) {
    FUZZ_REQUIRE(!expected.has_value());
    FUZZ_REQUIRE(e.Message() == "'" + text + "' is not a valid integer value");
  }
  return 0;
}
