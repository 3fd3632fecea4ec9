#include "platform/cp1251.h"

#include <gtest/gtest.h>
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
