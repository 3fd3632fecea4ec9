// The tick's report as text: the lines korvalin-check adds under a name
// nobody offers.
#include "report_text.h"

#include <gtest/gtest.h>

namespace {

TickReport OneUnofferedName(std::optional<ChainFinding> chain,
                            std::optional<std::string> near_name) {
  TickReport report;
  AskedBrowser asked;
  asked.service = "Korvalin.Firefox";
  asked.outcome = BrowserOutcome::kNoServer;
  asked.chain = std::move(chain);
  asked.near_name = std::move(near_name);
  report.browsers.push_back(asked);
  report.shows_nothing = true;
  return report;
}

TEST(TickText, TheWhyLineShowsTheFilesTextsWithTheirControlsEscaped) {
  // A profile folder named with an escape sequence and a C1 control, and
  // a Cyrillic letter, which stays.
  const std::string text =
      "Firefox's running profile /home/\xD0\xB0\x1b]0;owned\x07/p\xC2\x9B"
      " has no extension";
  const std::string report =
      TickText(OneUnofferedName(ChainFinding{ChainLink::kExtensionMissing, text}, std::nullopt),
               ReportStyle{});
  EXPECT_NE(report.find("       why: Firefox's running profile /home/\xD0\xB0\\x1B]0;owned\\x07/"
                        "p\\xC2\\x9B has no extension\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
  EXPECT_EQ(report.find('\x07'), std::string::npos);
}

TEST(TickText, ANearNameIsOfferedUnderTheName) {
  const std::string report =
      TickText(OneUnofferedName(std::nullopt, "Korvalin.Firefox\x1b"), ReportStyle{});
  EXPECT_NE(report.find("  1. \"Korvalin.Firefox\": no server offers the name\n"
                        "       did you mean \"Korvalin.Firefox\\x1B\"? A server offers that name "
                        "now (case does not matter, a blank does).\n"),
            std::string::npos)
      << report;
}

}  // namespace
