// The address a browser gives for a response, read: IPv4 servers, IPv4
// carried in IPv6, IPv6 servers in every shortened form, and what is no
// server's address.
#include "browser_ip.h"

#include <gtest/gtest.h>

#include <string>

#include "ipv4_text.h"

namespace {

using Kind = BrowserIp::Kind;

struct Case {
  const char* text;
  Kind kind;
  const char* ipv4;  // with kIpv4
  const char* carried_in;
};

const Case kCases[] = {
    {"127.0.0.11", Kind::kIpv4, "127.0.0.11", ""},
    {"203.0.113.7", Kind::kIpv4, "203.0.113.7", ""},
    {"255.255.255.255", Kind::kIpv4, "255.255.255.255", ""},
    // IPv4 inside IPv6: the forms the browsers give and the others.
    {"::ffff:10.1.2.3", Kind::kIpv4, "10.1.2.3", "IPv4-mapped"},
    {"::FFFF:a01:203", Kind::kIpv4, "10.1.2.3", "IPv4-mapped"},
    {"0:0:0:0:0:ffff:10.1.2.3", Kind::kIpv4, "10.1.2.3", "IPv4-mapped"},
    {"64:ff9b::10.1.2.3", Kind::kIpv4, "10.1.2.3", "NAT64"},
    {"64:ff9b::a01:203", Kind::kIpv4, "10.1.2.3", "NAT64"},
    {"0064:FF9B:0000:0000:0000:0000:0a01:0203", Kind::kIpv4, "10.1.2.3", "NAT64"},
    // IPv6 servers.
    {"2001:db8::1", Kind::kIpv6, nullptr, ""},
    {"::1", Kind::kIpv6, nullptr, ""},
    {"fe80::1", Kind::kIpv6, nullptr, ""},
    {"2001:db8:0:0:0:0:0:1", Kind::kIpv6, nullptr, ""},
    {"2001:db8::", Kind::kIpv6, nullptr, ""},
    {"::10.1.2.3", Kind::kIpv6, nullptr, ""},  // the old IPv4-compatible form: no carrier
    {"::fffe:10.1.2.3", Kind::kIpv6, nullptr, ""},
    {"64:ff9b:1::10.1.2.3", Kind::kIpv6, nullptr,
     ""},  // the local NAT64 prefix is not the well-known one
    {"2001:db8::ffff:10.1.2.3", Kind::kIpv6, nullptr, ""},
    // No server has these: Firefox through a SOCKS proxy gives 0.0.0.0.
    {"0.0.0.0", Kind::kUnspecified, nullptr, ""},
    {"::", Kind::kUnspecified, nullptr, ""},
    {"::ffff:0.0.0.0", Kind::kUnspecified, nullptr, ""},
    // Not addresses.
    {"", Kind::kUnreadable, nullptr, ""},
    {"example.org", Kind::kUnreadable, nullptr, ""},
    {"10.1.2", Kind::kUnreadable, nullptr, ""},
    {"010.1.2.3", Kind::kUnreadable, nullptr, ""},
    {" 10.1.2.3", Kind::kUnreadable, nullptr, ""},
    {"[2001:db8::1]", Kind::kUnreadable, nullptr, ""},
    {"2001:db8::1::2", Kind::kUnreadable, nullptr, ""},
    {":::", Kind::kUnreadable, nullptr, ""},
    {"2001:db8:1", Kind::kUnreadable, nullptr, ""},
    {"1:2:3:4:5:6:7:8:9", Kind::kUnreadable, nullptr, ""},
    {"1:2:3:4:5:6:7::8", Kind::kUnreadable, nullptr, ""},
    {"12345::1", Kind::kUnreadable, nullptr, ""},
    {"2001:db8::g", Kind::kUnreadable, nullptr, ""},
    {"2001:db8:::1", Kind::kUnreadable, nullptr, ""},
    {"::ffff:10.1.2.3:4", Kind::kUnreadable, nullptr, ""},
    {"::ffff:10.1.2.256", Kind::kUnreadable, nullptr, ""},
    {"1:2:3:4:5:6:7:10.1.2.3", Kind::kUnreadable, nullptr, ""},
    {"2001:db8::1%eth0", Kind::kUnreadable, nullptr, ""},
};

TEST(BrowserIpTest, ReadsWhatTheBrowsersGive) {
  for (const Case& c : kCases) {
    const BrowserIp ip = ReadBrowserIp(c.text);
    EXPECT_EQ(ip.kind, c.kind) << c.text;
    if (c.ipv4) {
      EXPECT_EQ(DottedQuad(ip.ipv4), c.ipv4) << c.text;
      EXPECT_STREQ(ip.carried_in, c.carried_in) << c.text;
    }
  }
}

}  // namespace
