// A page's address taken apart: user parts, ports, IPv6 literals, and what
// has no scheme://authority form.
#include "page_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* url;
  bool split;
  const char* userinfo;
  const char* host;
  const char* port;
  const char* rest;
  const char* without;  // WithoutUserAndPort
};

const Case kCases[] = {
    {"http://h/p", true, "", "h", "", "/p", "http://h/p"},
    {"http://h", true, "", "h", "", "", "http://h"},
    {"http://h:8080/p?q=1#f", true, "", "h", "8080", "/p?q=1#f", "http://h/p?q=1#f"},
    {"http://h:8080", true, "", "h", "8080", "", "http://h"},
    {"http://h:/p", true, "", "h", "", "/p", "http://h/p"},
    {"https://h.test?q", true, "", "h.test", "", "?q", "https://h.test?q"},
    {"http://h#f:1", true, "", "h", "", "#f:1", "http://h#f:1"},
    {"HTTP://H/", true, "", "H", "", "/", "HTTP://H/"},
    {"http://u@h/p", true, "u", "h", "", "/p", "http://h/p"},
    {"http://a@b:pw@h:81/p?q@r#s@t", true, "a@b:pw", "h", "81", "/p?q@r#s@t", "http://h/p?q@r#s@t"},
    {"http://h/a@b", true, "", "h", "", "/a@b", "http://h/a@b"},
    {"http://[::1]/p", true, "", "[::1]", "", "/p", "http://[::1]/p"},
    {"http://[2001:db8::1]:8080/", true, "", "[2001:db8::1]", "8080", "/", "http://[2001:db8::1]/"},
    {"http://u:p@[::1]:1", true, "u:p", "[::1]", "1", "", "http://[::1]"},
    {"http://[::1/p", true, "", "[::1", "", "/p", "http://[::1/p"},
    {"http:///p", true, "", "", "", "/p", "http:///p"},
    {"svn+ssh://h:22/r", true, "", "h", "22", "/r", "svn+ssh://h/r"},
    // No scheme://authority: left alone.
    {"about:blank", false, "", "", "", "", ""},
    {"view-source:https://h/", false, "", "", "", "", ""},
    {"://h/", false, "", "", "", "", ""},
    {"1http://h/", false, "", "", "", "", ""},
    {"", false, "", "", "", "", ""},
};

TEST(PageUrlTest, TakesTheAddressApart) {
  for (const Case& c : kCases) {
    const std::optional<PageUrl> url = SplitPageUrl(c.url);
    ASSERT_EQ(url.has_value(), c.split) << c.url;
    if (!url) continue;
    EXPECT_EQ(url->userinfo, c.userinfo) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->rest, c.rest) << c.url;
    EXPECT_EQ(WithoutUserAndPort(*url), c.without) << c.url;
  }
}

}  // namespace
