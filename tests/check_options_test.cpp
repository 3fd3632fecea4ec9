// korvalin-check's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

using Mode = CheckOptions::Mode;

struct OptionsCase {
  std::vector<std::string> args;
  Mode mode;
  std::string argument;
  bool quiet;
  bool bad;
};

CheckOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "korvalin-check");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return ParseCheckOptions(static_cast<int>(args.size()), argv.data());
}

class CheckOptionsCase : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CheckOptionsCase, ParsesAsPeopleExpect) {
  const OptionsCase& c = GetParam();
  const CheckOptions options = Parse(c.args);
  EXPECT_EQ(!options.error.empty(), c.bad) << options.error;
  if (c.bad) return;
  EXPECT_EQ(options.mode, c.mode);
  EXPECT_EQ(options.argument, c.argument);
  EXPECT_EQ(options.quiet, c.quiet);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CheckOptionsCase,
    ::testing::Values(
        OptionsCase{{}, Mode::kReport, "", false, false},
        OptionsCase{{"--quiet"}, Mode::kReport, "", true, false},
        OptionsCase{{"-q"}, Mode::kReport, "", true, false},
        OptionsCase{{"--address", "10.0.0.1"}, Mode::kAddress, "10.0.0.1", false, false},
        OptionsCase{{"-q", "--host", "a.test"}, Mode::kHost, "a.test", true, false},
        OptionsCase{{"--watch"}, Mode::kWatch, "", false, false},
        OptionsCase{{"--help"}, Mode::kHelp, "", false, false},
        OptionsCase{{"-h"}, Mode::kHelp, "", false, false},
        OptionsCase{{"--version"}, Mode::kVersion, "", false, false},
        // --help wins over what follows, as it does elsewhere.
        OptionsCase{{"--help", "--bogus"}, Mode::kHelp, "", false, false},
        OptionsCase{{"--bogus"}, Mode::kReport, "", false, true},
        OptionsCase{{"--address"}, Mode::kReport, "", false, true},
        OptionsCase{{"--host"}, Mode::kReport, "", false, true},
        OptionsCase{{"--address", "1.2.3.4", "--watch"}, Mode::kReport, "", false, true},
        OptionsCase{{"--watch", "--quiet"}, Mode::kReport, "", false, true},
        OptionsCase{{"--address", "a.test"}, Mode::kReport, "", false, true}));

struct QuadCase {
  const char* text;
  bool dotted;
};

class DottedQuads : public ::testing::TestWithParam<QuadCase> {};

TEST_P(DottedQuads, AreWhatTheWindowShows) {
  EXPECT_EQ(IsDottedQuad(GetParam().text), GetParam().dotted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DottedQuads,
    ::testing::Values(QuadCase{"10.0.0.1", true}, QuadCase{"0.0.0.0", true},
                      QuadCase{"255.255.255.255", true}, QuadCase{"256.0.0.1", false},
                      QuadCase{"10.0.0", false}, QuadCase{"10.0.0.1.", false},
                      QuadCase{"10.0.0.1.2", false}, QuadCase{"010.0.0.1", false},
                      QuadCase{" 10.0.0.1", false}, QuadCase{"10.0.0.1 ", false},
                      QuadCase{"+1.0.0.1", false}, QuadCase{"1..0.1", false}, QuadCase{"", false},
                      QuadCase{"1000.0.0.1", false}));

}  // namespace
