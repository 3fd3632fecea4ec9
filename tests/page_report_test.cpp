// The extension's reports and the replies they give: every field missing,
// of the wrong type or unknown; texts as browsers have them; the https
// option.
#include "page_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  const char* what;
  std::string json;
  bool read;                         // a report at all
  std::optional<std::string> reply;  // nothing: refused
};

// "Привет" in code page 1251.
const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2";

const Case kCases[] = {
    {"a whole report", R"({"url":"http://10.0.0.1/a","title":"Start","httpsAsHttp":false})", true,
     "\"http://10.0.0.1/a\",\"Start\""},
    {"no title: an empty one", R"({"url":"http://a/"})", true, "\"http://a/\",\"\""},
    {"no url: no page", R"({"title":"t"})", true, std::nullopt},
    {"an empty url: no page", R"({"url":"","title":"t"})", true, std::nullopt},
    {"an empty object: no page", "{}", true, std::nullopt},
    {"unknown fields are ignored", R"({"url":"http://a/","tabId":7,"extra":{"x":[1]}})", true,
     "\"http://a/\",\"\""},
    {"a quote in the title", R"({"url":"http://a/","title":"say \"hi\""})", true,
     "\"http://a/\",\"say \\\"hi\\\"\""},
    {"Cyrillic", R"({"url":"http://a/","title":"Привет"})", true,
     "\"http://a/\",\"" + kPrivet + "\""},
    {"Cyrillic as JSON escapes",
     R"({"url":"http://a/","title":"\u041f\u0440\u0438\u0432\u0435\u0442"})", true,
     "\"http://a/\",\"" + kPrivet + "\""},
    {"CJK", R"({"url":"http://a/","title":"中文 page"})", true, "\"http://a/\",\"?? page\""},
    {"a NUL escaped in JSON", R"({"url":"http://a/","title":"a\u0000b"})", true,
     "\"http://a/\",\"a?b\""},
    // The port goes: the page query looks the host up as it stands.
    {"an address with a port and a query", R"({"url":"http://h:8080/p?q=1#f"})", true,
     "\"http://h/p?q=1#f\",\"\""},
    {"a port and nothing after it", R"({"url":"http://h:8080"})", true, "\"http://h\",\"\""},
    {"an IPv6 literal with a port", R"({"url":"http://[::1]:8080/p"})", true,
     "\"http://[::1]/p\",\"\""},

    {"an https page, option off", R"({"url":"https://h/p"})", true, "\"https://h/p\",\"\""},
    {"an https page, option on", R"({"url":"https://h:8443/p?q","httpsAsHttp":true})", true,
     "\"http://h/p?q\",\"\""},
    {"an https page in capitals, option on", R"({"url":"HTTPS://h/","httpsAsHttp":true})", true,
     "\"http://h/\",\"\""},
    {"an http page, option on", R"({"url":"http://h/","httpsAsHttp":true})", true,
     "\"http://h/\",\"\""},
    {"another scheme, option on", R"({"url":"about:blank","httpsAsHttp":true})", true,
     "\"about:blank\",\"\""},
    {"https only further in, option on", R"({"url":"view-source:https://h/","httpsAsHttp":true})",
     true, "\"view-source:https://h/\",\"\""},
    {"no page, option on", R"({"url":"","httpsAsHttp":true})", true, std::nullopt},

    // What a title cannot decode is replaced, as what code page 1251 cannot
    // hold is, and the address stays.
    {"a lone high surrogate, as Firefox escapes it", R"({"url":"http://a/","title":"x\ud800y"})",
     true, "\"http://a/\",\"x?y\""},
    {"a lone low surrogate", R"({"url":"http://a/","title":"\uDC00"})", true,
     "\"http://a/\",\"?\""},
    {"a high surrogate at the end", R"({"url":"http://a/","title":"x\ud800"})", true,
     "\"http://a/\",\"x?\""},
    {"a surrogate pair", R"({"url":"http://a/","title":"\ud83d\ude00!"})", true,
     "\"http://a/\",\"?!\""},
    {"malformed UTF-8 inside a string",
     "{\"url\":\"http://a/\",\"title\":\"a\xFF\xC3"
     "b\"}",
     true, "\"http://a/\",\"a??b\""},

    // The page's server is the host after the user part.
    {"a user part", R"({"url":"http://inside.example@outside.example/p"})", true,
     "\"http://outside.example/p\",\"\""},
    {"a user part with a password and an @ in it",
     R"({"url":"http://a@b:pw@outside.example:8080/p?q@r#s@t"})", true,
     "\"http://outside.example/p?q@r#s@t\",\"\""},
    {"an @ only in the path, query or fragment", R"({"url":"http://h/a@b?c@d#e@f"})", true,
     "\"http://h/a@b?c@d#e@f\",\"\""},
    {"a user part, https option on", R"({"url":"HTTPS://u@h/","httpsAsHttp":true})", true,
     "\"http://h/\",\"\""},

    {"not JSON", "hello", false, std::nullopt},
    {"empty", "", false, std::nullopt},
    {"cut short", R"({"url":"http://a/")", false, std::nullopt},
    {"an array", R"([{"url":"http://a/"}])", false, std::nullopt},
    {"a string", R"("http://a/")", false, std::nullopt},
    {"null", "null", false, std::nullopt},
    {"a number", "42", false, std::nullopt},
    {"a url of another type", R"({"url":42})", false, std::nullopt},
    {"a url of null", R"({"url":null})", false, std::nullopt},
    {"a title of another type", R"({"url":"http://a/","title":["t"]})", false, std::nullopt},
    {"an option of another type", R"({"url":"https://a/","httpsAsHttp":"yes"})", false,
     std::nullopt},
    {"two objects", R"({"url":"http://a/"}{"url":"http://b/"})", false, std::nullopt},

    // The browser's own connection: its IPv4 address becomes the host where
    // it reached the server itself, else the name stays.
    {"Firefox, straight to the server",
     R"({"url":"http://u@h.test:8080/p","connection":{"id":"6","ip":"10.1.2.3","fromCache":false,"proxy":"direct"}})",
     true, "\"http://10.1.2.3/p\",\"\""},
    {"Firefox, through a proxy",
     R"({"url":"http://h.test/p","connection":{"id":"6","ip":"10.9.9.9","proxy":"http"}})", true,
     "\"http://h.test/p\",\"\""},
    {"Firefox, from its cache (no address: null)",
     R"({"url":"http://h.test/","connection":{"id":"6","ip":null,"fromCache":true,"proxy":"direct"}})",
     true, "\"http://h.test/\",\"\""},
    {"Chromium, proxy setting direct, https option on",
     R"({"url":"https://h.test/","httpsAsHttp":true,"connection":{"ip":"10.1.2.3","proxySetting":"direct"}})",
     true, "\"http://10.1.2.3/\",\"\""},
    {"Chromium, a fixed proxy",
     R"({"url":"http://h.test/","connection":{"ip":"10.9.9.9","proxySetting":"fixed_servers"}})",
     true, "\"http://h.test/\",\"\""},
    {"over IPv6", R"({"url":"http://h.test/","connection":{"ip":"2001:db8::1","proxy":"direct"}})",
     true, "\"http://h.test/\",\"\""},
    {"a connection of null: none told", R"({"url":"http://h.test/","connection":null})", true,
     "\"http://h.test/\",\"\""},
    {"a connection that is not an object", R"({"url":"http://h.test/","connection":"10.1.2.3"})",
     false, std::nullopt},
    {"a connection field of another type",
     R"({"url":"http://h.test/","connection":{"ip":"10.1.2.3","fromCache":"no"}})", false,
     std::nullopt},
};

// The system's settings name no proxy in these cases.
std::optional<std::string> Reply(const PageReport& report) {
  AddressChooser chooser([] { return SystemProxy{false, "they name no proxy"}; });
  std::optional<PageAnswers> answers = AnswersFor(report, chooser);
  return answers ? std::optional<std::string>(answers->reply) : std::nullopt;
}

TEST(PageReportTest, ReadsReportsAndGivesTheirReplies) {
  for (const Case& c : kCases) {
    std::optional<PageReport> report = ParsePageReport(c.json);
    ASSERT_EQ(report.has_value(), c.read) << c.what;
    if (report) {
      EXPECT_EQ(Reply(*report), c.reply) << c.what;
    }
  }
}

// The address item names the page's host as the address bar has it, the
// choice and the reply; a page with no server says so.
TEST(PageReportTest, TellsHowTheHostWasChosen) {
  AddressChooser chooser([] { return SystemProxy{false, "they name no proxy"}; });
  std::optional<PageReport> report = ParsePageReport(
      R"({"url":"http://user@H.test:8080/p","title":"T","connection":{"id":"7","ip":"::ffff:10.1.2.3","proxySetting":"system"}})");
  ASSERT_TRUE(report);
  std::optional<PageAnswers> answers = AnswersFor(*report, chooser);
  ASSERT_TRUE(answers);
  EXPECT_EQ(answers->reply, "\"http://10.1.2.3/p\",\"T\"");
  EXPECT_EQ(answers->address,
            "source=browser\nreason=none\nhost=H.test\nbrowser-address=::ffff:10.1.2.3\n"
            "address=10.1.2.3\nwhy=the browser reached the server at ::ffff:10.1.2.3 itself "
            "(IPv4-mapped, the IPv4 address 10.1.2.3)\nreply=\"http://10.1.2.3/p\",\"T\"");

  report = ParsePageReport(R"({"url":"about:blank"})");
  ASSERT_TRUE(report);
  answers = AnswersFor(*report, chooser);
  ASSERT_TRUE(answers);
  EXPECT_EQ(answers->address,
            "source=lookup\nreason=no-address\nhost=\nbrowser-address=\naddress=\n"
            "why=the page's address names no server\nreply=\"about:blank\",\"\"");
}

TEST(PageReportTest, KeepsTheFieldsAsTheyCame) {
  std::optional<PageReport> report =
      ParsePageReport(R"({"httpsAsHttp":true,"title":"T","url":"https://h/"})");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->url, "https://h/");
  EXPECT_EQ(report->title, "T");
  EXPECT_TRUE(report->https_as_http);
}

}  // namespace
