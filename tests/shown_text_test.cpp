/*
 * Checks the text escapers against parameter tables. Quoted and Shown read the bytes as code page
 * 1251 and write UTF-8, escaping controls as \t, \r and \n or as uppercase \xHH, and Quoted also
 * wraps the text in double quotes and escapes the quote and backslash. ShownUtf8 keeps valid UTF-8
 * but escapes C0, DEL, C1 and bytes that form no character, and IsUtf8 reports validity alone. A
 * length limit on Quoted keeps the beginning and appends the full size.
 */
#include "shown_text.h"

#include <gtest/gtest.h>

namespace {

// One input with what Quoted and Shown must each return.
struct ShownCase {
  std::string text;
  const char* quoted;
  const char* shown;
};

class ShownText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, EscapesWhatATerminalWouldActOnOrHide) {
  // Quoted escapes '"' and '\' and adds the outer quotes, while Shown leaves both as they are.
  EXPECT_EQ(Quoted(GetParam().text), GetParam().quoted);
  EXPECT_EQ(Shown(GetParam().text), GetParam().shown);
}

// The NUL case is built with an explicit length of 3, because the literal would otherwise end at
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShownText,
    ::testing::Values(ShownCase{"", "\"\"", ""}, ShownCase{"plain", "\"plain\"", "plain"},
                      ShownCase{"a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
                      ShownCase{"\t\r\n", "\"\\t\\r\\n\"", "\\t\\r\\n"},
                      ShownCase{"\x1b[2J", "\"\\x1B[2J\"", "\\x1B[2J"},
                      ShownCase{std::string("a\0b", 3), "\"a\\x00b\"", "a\\x00b"},
                      ShownCase{"\x7f", "\"\\x7F\"", "\\x7F"},
                      // Code page 1251: Cyrillic letters and the one unassigned byte.
                      ShownCase{"\xC2\xCD\xC5\xD8\xCD\xC8\xC9",
                                "\"\xD0\x92\xD0\x9D\xD0\x95\xD0\xA8\xD0\x9D\xD0\x98\xD0\x99\"",
                                "\xD0\x92\xD0\x9D\xD0\x95\xD0\xA8\xD0\x9D\xD0\x98\xD0\x99"},
                      ShownCase{"\x98", "\"\\x98\"", "\\x98"},
                      // UTF-8 bytes in the file are read as code page 1251 letters.
                      ShownCase{"\xEF\xBB\xBF", "\"\xD0\xBF\xC2\xBB\xD1\x97\"",
                                "\xD0\xBF\xC2\xBB\xD1\x97"}));

// One input, what ShownUtf8 returns, and whether IsUtf8 holds.
struct Utf8Case {
  std::string text;
  const char* shown;
  bool utf8;
};

class ShownUtf8Text : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ShownUtf8Text, KeepsCharactersAndEscapesControlsAndBytesThatAreNone) {
  EXPECT_EQ(ShownUtf8(GetParam().text), GetParam().shown);
  // IsUtf8 checks only the encoding: "\x1b[2J" is valid UTF-8 even though ShownUtf8 escapes it.
  EXPECT_EQ(IsUtf8(GetParam().text), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShownUtf8Text,
    ::testing::Values(Utf8Case{"", "", true}, Utf8Case{"/home/a b\"c", "/home/a b\"c", true},
                      Utf8Case{"\xD0\x9F\xE2\x82\xAC\xF0\x9F\x98\x80",
                               "\xD0\x9F\xE2\x82\xAC\xF0\x9F\x98\x80", true},
                      Utf8Case{"\x1b[2J\t\n", "\\x1B[2J\\t\\n", true},
                      Utf8Case{"\x7f", "\\x7F", true},
                      // C1 controls: a terminal takes U+009B as the start of a sequence.
                      Utf8Case{"a\xC2\x9B"
                               "1m",
                               "a\\xC2\\x9B1m", true},
                      // Not UTF-8: a lone continuation, a cut sequence, an
                      // overlong form, a surrogate.
                      Utf8Case{"\x80", "\\x80", false}, Utf8Case{"\xD0", "\\xD0", false},
                      Utf8Case{"\xC0\xAF", "\\xC0\\xAF", false},
                      Utf8Case{"\xED\xA0\x80", "\\xED\\xA0\\x80", false}));

// With a limit of 4 bytes, 300 bytes of 'a' keep their first 4 bytes inside the quotes, followed
// by "… (300 bytes)".
TEST(ShownTextLimit, ALongTextKeepsItsBeginningAndSaysItsSize) {
  const std::string text(300, 'a');
  EXPECT_EQ(Quoted(text, 4), "\"aaaa\"… (300 bytes)");
  // A text of exactly the limit gets no suffix.
  EXPECT_EQ(Quoted("abcd", 4), "\"abcd\"");
}

}  // namespace
