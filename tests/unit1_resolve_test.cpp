// Runs in a private network namespace whose names come from
// tests/private_net/hosts alone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Unit1.h"
#include "platform/winsock.h"

namespace {

struct ResolveCase {
  const char* host;
  const char* address;  // null: not resolved
};

class ResolveHostOf : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveHostOf, WritesTheFirstAddressOrLeavesTheTextAlone) {
  AnsiString address = "caller's text";
  bool found = ResolveHost(GetParam().host, address);
  if (GetParam().address) {
    EXPECT_TRUE(found);
    EXPECT_EQ(address, GetParam().address);
  } else {
    EXPECT_FALSE(found);
    EXPECT_EQ(address, "caller's text");
  }
  EXPECT_EQ(wsock32::WSAStartupCount(), 0) << "the socket library was not cleaned up";
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveHostOf,
    ::testing::Values(ResolveCase{"ten.korvalin.test", "10.0.0.1"},
                      ResolveCase{"multi.korvalin.test", "10.1.1.1"},
                      ResolveCase{"broadcast.korvalin.test", "255.255.255.255"},
                      ResolveCase{"localhost", "127.0.0.1"},
                      ResolveCase{"10.20.30.40", "10.20.30.40"},
                      ResolveCase{"nowhere.korvalin.test", nullptr},
                      ResolveCase{"TEN.korvalin.test", "10.0.0.1"},
                      // Looked up unchanged: no port is cut off, no blank trimmed.
                      ResolveCase{"ten.korvalin.test:80", nullptr},
                      ResolveCase{" ten.korvalin.test", nullptr}, ResolveCase{"", nullptr}));

TEST(ResolveHost, AFailedLookupKeepsAnEarlierAddress) {
  AnsiString address = "10.0.0.1";
  EXPECT_FALSE(ResolveHost("nowhere.korvalin.test", address));
  EXPECT_EQ(address, "10.0.0.1");
  AnsiString empty;
  EXPECT_FALSE(ResolveHost("nowhere.korvalin.test", empty));
  EXPECT_EQ(empty, "");
}

// The test hosts file ends with a name of exactly 255 characters.
std::string LongestTestName() {
  std::ifstream hosts("/etc/hosts");
  std::string word, last;
  while (hosts >> word) last = word;
  return last;
}

TEST(ResolveHost, NamesOf255CharactersAreLookedUpWholeAndLongerOnesNotAtAll) {
  std::string name = LongestTestName();
  ASSERT_EQ(name.size(), 255u);
  AnsiString address;
  EXPECT_TRUE(ResolveHost(name, address));
  EXPECT_EQ(address, "10.9.9.9");
  AnsiString untouched = "x";
  EXPECT_FALSE(ResolveHost(name + "e", untouched));
  EXPECT_EQ(untouched, "x");
  EXPECT_EQ(wsock32::WSAStartupCount(), 0);
}

TEST(Gethostbyname, KeepsTheOrderOfTheAnswer) {
  wsock32::HOSTENT* entry = wsock32::gethostbyname("multi.korvalin.test");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->h_addr_list[0], nullptr);
  ASSERT_NE(entry->h_addr_list[1], nullptr);
  EXPECT_EQ(entry->h_length, 4);
  EXPECT_EQ(static_cast<unsigned char>(entry->h_addr_list[0][1]), 1);
  EXPECT_EQ(static_cast<unsigned char>(entry->h_addr_list[1][1]), 2);
  EXPECT_EQ(entry->h_addr_list[2], nullptr);
}

}  // namespace
