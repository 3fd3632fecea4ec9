// How the tools show a text they quote from outside (a line of a file, a
// browser's reply, a name from a manifest) in a terminal: every character
// that a terminal would act on or hide written as an escape, so that a
// message says exactly what the text holds and nothing in it reaches the
// terminal as a command, and a long text cut to its beginning.
//
// The rule is the same for every tool; only the character set of the text
// differs (code page 1251 for the system's files, UTF-8 for a region
// list), so the caller gives the reader of its characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace escaped {

// One character at the start of a text: how many bytes it takes, its
// Unicode code point and that in UTF-8. `bytes` 0 says the first byte is no
// character of the set (a stray byte, a malformed sequence) and is shown as
// \xNN.
struct Character {
  std::size_t bytes = 0;
  char32_t code = 0;
  std::string utf8;
};
using CharacterReader = Character (*)(std::string_view text);

// The reader of UTF-8: a well-formed sequence of up to four bytes for a
// code point up to U+10FFFF, neither overlong nor a surrogate.
Character Utf8Character(std::string_view text);

// `text` as shown in a message: tab, LF and CR as \t, \n and \r; every
// other control character (C0, DEL, C1) and every byte that is no
// character as \xNN, byte by byte; with `quoted`, also " and \ as \" and
// \\, so that a quoted text's end and its escapes stay unambiguous; every
// other character in UTF-8.
std::string Escaped(std::string_view text, CharacterReader read, bool quoted);

// `text` between double quotes, escaped as above. A text longer than
// `limit` bytes shows the characters of its first `limit` bytes, then "…"
// and how many bytes it has in all.
std::string Quoted(std::string_view text, CharacterReader read, std::size_t limit = 200);

}  // namespace escaped
