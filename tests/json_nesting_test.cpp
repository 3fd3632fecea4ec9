// The nesting bound of the bridge's target lists, on texts whole and cut
// into pieces anywhere, as they arrive from the network.
#include "json_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NestingCase {
  const char* name;
  std::string text;
  std::size_t max_depth;
  bool within;
};

class NestingCases : public ::testing::TestWithParam<NestingCase> {};

TEST_P(NestingCases, GiveTheSameAnswerWholeAndInPieces) {
  const NestingCase& c = GetParam();
  bridge::JsonNesting whole(c.max_depth);
  EXPECT_EQ(whole.Feed(c.text), c.within) << "whole";

  for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
    bridge::JsonNesting two(c.max_depth);
    bool first = two.Feed(std::string_view(c.text).substr(0, cut));
    bool second = two.Feed(std::string_view(c.text).substr(cut));
    EXPECT_EQ(first && second, c.within) << "cut at " << cut;
    EXPECT_EQ(second, c.within) << "a refusal holds for the pieces after it; cut at " << cut;
  }
  bridge::JsonNesting bytes(c.max_depth);
  bool all = true;
  for (char byte : c.text) all = bytes.Feed(std::string_view(&byte, 1)) && all;
  EXPECT_EQ(all, c.within) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NestingCases,
    ::testing::Values(NestingCase{"FlatValue", "42", 0, true},
                      NestingCase{"EmptyArrayAtTheLimit", "[]", 1, true},
                      NestingCase{"OneLevelTooDeep", "[[]]", 1, false},
                      NestingCase{"ObjectsAndArraysCountAlike", R"({"a":[{}]})", 3, true},
                      NestingCase{"ObjectsAndArraysTooDeep", R"({"a":[{}]})", 2, false},
                      NestingCase{"SiblingsDoNotAddUp", "[[],[],{},[]]", 2, true},
                      NestingCase{"BracketsInAStringDoNotNest", R"(["[[[{{{"])", 1, true},
                      NestingCase{"AnEscapedQuoteDoesNotEndTheString", R"(["\"[[[{{{"])", 1, true},
                      NestingCase{"AnEscapedBackslashDoesEndIt", R"(["\\"[[]])", 1, false},
                      NestingCase{"ClosingMoreThanOpenedGainsNoDepth", "]]]][]", 1, true},
                      NestingCase{"TheTooDeepPartMayComeLast", R"([{"x":"]]]"},[[[]]]])", 3,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
