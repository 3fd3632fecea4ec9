// The mending of a message's text before it is parsed: what a strict JSON
// parser refuses in a string becomes U+FFFD, and nothing else changes.
#include "well_formed_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

struct Case {
  const char* what;
  std::string text;
  std::string mended;
};

const std::string kReplacement = "\xEF\xBF\xBD";

// clang-format off
const Case kCases[] = {
    {"plain text", R"({"a":"b"})", R"({"a":"b"})"},
    {"a pair stays", R"("\ud83d\ude00")", R"("\ud83d\ude00")"},
    {"a pair in capitals stays", R"("\uD83D\uDE00")", R"("\uD83D\uDE00")"},
    {"a lone high surrogate", R"("x\ud800y")", R"("x\ufffdy")"},
    {"a lone low surrogate", R"("\udc00")", R"("\ufffd")"},
    {"two high surrogates", R"("\ud800\ud800\udc00")", R"("\ufffd\ud800\udc00")"},
    {"a high one before another escape", R"("\ud800\n")", R"("\ufffd\n")"},
    {"a high one before a unit that is no low one", R"("\ud800\u0041")", R"("\ufffd\u0041")"},
    {"an escaped backslash is no escape of a unit", R"("\\ud800")", R"("\\ud800")"},
    {"other escapes", R"("\u0041\"\\\/")", R"("\u0041\"\\\/")"},
    {"a backslash at the very end", "\"\\", "\"\\"},
    {"UTF-8 of every length", "\"\x41\xD0\x96\xE4\xB8\xAD\xF0\x9F\x98\x80\"",
     "\"\x41\xD0\x96\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
    {"a byte that begins nothing", "\"a\xFF" "b\"", "\"a" + kReplacement + "b\""},
    {"a sequence cut by the end", "\"\xE4\xB8", "\"" + kReplacement + kReplacement},
    {"an overlong form", "\"\xC0\xAF\"", "\"" + kReplacement + kReplacement + "\""},
    {"an encoded surrogate", "\"\xED\xA0\x80\"",
     "\"" + kReplacement + kReplacement + kReplacement + "\""},
    {"past U+10FFFF", "\"\xF4\x90\x80\x80\"",
     "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\""},
};
// clang-format on

TEST(WellFormedJsonTest, ReplacesWhatAStrictParserRefusesAndNothingElse) {
  for (const Case& c : kCases) {
    const std::string mended = WellFormedJsonText(c.text);
    EXPECT_EQ(mended, c.mended) << c.what;
    // The parser is the oracle: the mended string of a whole JSON string
    // always parses.
    if (c.mended.size() >= 2 && c.mended.front() == '"' && c.mended.back() == '"') {
      EXPECT_FALSE(nlohmann::json::parse(mended, nullptr, false).is_discarded()) << c.what;
    }
  }
}

}  // namespace
