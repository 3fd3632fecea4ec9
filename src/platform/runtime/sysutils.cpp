#include "platform/sysutils.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/runtime/sysutils_locale.h"

char DecimalSeparator = LocaleDecimalSeparator();

void Abort() { throw EAbort("Operation aborted"); }

AnsiString Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  AnsiString result;
  if (length > 0) {
    result.resize(static_cast<size_t>(length));
    std::vsnprintf(result.data(), result.size() + 1, format, again);
  }
  va_end(again);
  return result;
}

namespace {

using ascii::IsDigit;

// Parses the hex digits from `pos` to the end; false when there are none,
// a non-digit, or more than 32 bits of value.
bool ParseHex(const AnsiString& text, size_t pos, int& value) {
  if (pos >= text.size()) return false;
  uint32_t accumulated = 0;
  for (; pos < text.size(); ++pos) {
    int digit = ascii::HexValue(text[pos]);
    if (digit < 0 || accumulated > 0x0FFFFFFFu) return false;
    accumulated = accumulated << 4 | static_cast<uint32_t>(digit);
  }
  value = static_cast<int>(accumulated);  // 80000000..FFFFFFFF wrap to negative
  return true;
}

bool ParseDecimal(const AnsiString& text, size_t pos, int& value) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size()) return false;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t accumulated = 0;
  for (; pos < text.size(); ++pos) {
    if (!IsDigit(text[pos])) return false;
    accumulated = accumulated * 10 + (text[pos] - '0');
    if (accumulated > limit) return false;
  }
  value = static_cast<int>(negative ? -accumulated : accumulated);
  return true;
}

bool TryStrToInt(const AnsiString& text, int& value) {
  size_t pos = text.find_first_not_of(' ');
  if (pos == AnsiString::npos) return false;
  char first = text[pos];
  if (first == '$' || first == 'x' || first == 'X') return ParseHex(text, pos + 1, value);
  if (first == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
    return ParseHex(text, pos + 2, value);
  return ParseDecimal(text, pos, value);
}

// Checks the accepted floating-point form and rewrites it for the C reader:
// no spaces, "." as separator, no "+" before the mantissa, an exponent
// without digits dropped.
bool NormaliseFloat(const AnsiString& text, char separator, std::string& out) {
  size_t pos = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (pos == AnsiString::npos) return false;
  ++end;
  if (text[pos] == '+' || text[pos] == '-') {
    if (text[pos] == '-') out += '-';
    ++pos;
  }
  bool mantissa_seen = false;  // a digit or the separator
  bool separator_seen = false;
  bool digit_seen = false;
  for (; pos < end && text[pos] != 'e' && text[pos] != 'E'; ++pos) {
    char c = text[pos];
    if (IsDigit(c)) {
      digit_seen = true;
      out += c;
    } else if (c == separator && !separator_seen) {
      separator_seen = true;
      out += '.';
    } else {
      return false;
    }
    mantissa_seen = true;
  }
  if (!mantissa_seen) return false;
  if (!digit_seen) out += '0';  // a lone separator reads as zero
  if (pos == end) return true;
  ++pos;  // the exponent marker
  std::string exponent = "e";
  if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') exponent += '-';
    ++pos;
  }
  bool exponent_digits = pos < end;
  for (; pos < end; ++pos) {
    if (!IsDigit(text[pos])) return false;
    exponent += text[pos];
  }
  if (exponent_digits) out += exponent;
  return true;
}

bool TryStrToFloat(const AnsiString& text, Extended& value) {
  std::string normal;
  if (!NormaliseFloat(text, DecimalSeparator, normal)) return false;
  // A number too small for the type reads as the nearest value it holds,
  // down to zero, as the FPU gives it; one too large has no value.
  char* end = nullptr;
  Extended read = StrToExtendedInCLocale(normal.c_str(), &end);
  if (end != normal.c_str() + normal.size() || std::isinf(read)) return false;
  value = read;
  return true;
}

}  // namespace

int StrToInt(const AnsiString& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

Extended StrToFloat(const AnsiString& text) {
  Extended value = 0;
  if (!TryStrToFloat(text, value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}
