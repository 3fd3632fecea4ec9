#include "shown_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp1251.h"

namespace {

struct ByteEscape {
  char byte;
  const char* escape;
};

constexpr ByteEscape kNamedEscapes[] = {{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};

std::string Hex(unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  return escape;
}

// One byte as it is shown; quoted texts also escape the quote and the
// backslash, so that the text's end and its escapes stay unambiguous.
std::string ShownByte(unsigned char byte, bool quoted) {
  for (const ByteEscape& named : kNamedEscapes)
    if (byte == static_cast<unsigned char>(named.byte)) return named.escape;
  if (byte < 0x20 || byte == 0x7F || byte == 0x98) return Hex(byte);
  if (quoted && (byte == '"' || byte == '\\')) return std::string("\\") + static_cast<char>(byte);
  return Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
}

std::string ShownBytes(const std::string& text, bool quoted) {
  std::string shown;
  for (char c : text) shown += ShownByte(static_cast<unsigned char>(c), quoted);
  return shown;
}

// The length of the well-formed UTF-8 character at `i`, and its code
// point; 0 when the bytes there are none.
std::size_t Utf8Character(const std::string& text, std::size_t i, unsigned long& code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
  if (length == 0 || i + length > text.size()) return 0;
  code = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  unsigned long code = 0;
  for (std::size_t i = 0, length = 0; i < text.size(); i += length)
    if ((length = Utf8Character(text, i, code)) == 0) return false;
  return true;
}

std::string ShownUtf8(const std::string& text) {
  std::string shown;
  unsigned long code = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Character(text, i, code);
    const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
    if (length != 0 && !control) {
      shown.append(text, i, length);
      i += length;
      continue;
    }
    // Each byte of a control character, or the one byte that is no UTF-8.
    for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k)
      shown += Hex(static_cast<unsigned char>(text[i + k]));
    i += std::max<std::size_t>(length, 1);
  }
  return shown;
}

std::string Quoted(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return "\"" + ShownBytes(text, true) + "\"";
  return "\"" + ShownBytes(text.substr(0, limit), true) + "\"… (" + std::to_string(text.size()) +
         " bytes)";
}

std::string Shown(const std::string& text) { return ShownBytes(text, false); }
