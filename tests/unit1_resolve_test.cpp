// Runs in a private network namespace whose names come from
// tests/private_net/hosts alone.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "Unit1_core.h"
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
    ::testing::Values(
        ResolveCase{"ten.korvalin.test", "10.0.0.1"},
        ResolveCase{"multi.korvalin.test", "10.1.1.1"},
        ResolveCase{"broadcast.korvalin.test", "255.255.255.255"},
        ResolveCase{"localhost", "127.0.0.1"}, ResolveCase{"10.20.30.40", "10.20.30.40"},
        ResolveCase{"nowhere.korvalin.test", nullptr}, ResolveCase{"TEN.korvalin.test", "10.0.0.1"},
        // Looked up unchanged: no port is cut off, no blank trimmed.
        ResolveCase{"ten.korvalin.test:80", nullptr}, ResolveCase{" ten.korvalin.test", nullptr},
        // No server, whatever the system answers for the empty name
        // (Windows: the local machine).
        ResolveCase{"", nullptr}));

TEST(ResolveHost, AFailedLookupKeepsAnEarlierAddress) {
  AnsiString address = "10.0.0.1";
  EXPECT_FALSE(ResolveHost("nowhere.korvalin.test", address));
  EXPECT_EQ(address, "10.0.0.1");
  AnsiString empty;
  EXPECT_FALSE(ResolveHost("nowhere.korvalin.test", empty));
  EXPECT_EQ(empty, "");
}

// The last name of the test hosts file: exactly 255 characters.
std::string LongestTestName() {
  std::string name;
  for (char c : {'a', 'b', 'c', 'd'}) name += (name.empty() ? "" : ".") + std::string(63, c);
  return name;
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

// The socket library's use around direct lookups, as Windows requires; the
// answer stays valid until the use ends.
struct SocketLibraryUse {
  SocketLibraryUse() {
    wsock32::WSADATA data;
    EXPECT_EQ(wsock32::WSAStartup(0x0101, &data), 0);
  }
  ~SocketLibraryUse() { wsock32::WSACleanup(); }
};

TEST(Gethostbyname, KeepsTheOrderOfTheAnswer) {
  SocketLibraryUse use;
  wsock32::HOSTENT* entry = wsock32::gethostbyname("multi.korvalin.test");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->h_addr_list[0], nullptr);
  ASSERT_NE(entry->h_addr_list[1], nullptr);
  EXPECT_EQ(entry->h_length, 4);
  EXPECT_EQ(static_cast<unsigned char>(entry->h_addr_list[0][1]), 1);
  EXPECT_EQ(static_cast<unsigned char>(entry->h_addr_list[1][1]), 2);
  EXPECT_EQ(entry->h_addr_list[2], nullptr);
}

// ---------------------------------------------------------------------------
// Answers the name service seldom gives, through the lookup's test seam.

using wsock32::HOSTENT;

// A lookup answer whose address list is `list`.
HOSTENT* Answer(char** list) {
  static HOSTENT entry;
  entry = HOSTENT{nullptr, nullptr, 2, 4, list};
  return &entry;
}

char ten[] = {10, 0, 0, 1};
char eleven[] = {11, 0, 0, 2};
char all_ones[] = {'\xff', '\xff', '\xff', '\xff'};
char* no_first[] = {nullptr, ten, nullptr};
char* two[] = {ten, eleven, nullptr};
char* high_bytes[] = {all_ones, nullptr};
std::string looked_up;

struct SeamCase {
  const char* name;
  wsock32::HostLookup lookup;
  const char* address;  // null: not resolved
};

void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

class UnusualAnswers : public ::testing::TestWithParam<SeamCase> {
 protected:
  void SetUp() override { wsock32::SetHostLookupForTesting(GetParam().lookup); }
  void TearDown() override { wsock32::SetHostLookupForTesting(nullptr); }
};

TEST_P(UnusualAnswers, GiveTheFirstAddressOrNothing) {
  AnsiString address = "10.9.9.9";
  bool found = ResolveHost("host", address);
  EXPECT_EQ(found, GetParam().address != nullptr);
  EXPECT_EQ(address, GetParam().address ? GetParam().address : "10.9.9.9");
  EXPECT_EQ(wsock32::WSAStartupCount(), 0) << "the socket library was not cleaned up";
}

INSTANTIATE_TEST_SUITE_P(
    Seam, UnusualAnswers,
    ::testing::Values(
        SeamCase{"NoAnswer", [](const char*) -> HOSTENT* { return nullptr; }, nullptr},
        SeamCase{"NoAddressList", [](const char*) { return Answer(nullptr); }, nullptr},
        SeamCase{"EmptyFirstEntry", [](const char*) { return Answer(no_first); }, nullptr},
        SeamCase{"OnlyTheFirstOfSeveral", [](const char*) { return Answer(two); }, "10.0.0.1"},
        SeamCase{"BytesAbove127", [](const char*) { return Answer(high_bytes); },
                 "255.255.255.255"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lookup is asked for every name but the empty one, which names no
// server: here the lookup would answer it, as Windows does with the local
// machine, and the caller's text must stay as it was.
struct AskedCase {
  const char* host;
  bool looked_up;
};

void PrintTo(const AskedCase& c, std::ostream* os) { *os << '"' << c.host << '"'; }

class LookupAskedFor : public ::testing::TestWithParam<AskedCase> {
 protected:
  void SetUp() override {
    lookups = 0;
    wsock32::SetHostLookupForTesting([](const char* name) {
      ++lookups;
      looked_up = name;
      return Answer(two);
    });
  }
  void TearDown() override { wsock32::SetHostLookupForTesting(nullptr); }
  static int lookups;
};

int LookupAskedFor::lookups = 0;

TEST_P(LookupAskedFor, AllNamesButTheEmptyOne) {
  looked_up = "not asked";
  AnsiString address = "caller's text";
  bool found = ResolveHost(GetParam().host, address);
  EXPECT_EQ(found, GetParam().looked_up);
  EXPECT_EQ(lookups, GetParam().looked_up ? 1 : 0);
  EXPECT_EQ(looked_up, GetParam().looked_up ? GetParam().host : "not asked");
  EXPECT_EQ(address, GetParam().looked_up ? "10.0.0.1" : "caller's text");
  EXPECT_EQ(wsock32::WSAStartupCount(), 0) << "the socket library was not cleaned up";
}

INSTANTIATE_TEST_SUITE_P(Names, LookupAskedFor,
                         ::testing::Values(AskedCase{"", false}, AskedCase{"host", true},
                                           AskedCase{" ", true}));

// An error between the start-up and the clean-up passes to the caller, and
// the clean-up still happens.
TEST(ResolveHost, ALookupThatFailsStillEndsTheSocketLibrarysUse) {
  wsock32::SetHostLookupForTesting([](const char*) -> HOSTENT* { throw std::bad_alloc(); });
  AnsiString address = "10.9.9.9";
  EXPECT_THROW(ResolveHost("host", address), std::bad_alloc);
  wsock32::SetHostLookupForTesting(nullptr);
  EXPECT_EQ(address, "10.9.9.9");
  EXPECT_EQ(wsock32::WSAStartupCount(), 0);
}

}  // namespace
