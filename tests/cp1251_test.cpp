#include "platform/cp1251.h"

#include <gtest/gtest.h>

#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// The system's own conversion is an independent reference for the table.
#ifdef _WIN32
std::string SystemCp1251ToUtf8(const std::string& text) {
  wchar_t wide[8];
  int n = MultiByteToWideChar(1251, 0, text.data(), static_cast<int>(text.size()), wide, 8);
  char out[32];
  int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
  return std::string(out, static_cast<size_t>(m));
}
#else
std::string SystemCp1251ToUtf8(const std::string& text) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  std::string out(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* dst = out.data();
  size_t out_left = out.size();
  iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}
#endif

// The system's conversion of one character of the first plane to code page
// 1251, "?" for what it cannot hold, and no near look-alike in its place
// ("e" for "é" would make a different title than the page's).
#ifdef _WIN32
std::string SystemToCp1251(char16_t character) {
  wchar_t wide = static_cast<wchar_t>(character);
  char out[8];
  BOOL defaulted = FALSE;
  int n =
      WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, &wide, 1, out, sizeof out, "?", &defaulted);
  return std::string(out, static_cast<size_t>(n));
}
#else
std::string SystemToCp1251(char16_t character) {
  iconv_t cd = iconv_open("CP1251", "UTF-16LE");
  char in_bytes[2] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)};
  char* in = in_bytes;
  size_t in_left = sizeof in_bytes;
  char out[8];
  char* dst = out;
  size_t out_left = sizeof out;
  size_t done = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  return done == static_cast<size_t>(-1) ? "?" : std::string(out, sizeof out - out_left);
}
#endif

std::string Utf8Of(char16_t code) {
  std::string out;
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
  }
  out += static_cast<char>(0x80 | (code & 0x3F));
  return out;
}

// Every character of the first plane goes to the bytes that the system's
// conversion gives, so the page replies need no conversion of their own on
// Windows. Beyond the first plane (emoji, rarer CJK) the table gives one
// "?" for each character; Wine's conversion gives one for each half of the
// surrogate pair, so those are left to the test of "?" below.
TEST(Cp1251, EveryCharacterOfTheFirstPlaneBecomesTheBytesTheSystemGives) {
  int differing = 0;
  for (char32_t code = 1; code < 0x10000; ++code) {
    // Surrogates are halves of characters, not characters. U+0098 is the one
    // exception: the system keeps that C1 control as the unassigned byte
    // 0x98; the table, which reads 0x98 as no character, gives "?".
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0x98) continue;
    auto character = static_cast<char16_t>(code);
    std::string table = Utf8ToCp1251(Utf8Of(character));
    std::string system = SystemToCp1251(character);
    if (table != system && ++differing <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(code) << ": table \"" << table
                    << "\", system \"" << system << "\"";
  }
  EXPECT_EQ(differing, 0);
}

TEST(Cp1251, EveryAssignedByteMatchesTheSystem) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;  // unassigned in the code page
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Cp1251ToUtf8(byte), SystemCp1251ToUtf8(byte)) << "byte " << b;
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), byte) << "round trip of byte " << b;
  }
}

TEST(Cp1251, TheVerdictWords) {
  EXPECT_EQ(Cp1251ToUtf8("\xC2\xCD\xD3\xD2\xD0\xC5\xCD\xCD\xC8\xC9"), "ВНУТРЕННИЙ");
  EXPECT_EQ(Cp1251ToUtf8("\xC2\xCD\xC5\xD8\xCD\xC8\xC9"), "ВНЕШНИЙ");
}

TEST(Cp1251, WhatTheCodePageCannotHoldBecomesQuestionMark) {
  EXPECT_EQ(Utf8ToCp1251("a€b"),
            "a\x88"
            "b");
  EXPECT_EQ(Utf8ToCp1251("日本"), "??");
  EXPECT_EQ(Utf8ToCp1251("😀"), "?");
  EXPECT_EQ(Utf8ToCp1251("\xff\xfe"), "??");        // not UTF-8
  EXPECT_EQ(Utf8ToCp1251("\xd0"), "?");             // cut short
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");  // U+FFFD
}

}  // namespace
