// Which address the host gives for a page, for every report the two
// browser families make (each as measured: Firefox's proxy per response,
// Chromium's proxy setting), and when it asks the system's settings.
#include "page_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ipv4_text.h"

namespace {

using Source = AddressSource;
using Reason = LookupReason;

// A connection told by `id`, from `ip`.
BrowserConnection Told(const char* id, const char* ip, bool from_cache) {
  BrowserConnection connection;
  connection.id = id;
  connection.ip = ip;
  connection.from_cache = from_cache;
  return connection;
}

// As Firefox tells it: the proxy used, per response.
BrowserConnection Firefox(const char* ip, const char* proxy, bool from_cache = false) {
  BrowserConnection connection = Told("6", ip, from_cache);
  connection.proxy = proxy;
  return connection;
}

// As Chromium tells it: its proxy setting's mode.
BrowserConnection Chromium(const char* ip, const char* setting, bool from_cache = false) {
  BrowserConnection connection = Told("7", ip, from_cache);
  connection.proxy_setting = setting;
  return connection;
}

BrowserConnection Silent(const char* ip) { return Told("", ip, false); }

struct Case {
  const char* what;
  std::optional<BrowserConnection> connection;
  bool system_names_proxy;
  Source source;
  Reason reason;
  const char* address;  // with kBrowser
  bool asks_system;
};

const Case kCases[] = {
    {"no connection told: a service worker, the history, the page itself", std::nullopt, false,
     Source::kLookup, Reason::kNoAddress, nullptr, false},

    {"Firefox straight to an IPv4 server", Firefox("10.1.2.3", "direct"), false, Source::kBrowser,
     Reason::kNone, "10.1.2.3", false},
    {"Firefox straight, though the system names a proxy (Firefox says per response)",
     Firefox("10.1.2.3", "direct"), true, Source::kBrowser, Reason::kNone, "10.1.2.3", false},
    {"Firefox through an HTTP proxy: the proxy's address", Firefox("127.0.0.30", "http"), false,
     Source::kLookup, Reason::kProxy, nullptr, false},
    {"Firefox through a SOCKS proxy: 0.0.0.0", Firefox("0.0.0.0", "socks"), false, Source::kLookup,
     Reason::kProxy, nullptr, false},
    {"Firefox through an HTTPS proxy", Firefox("127.0.0.30", "https"), false, Source::kLookup,
     Reason::kProxy, nullptr, false},
    {"Firefox from its cache: no address", Firefox("", "direct", true), false, Source::kLookup,
     Reason::kCache, nullptr, false},
    {"Firefox over IPv6", Firefox("2001:db8::1", "direct"), false, Source::kLookup, Reason::kIpv6,
     nullptr, false},
    {"Firefox through a proxy reached over IPv6", Firefox("::1", "http"), false, Source::kLookup,
     Reason::kProxy, nullptr, false},
    {"Firefox, IPv4-mapped", Firefox("::ffff:10.1.2.3", "direct"), false, Source::kBrowser,
     Reason::kNone, "10.1.2.3", false},
    {"Firefox, NAT64", Firefox("64:ff9b::a01:203", "direct"), false, Source::kBrowser,
     Reason::kNone, "10.1.2.3", false},
    {"Firefox, an error page: no address", Firefox("", "direct"), false, Source::kLookup,
     Reason::kNoAddress, nullptr, false},
    {"Firefox, no proxy but 0.0.0.0", Firefox("0.0.0.0", "direct"), false, Source::kLookup,
     Reason::kNoAddress, nullptr, false},
    {"Firefox, an address it cannot have meant", Firefox("10.1.2", "direct"), false,
     Source::kLookup, Reason::kNoAddress, nullptr, false},

    {"Chromium set to direct", Chromium("10.1.2.3", "direct"), true, Source::kBrowser,
     Reason::kNone, "10.1.2.3", false},
    {"Chromium under the system's settings, which name none", Chromium("10.1.2.3", "system"), false,
     Source::kBrowser, Reason::kNone, "10.1.2.3", true},
    {"Chromium under the system's settings, which name a proxy", Chromium("127.0.0.30", "system"),
     true, Source::kLookup, Reason::kProxy, nullptr, true},
    {"Chromium with a fixed proxy (flag, policy, another extension)",
     Chromium("127.0.0.30", "fixed_servers"), false, Source::kLookup, Reason::kProxy, nullptr,
     false},
    {"Chromium with a setup script", Chromium("127.0.0.30", "pac_script"), false, Source::kLookup,
     Reason::kProxy, nullptr, false},
    {"Chromium looking for a proxy on the network", Chromium("10.1.2.3", "auto_detect"), false,
     Source::kLookup, Reason::kProxy, nullptr, false},
    {"Chromium with a mode it did not have before", Chromium("10.1.2.3", "teleport"), false,
     Source::kLookup, Reason::kProxy, nullptr, false},
    {"Chromium from its cache, which keeps the old address", Chromium("10.1.2.3", "direct", true),
     false, Source::kLookup, Reason::kCache, nullptr, false},
    {"Chromium over IPv6: the system is not asked", Chromium("2001:db8::1", "system"), false,
     Source::kLookup, Reason::kIpv6, nullptr, false},
    {"Chromium, NAT64 under the system's settings", Chromium("64:ff9b::10.1.2.3", "system"), false,
     Source::kBrowser, Reason::kNone, "10.1.2.3", true},

    {"a report that says nothing of proxies", Silent("10.1.2.3"), false, Source::kLookup,
     Reason::kProxy, nullptr, false},
};

TEST(PageAddressTest, GivesTheBrowsersAddressOnlyForADirectIpv4Connection) {
  for (const Case& c : kCases) {
    int asked = 0;
    const AddressChoice choice = ChooseAddress(c.connection, [&] {
      ++asked;
      return SystemProxy{c.system_names_proxy, "why"};
    });
    EXPECT_EQ(choice.source, c.source) << c.what;
    EXPECT_EQ(choice.reason, c.reason) << c.what;
    if (c.address) {
      EXPECT_EQ(DottedQuad(choice.address), c.address) << c.what;
    }
    EXPECT_EQ(asked, c.asks_system ? 1 : 0) << c.what;
    EXPECT_EQ(choice.browser_ip, c.connection ? c.connection->ip : "") << c.what;
    EXPECT_FALSE(choice.why.empty()) << c.what;
  }
}

// Without a probe, and when the system's settings cannot be read, a proxy
// counts as possible.
TEST(PageAddressTest, AnUnreadableSystemCountsAsAProxy) {
  EXPECT_EQ(ChooseAddress(Chromium("10.1.2.3", "system"), {}).reason, Reason::kProxy);
  const AddressChoice choice = ChooseAddress(Chromium("10.1.2.3", "system"), [] {
    return SystemProxy{true, ""};
  });
  EXPECT_EQ(choice.reason, Reason::kProxy);
  EXPECT_NE(choice.why.find("could not be read"), std::string::npos) << choice.why;
}

TEST(PageAddressTest, TheChooserAsksTheSystemOncePerConnection) {
  int asked = 0;
  AddressChooser chooser([&] {
    ++asked;
    return SystemProxy{false, "none"};
  });
  BrowserConnection first = Chromium("10.1.2.3", "system");
  BrowserConnection second = first;
  second.id = "8";
  BrowserConnection unnamed = first;
  unnamed.id = "";
  for (const BrowserConnection& connection : {first, first, second, second, unnamed, unnamed})
    EXPECT_EQ(chooser.Choose(connection).source, Source::kBrowser);
  // Once each for the two named connections, and every time for one
  // without an id.
  EXPECT_EQ(asked, 4);
}

TEST(PageAddressTest, WritesTheChoiceForKorvalinCheck) {
  AddressChoice choice = ChooseAddress(Firefox("2001:db8::1", "direct"), {});
  EXPECT_EQ(PageAddressText(choice, "h.test", "\"http://h.test/\",\"T\""),
            "source=lookup\nreason=ipv6\nhost=h.test\nbrowser-address=2001:db8::1\naddress=\n"
            "why=the browser reached the server over IPv6 (2001:db8::1); the region holds IPv4 "
            "blocks only, so the name's IPv4 address is judged\nreply=\"http://h.test/\",\"T\"");
}

}  // namespace
