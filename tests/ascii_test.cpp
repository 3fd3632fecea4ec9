// ASCII rules that no locale changes: every byte above 127 (a code page
// 1251 letter, a UTF-8 lead byte) is no digit, no letter and keeps its case.
#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, EveryByteIsClassedAndFoldedByAsciiAlone) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    SCOPED_TRACE(byte);
    const bool upper = byte >= 'A' && byte <= 'Z';
    const bool lower = byte >= 'a' && byte <= 'z';
    EXPECT_EQ(ascii::IsDigit(c), byte >= '0' && byte <= '9');
    EXPECT_EQ(ascii::IsLetter(c), upper || lower);
    EXPECT_EQ(ascii::IsBlank(c), byte == ' ' || byte == '\t');
    EXPECT_EQ(ascii::Lower(c), upper ? static_cast<char>(byte + 32) : c);
    EXPECT_EQ(ascii::Upper(c), lower ? static_cast<char>(byte - 32) : c);
    const int hex = byte >= '0' && byte <= '9'   ? byte - '0'
                    : byte >= 'a' && byte <= 'f' ? byte - 'a' + 10
                    : byte >= 'A' && byte <= 'F' ? byte - 'A' + 10
                                                 : -1;
    EXPECT_EQ(ascii::HexValue(c), hex);
  }
}

struct TextCase {
  const char* a;
  const char* b;
  bool equal_no_case;
  bool a_starts_with_b;
  bool a_ends_with_b;
};

const TextCase kTexts[] = {
    {"SE", "se", true, false, false},
    {"se", "se", true, true, true},
    {"Korvalin.Firefox", "korvalin.firefox", true, false, false},
    {"Korvalin.Firefox", "Korvalin.", false, true, false},
    {"browser.exe", ".exe", false, false, true},
    {"browser.EXE", ".exe", false, false, false},
    {"\xC0\xC1", "\xE0\xE1", false, false, false},  // 1251's А Б and а б: not ASCII
    {"a", "ab", false, false, false},
    {"", "", true, true, true},
    {"x", "", false, true, true},
};

TEST(Ascii, TextsCompareByteForByteOrWithoutCase) {
  for (const TextCase& t : kTexts) {
    SCOPED_TRACE(std::string(t.a) + " / " + t.b);
    EXPECT_EQ(ascii::EqualNoCase(t.a, t.b), t.equal_no_case);
    EXPECT_EQ(ascii::StartsWith(t.a, t.b), t.a_starts_with_b);
    EXPECT_EQ(ascii::EndsWith(t.a, t.b), t.a_ends_with_b);
  }
  EXPECT_EQ(ascii::Lower(std::string("Korvalin.TXT")), "korvalin.txt");
  EXPECT_EQ(ascii::Upper(std::string("se-\xE0")), "SE-\xE0");
}

}  // namespace
