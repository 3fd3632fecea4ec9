// A page's address taken apart where the host's reply rewrites it: the
// scheme, the user part, the host, the port and the rest (path, query,
// fragment), for addresses of the form scheme://authority/rest.
#pragma once

#include <optional>
#include <string>

struct PageUrl {
  std::string scheme;    // as written, without "://"
  std::string userinfo;  // without its "@"; empty when there is none
  std::string host;      // an IPv6 literal keeps its brackets
  std::string port;      // without its ":"; empty when there is none
  std::string rest;      // from the first "/", "?" or "#" after the authority on
};

// The parts of `url`, or nothing when it does not begin with a scheme (a
// letter, then letters, digits, "+", "-" or ".") and "://".
std::optional<PageUrl> SplitPageUrl(const std::string& url);

// "scheme://host" and the rest: the address without its user part and port.
std::string WithoutUserAndPort(const PageUrl& url);
