#include "platform/error_box_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BoxCase {
  const char* message;
  const char* shown;
};

class ErrorBoxTextRule : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ErrorBoxTextRule, AppendsAFullStopAfterCharactersAboveIt) {
  EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxTextRule,
                         ::testing::Values(BoxCase{"File not found", "File not found."},
                                           BoxCase{"I/O error 32", "I/O error 32."},
                                           BoxCase{"Why?", "Why?."}, BoxCase{"Note:", "Note:."},
                                           BoxCase{"Done.", "Done."}, BoxCase{"Stop!", "Stop!"},
                                           BoxCase{"(a)", "(a)"}, BoxCase{"a,", "a,"},
                                           BoxCase{"a ", "a "}, BoxCase{"a-", "a-"},
                                           BoxCase{"", ""},
                                           BoxCase{"'x' is not a valid integer value",
                                                   "'x' is not a valid integer value."},
                                           // A byte above 0x7F compares as unsigned: above ".".
                                           BoxCase{"\xC9", "\xC9."}));

// A text no box can show keeps its beginning and its end, the full stop
// rule applied to the whole message.
TEST(ErrorBoxText, ShortensWhatNoBoxCanShow) {
  const std::string piece(1 << 20, '1');
  const std::string message = "'" + piece + ".0.0.0' is not a valid integer value";
  const std::string shown = ErrorBoxText(message);
  EXPECT_EQ(shown.size(), kErrorBoxTextLimit);
  EXPECT_EQ(shown.substr(0, 4), "'111");
  const std::string end = "1.0.0.0' is not a valid integer value.";
  EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
  EXPECT_EQ(shown.find('\x85'), (kErrorBoxTextLimit - 1) / 2);

  const std::string longest(kErrorBoxTextLimit - 1, 'a');
  EXPECT_EQ(ErrorBoxText(longest), longest + ".");
  EXPECT_EQ(ErrorBoxText(longest + "b").size(), kErrorBoxTextLimit);
  EXPECT_EQ(ErrorBoxText(longest + "b").back(), '.');
  EXPECT_EQ(ErrorBoxText(longest + "!!"),
            longest.substr(0, 499) + "\x85" + longest.substr(0, 498) + "!!");
}

}  // namespace
