// The tools' one rule for showing a text from outside in a terminal, on
// UTF-8 texts: what a terminal would act on or hide is escaped, every
// other character kept, and a long text cut on a whole character.
#include "escaped_text.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
  std::string text;
  const char* quoted;
};

class EscapedUtf8 : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedUtf8, EscapesWhatATerminalWouldActOnOrHide) {
  EXPECT_EQ(escaped::Quoted(GetParam().text, escaped::Utf8Character), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapedUtf8,
    ::testing::Values(
        EscapeCase{"10.0.0.0/8", "\"10.0.0.0/8\""}, EscapeCase{"a\"b\\c", "\"a\\\"b\\\\c\""},
        EscapeCase{"\t\r\n", "\"\\t\\r\\n\""},
        // An escape sequence that would clear the screen, and a NUL.
        EscapeCase{"\x1b[2J", "\"\\x1B[2J\""}, EscapeCase{std::string("1\0.0", 4), "\"1\\x00.0\""},
        EscapeCase{"\x7f", "\"\\x7F\""},
        // C1 controls (U+009B is a terminal's CSI) as their two bytes.
        EscapeCase{"\xC2\x9B"
                   "2J",
                   "\"\\xC2\\x9B2J\""},
        // Letters of any script stay as they are.
        EscapeCase{"\xD0\xBE\xD1\x84\xD0\xB8\xD1\x81 \xE2\x82\xAC \xF0\x9F\x98\x80",
                   "\"\xD0\xBE\xD1\x84\xD0\xB8\xD1\x81 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Bytes that are no UTF-8: a stray continuation byte, a lead byte
        // cut short, an overlong "/", a surrogate, code page 1251's "Ф".
        EscapeCase{"\x80", "\"\\x80\""}, EscapeCase{"\xE2\x82", "\"\\xE2\\x82\""},
        EscapeCase{"\xC0\xAF", "\"\\xC0\\xAF\""}, EscapeCase{"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
        EscapeCase{"\xD4", "\"\\xD4\""},
        // What a UTF-16 file reads as, bytewise.
        EscapeCase{std::string("\xFF\xFE"
                               "1\0",
                               4),
                   "\"\\xFF\\xFE1\\x00\""}));

TEST(EscapedText, UnquotedLeavesQuotesAndBackslashes) {
  EXPECT_EQ(escaped::Escaped("a\"b\\c\x1b", escaped::Utf8Character, false), "a\"b\\c\\x1B");
}

TEST(EscapedText, ALongTextIsCutOnAWholeCharacterAndSaysItsSize) {
  const std::string text(50 * 1024 * 1024, 'a');
  EXPECT_EQ(escaped::Quoted(text, escaped::Utf8Character, 4), "\"aaaa\"… (52428800 bytes)");
  // "é" is two bytes: a limit of 4 after "abc" keeps "abc" alone.
  EXPECT_EQ(escaped::Quoted("abc\xC3\xA9xyz", escaped::Utf8Character, 4), "\"abc\"… (8 bytes)");
  EXPECT_EQ(escaped::Quoted("abcd", escaped::Utf8Character, 4), "\"abcd\"");
}

}  // namespace
