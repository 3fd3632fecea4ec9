#include "escaped_text.h"

#include <cstdio>

namespace escaped {

namespace {

struct NamedEscape {
  char32_t code;
  const char* escape;
};

constexpr NamedEscape kNamedEscapes[] = {{U'\t', "\\t"}, {U'\n', "\\n"}, {U'\r', "\\r"}};

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

void AppendHex(std::string& out, std::string_view bytes) {
  for (char byte : bytes) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(byte));
    out += escape;
  }
}

// How many bytes of `text`, at most `limit`, end on a whole character.
std::size_t WholeCharacters(std::string_view text, CharacterReader read, std::size_t limit) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Character next = read(text.substr(at));
    const std::size_t bytes = next.bytes == 0 ? 1 : next.bytes;
    if (at + bytes > limit) break;
    at += bytes;
  }
  return at;
}

}  // namespace

Character Utf8Character(std::string_view text) {
  if (text.empty()) return {};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead, std::string(1, static_cast<char>(lead))};
  // The length from the lead byte, and the least code point of that length.
  std::size_t length;
  char32_t least;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = code << 6 | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {length, code, std::string(text.substr(0, length))};
}

std::string Escaped(std::string_view text, CharacterReader read, bool quoted) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Character next = read(text.substr(at));
    if (next.bytes == 0) {
      AppendHex(shown, text.substr(at, 1));
      ++at;
      continue;
    }
    const std::string_view bytes = text.substr(at, next.bytes);
    at += next.bytes;
    const NamedEscape* named = nullptr;
    for (const NamedEscape& escape : kNamedEscapes)
      if (escape.code == next.code) named = &escape;
    if (named)
      shown += named->escape;
    else if (IsControl(next.code))
      AppendHex(shown, bytes);
    else if (quoted && (next.code == U'"' || next.code == U'\\'))
      (shown += '\\') += static_cast<char>(next.code);
    else
      shown += next.utf8;
  }
  return shown;
}

std::string Quoted(std::string_view text, CharacterReader read, std::size_t limit) {
  if (text.size() <= limit) return "\"" + Escaped(text, read, true) + "\"";
  return "\"" + Escaped(text.substr(0, WholeCharacters(text, read, limit)), read, true) + "\"… (" +
         std::to_string(text.size()) + " bytes)";
}

}  // namespace escaped
