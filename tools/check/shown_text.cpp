#include "shown_text.h"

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

}  // namespace

std::string Quoted(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return "\"" + ShownBytes(text, true) + "\"";
  return "\"" + ShownBytes(text.substr(0, limit), true) + "\"… (" + std::to_string(text.size()) +
         " bytes)";
}

std::string Shown(const std::string& text) { return ShownBytes(text, false); }
