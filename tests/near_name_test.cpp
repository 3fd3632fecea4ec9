#include "near_name.h"

#include <gtest/gtest.h>

namespace {

struct NearCase {
  const char* asked;
  std::vector<std::string> offered;
  std::optional<std::string> near;
};

class NearNames : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearNames, SuggestOnlyANameCloseToTheOneAsked) {
  EXPECT_EQ(NearName(GetParam().asked, GetParam().offered), GetParam().near) << GetParam().asked;
}

const std::vector<std::string> kOffered = {"Korvalin.Firefox", "Korvalin.Chromium", "Opera"};

INSTANTIATE_TEST_SUITE_P(
    Names, NearNames,
    ::testing::Values(
        // Three edits in a name of 17 characters.
        NearCase{"Korvalin.Chrome", kOffered, "Korvalin.Chromium"},
        NearCase{"Korvalin.Firefx", kOffered, "Korvalin.Firefox"},
        // Two letters swapped are one edit.
        NearCase{"Korvalin.Fx", kOffered, std::nullopt},
        NearCase{"Korvalin.Friefox", kOffered, "Korvalin.Firefox"},
        // A blank is part of the name; the case is not.
        NearCase{" Korvalin.Firefox", kOffered, "Korvalin.Firefox"},
        NearCase{"korvalin.firefox", kOffered, std::nullopt}, NearCase{"Opear", kOffered, "Opera"},
        // Short names allow one edit only.
        NearCase{"Oprea", {"Opera"}, "Opera"}, NearCase{"Opx", {"Opera"}, std::nullopt},
        NearCase{"Netscape", kOffered, std::nullopt}, NearCase{"A", {}, std::nullopt},
        // The closest wins, the first of equals.
        NearCase{
            "Korvalin.Chromiun", {"Korvalin.Chromium2", "Korvalin.Chromium"}, "Korvalin.Chromium"},
        NearCase{"ab", {"ax", "ay"}, "ax"}));

TEST(NearNames, AVeryLongNameIsNoSlip) {
  const std::string long_name(300, 'a');
  EXPECT_EQ(NearName(long_name, {long_name + "b"}), std::nullopt);
}

}  // namespace
