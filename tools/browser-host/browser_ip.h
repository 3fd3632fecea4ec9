// The address a browser gives for the response that brought a page (the
// field `ip` of its request events), read: an IPv4 server, an IPv6 one, or
// no server's address at all.
//
// Browsers write IPv4 as a dotted quad and IPv6 without brackets, in any of
// its shortened forms. A server reached over IPv6 at an address that only
// carries an IPv4 one (IPv4-mapped ::ffff:a.b.c.d, or the NAT64 prefix
// 64:ff9b::/96 of RFC 6052) is that IPv4 server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct BrowserIp {
  enum class Kind {
    kIpv4,         // `ipv4` holds the server's address
    kIpv6,         // an IPv6 server, which no IPv4 block can hold
    kUnspecified,  // 0.0.0.0 or ::, which no server has (a SOCKS proxy's stand-in)
    kUnreadable,   // empty, or not an address
  };
  Kind kind = Kind::kUnreadable;
  std::uint32_t ipv4 = 0;
  // How the IPv4 address came: "" as a dotted quad, else "IPv4-mapped" or
  // "NAT64".
  const char* carried_in = "";
};

BrowserIp ReadBrowserIp(std::string_view text);
