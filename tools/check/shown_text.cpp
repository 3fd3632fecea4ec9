#include "shown_text.h"

#include "escaped_text.h"
#include "platform/cp1251.h"

namespace {

// A byte of code page 1251 as its character; the one byte the code page
// leaves unassigned (0x98) is no character.
escaped::Character Cp1251Character(std::string_view text) {
  if (text.empty()) return {};
  escaped::Character character = escaped::Utf8Character(Cp1251ToUtf8(std::string(1, text[0])));
  if (character.code == U'\uFFFD') return {};
  character.bytes = 1;
  return character;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t bytes = escaped::Utf8Character(rest).bytes;
    if (bytes == 0) return false;
    rest.remove_prefix(bytes);
  }
  return true;
}

std::string ShownUtf8(const std::string& text) {
  return escaped::Escaped(text, escaped::Utf8Character, false);
}

std::string Quoted(const std::string& text, std::size_t limit) {
  return escaped::Quoted(text, Cp1251Character, limit);
}

std::string Shown(const std::string& text) {
  return escaped::Escaped(text, Cp1251Character, false);
}
