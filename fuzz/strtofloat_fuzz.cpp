// The string-to-floating-point conversion on arbitrary text, checked against
// a plain model of the accepted form, the C library's value for it and the
// refusal message.
//
// Input: one byte that picks the decimal separator ("." or ","), then the
// text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/sysutils.h"

namespace {

bool Decimal(char c) { return c >= '0' && c <= '9'; }

// Spaces around; an optional sign; digits with at most one separator, at
// least one of either; an optional exponent marker with an optional sign
// and any number of digits. Gives the same number written for strtold.
std::optional<std::string> CanonicalForm(std::string_view text, char separator) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::string out;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  bool mantissa = false, separator_seen = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i, mantissa = true) {
    if (Decimal(text[i])) {
      out += text[i];
    } else if (text[i] == separator && !separator_seen) {
      separator_seen = true;
      out += '.';
    } else {
      return std::nullopt;
    }
  }
  if (!mantissa) return std::nullopt;
  out.insert(out[0] == '+' || out[0] == '-' ? 1 : 0, "0");  // so "." and "-.5" read too
  if (i == text.size()) return out;
  std::string exponent = "e";
  if (++i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
  if (i == text.size()) return out;  // a marker without digits adds nothing
  for (; i < text.size(); ++i) {
    if (!Decimal(text[i])) return std::nullopt;
    exponent += text[i];
  }
  return out + exponent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  DecimalSeparator = (data[0] & 1) ? ',' : '.';
  const AnsiString text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<std::string> canonical = CanonicalForm(text, DecimalSeparator);
  // Too large a number has no value; too small a one reads as the nearest
  // value the type holds, down to zero.
  std::optional<Extended> expected;
  if (canonical) {
    Extended value = std::strtold(canonical->c_str(), nullptr);
    if (!std::isinf(value)) expected = value;
  }
  try {
    Extended value = StrToFloat(text);
    FUZZ_REQUIRE(expected.has_value());
    FUZZ_REQUIRE(value == *expected);
  } catch (const EConvertError& e) {
    FUZZ_REQUIRE(!expected.has_value());
    FUZZ_REQUIRE(e.Message() == "'" + text + "' is not a valid floating point value");
  }
  return 0;
}
