#include "page_url.h"

#include <algorithm>

#include "platform/ascii.h"

namespace {

bool IsSchemeCharacter(char c) {
  return ascii::IsLetter(c) || ascii::IsDigit(c) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<PageUrl> SplitPageUrl(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0 || !ascii::IsLetter(url[0]) ||
      !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(scheme_end),
                   IsSchemeCharacter))
    return std::nullopt;
  PageUrl parts;
  parts.scheme = url.substr(0, scheme_end);
  const std::size_t authority = scheme_end + 3;
  const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
  parts.rest = url.substr(authority_end);
  // The server is the host after the last "@": a user part may hold "@"s
  // of its own (a password), a host never does.
  const std::size_t at_sign = url.rfind('@', authority_end - 1);
  std::size_t host = authority;
  if (at_sign != std::string::npos && at_sign >= authority) {
    parts.userinfo = url.substr(authority, at_sign - authority);
    host = at_sign + 1;
  }
  // An IPv6 literal's colons are its own; a port follows its "]".
  std::size_t port_search = host;
  if (host < authority_end && url[host] == '[') {
    const std::size_t closing = url.find(']', host);
    port_search = closing < authority_end ? closing + 1 : authority_end;
  }
  std::size_t host_end = authority_end;
  const std::size_t colon = url.find(':', port_search);
  if (colon < authority_end) {
    host_end = colon;
    parts.port = url.substr(colon + 1, authority_end - colon - 1);
  }
  parts.host = url.substr(host, host_end - host);
  return parts;
}

std::string WithoutUserAndPort(const PageUrl& url) {
  return url.scheme + "://" + url.host + url.rest;
}
