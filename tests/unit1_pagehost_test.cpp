#include <gtest/gtest.h>

#include "Unit1_core.h"

namespace {

struct HostCase {
  const char* name;
  std::string text;
  std::string host;
};

class PageHostOf : public ::testing::TestWithParam<HostCase> {};

TEST_P(PageHostOf, TakesCharactersNineToTheFirstSlash) {
  EXPECT_EQ(PageHost(GetParam().text), GetParam().host);
}

const std::string k254(254, 'h');
const std::string k255(255, 'h');

INSTANTIATE_TEST_SUITE_P(
    Replies, PageHostOf,
    ::testing::Values(
        HostCase{"HttpWithPath", "\"http://example.ru/news/1.html\",\"News\"", "example.ru"},
        HostCase{"PortStays", "\"http://example.ru:8080/\",\"x\"", "example.ru:8080"},
        HostCase{"UserStays", "\"http://me@example.ru/\",\"x\"", "me@example.ru"},
        HostCase{"Https", "\"https://example.ru/\",\"x\"", ""},
        HostCase{"File", "\"file:///home/a.html\",\"x\"", ""},
        HostCase{"FtpLosesFirstCharacter", "\"ftp://files.ru/pub/\",\"x\"", "iles.ru"},
        HostCase{"NoLeadingQuote", "http://example.ru/x", "xample.ru"},
        HostCase{"NoSlashAfterHost", "\"http://example.ru\",\"News\"", ""},
        HostCase{"SlashInTitle", "\"http://example.ru\",\"A/B\"", "example.ru\",\"A"},
        HostCase{"Host254", "\"http://" + k254 + "/", k254},
        HostCase{"Host255", "\"http://" + k255 + "/", ""},
        HostCase{"SlashRightAtStart", "\"http:///path", ""},
        HostCase{"EightCharacters", "\"http://", ""}, HostCase{"Empty", "", ""},
        HostCase{"NineCharactersNoSlash", "\"http://a", ""},
        HostCase{"NineCharactersSlash", "\"http:///", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
