// The reply text of the page query, as every browser stand-in writes it.
#include "window_info_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  BrowserPage page;
  std::string reply;
};

// "Привет" in code page 1251.
const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2";

const Case kCases[] = {
    {"address and title in quotes, a comma between",
     {"http://10.1.2.3/index.html", "Start"},
     "\"http://10.1.2.3/index.html\",\"Start\""},
    {"both empty", {"", ""}, "\"\",\"\""},
    {"a quote in the title is escaped",
     {"http://a/", "say \"hi\""},
     "\"http://a/\",\"say \\\"hi\\\"\""},
    {"a quote in the address is escaped", {"http://a/\"b", "t"}, "\"http://a/\\\"b\",\"t\""},
    {"Cyrillic becomes code page 1251",
     {"http://a/", "Привет"},
     "\"http://a/\",\"" + kPrivet + "\""},
    {"CJK becomes one ? per character", {"http://a/", "漢字 ok"}, "\"http://a/\",\"?? ok\""},
    {"a character beyond the first plane is one ?", {"http://a/", "x😀y"}, "\"http://a/\",\"x?y\""},
    {"malformed UTF-8 becomes ?",
     {"http://a/",
      "a\xFF"
      "b"},
     "\"http://a/\",\"a?b\""},
    {"a NUL becomes ?",
     {std::string("http://a/\0b", 11), std::string("t\0", 2)},
     "\"http://a/?b\",\"t?\""},
};

TEST(WindowInfoTextTest, WritesTheShapeBrowsersGave) {
  for (const Case& c : kCases) EXPECT_EQ(WindowInfoText(c.page), c.reply) << c.what;
}

}  // namespace
