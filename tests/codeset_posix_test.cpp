// Text in the locale's character set, as a terminal on Linux shows it.
#include "codeset_posix.h"

#include <gtest/gtest.h>

namespace {

struct CodesetCase {
  const char* codeset;
  std::string utf8;
  std::string written;
};

class Codeset : public ::testing::TestWithParam<CodesetCase> {};

TEST_P(Codeset, IsTheLocalesCharacterSet) {
  EXPECT_EQ(FromUtf8(GetParam().utf8, GetParam().codeset), GetParam().written);
}

// "ВНЕШНИЙ" and "—" as the tests need them.
const std::string kExternal = "\xD0\x92\xD0\x9D\xD0\x95\xD0\xA8\xD0\x9D\xD0\x98\xD0\x99";

INSTANTIATE_TEST_SUITE_P(
    Codesets, Codeset,
    ::testing::Values(CodesetCase{"UTF-8", kExternal, kExternal},
                      CodesetCase{"CP1251", kExternal, "\xC2\xCD\xC5\xD8\xCD\xC8\xC9"},
                      CodesetCase{"KOI8-R", kExternal, "\xF7\xEE\xE5\xFB\xEE\xE9\xEA"},
                      CodesetCase{"ANSI_X3.4-1968", "a\xE2\x80\xA6z", "a...z"},
                      // Nothing nearer than "?" for a character ASCII lacks.
                      CodesetCase{"ANSI_X3.4-1968", "\xE2\x98\x83", "?"}));

}  // namespace
