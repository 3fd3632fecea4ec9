/*
 * Classifies address text as unspecified, IPv4 or IPv6. ReadBrowserIp first tries a dotted quad;
 * otherwise ParseIpv6 splits the text at a single "::" and ReadGroups reads each side's hex
 * groups, a trailing dotted quad counting as two groups. Addresses under the IPv4-mapped or NAT64
 * prefix give their last 32 bits as ipv4 and name the carrier in carried_in. All-zero addresses in
 * any form are kUnspecified, and text that parses as neither comes back as a default BrowserIp.
 */
#include "browser_ip.h"

#include <algorithm>
#include <array>
#include <optional>

#include "ipv4_text.h"
#include "platform/ascii.h"

namespace {

using Ipv6 = std::array<std::uint16_t, 8>;

// Reads groups of 1 to 4 hex digits joined by ":", the last of which may
// be a dotted quad (two groups), into `groups`; gives how many it read.
std::optional<std::size_t> ReadGroups(std::string_view text, std::uint16_t* groups,
                                      std::size_t room) {
  std::size_t count = 0;
  // Empty text is zero groups, which lets either side of "::" be empty.
  if (text.empty()) return count;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(':', at), text.size());
    const std::string_view piece = text.substr(at, end - at);
    if (end == text.size() && piece.find('.') != std::string_view::npos) {
      const std::optional<std::uint32_t> quad = ParseDottedQuad(piece);
      if (!quad || count + 2 > room) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>(*quad >> 16);
      groups[count++] = static_cast<std::uint16_t>(*quad & 0xFFFF);
      return count;
    }
    // An empty piece rejects a leading, trailing or doubled ":" here; count == room rejects a
    // group beyond the room.
    if (piece.empty() || piece.size() > 4 || count == room) return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
      const int digit = ascii::HexValue(c);
      if (digit < 0) return std::nullopt;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    if (end == text.size()) return count;
    at = end + 1;
  }
}

// The eight groups of an IPv6 address in text form (RFC 4291 section 2.2:
// full, "::" shortened once, a dotted quad at the end).
std::optional<Ipv6> ParseIpv6(std::string_view text) {
  Ipv6 address{};
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    const std::optional<std::size_t> count = ReadGroups(text, address.data(), 8);
    if (!count || *count != 8) return std::nullopt;
    return address;
  }
  // Searching from gap + 1 also catches ":::", whose second "::" starts one past the first.
  if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
  std::uint16_t head[8], tail[8];
  // Room is 7 per side because "::" stands for at least one zero group; "1::2" gives before 1,
  // after 1, so address[0] = 1 and address[7] = 2.
  const std::optional<std::size_t> before = ReadGroups(text.substr(0, gap), head, 7);
  const std::optional<std::size_t> after = ReadGroups(text.substr(gap + 2), tail, 7);
  if (!before || !after || *before + *after > 7) return std::nullopt;
  for (std::size_t i = 0; i < *before; ++i) address[i] = head[i];
  for (std::size_t i = 0; i < *after; ++i) address[8 - *after + i] = tail[i];
  return address;
}

bool StartsWith(const Ipv6& address, const std::array<std::uint16_t, 6>& prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (address[i] != prefix[i]) return false;
  return true;
}

// The first 96 bits of the IPv6 forms that carry an IPv4 address in their
// last 32.
struct Carrier {
  std::array<std::uint16_t, 6> prefix;
  const char* name;
};
constexpr Carrier kCarriers[] = {
    {{0, 0, 0, 0, 0, 0xFFFF}, "IPv4-mapped"},
    {{0x64, 0xFF9B, 0, 0, 0, 0}, "NAT64"},
};

}  // namespace

BrowserIp ReadBrowserIp(std::string_view text) {
  BrowserIp ip;
  if (const std::optional<std::uint32_t> quad = ParseDottedQuad(text)) {
    ip.kind = *quad == 0 ? BrowserIp::Kind::kUnspecified : BrowserIp::Kind::kIpv4;
    ip.ipv4 = *quad;
    return ip;
  }
  const std::optional<Ipv6> address = ParseIpv6(text);
  if (!address) return ip;
  if (*address == Ipv6{}) {
    ip.kind = BrowserIp::Kind::kUnspecified;
    return ip;
  }
  for (const Carrier& carrier : kCarriers) {
    if (!StartsWith(*address, carrier.prefix)) continue;
    ip.ipv4 = static_cast<std::uint32_t>((*address)[6]) << 16 | (*address)[7];
    ip.kind = ip.ipv4 == 0 ? BrowserIp::Kind::kUnspecified : BrowserIp::Kind::kIpv4;
    ip.carried_in = carrier.name;
    return ip;
  }
  ip.kind = BrowserIp::Kind::kIpv6;
  return ip;
}
