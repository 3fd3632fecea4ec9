// korvalin-check's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

using Mode = CheckOptions::Mode;

// What a command line asks for, in one line: "help", "version", "refused:
// WHY", or the mode with its argument, "quiet" and "start".
std::string Summary(const std::vector<std::string>& args) {
  const flags::CommandLine<CheckOptions> line = ParseCheckOptions(args);
  if (line.Refused()) return "refused: " + line.refusal;
  if (line.request == flags::Request::kHelp) return "help";
  if (line.request == flags::Request::kVersion) return "version";
  const CheckOptions& options = line.options;
  const char* const modes[] = {"report", "address", "host", "watch"};
  std::string summary = modes[static_cast<int>(options.mode)];
  if (!options.argument.empty()) summary += " " + options.argument;
  if (options.quiet) summary += " quiet";
  if (options.start) summary += " start";
  return summary;
}

struct OptionsCase {
  std::vector<std::string> args;
  std::string summary;
};

const OptionsCase kCases[] = {
    {{}, "report"},
    {{"--quiet"}, "report quiet"},
    {{"-q"}, "report quiet"},
    {{"--start"}, "report start"},
    {{"--address", "10.0.0.1"}, "address 10.0.0.1"},
    {{"--address=10.0.0.1"}, "address 10.0.0.1"},
    {{"-q", "--host", "a.test"}, "host a.test quiet"},
    {{"--host=a.test", "--start"}, "host a.test start"},
    {{"--watch"}, "watch"},
    {{"--watch", "--start"}, "watch start"},
    {{"--help"}, "help"},
    {{"-h"}, "help"},
    {{"--version"}, "version"},
    // --help wins over what follows, as it does elsewhere.
    {{"--help", "--bogus"}, "help"},
    {{"--bogus"}, "refused: unknown option --bogus"},
    {{"--addres=10.0.0.1"}, "refused: unknown option --addres"},
    {{"10.0.0.1"}, "refused: unknown argument 10.0.0.1"},
    {{"--address"}, "refused: --address needs a value"},
    {{"--host"}, "refused: --host needs a value"},
    {{"--watch=1"}, "refused: --watch takes no value"},
    {{"--address", "1.2.3.4", "--watch"},
     "refused: --watch does not go with --address, --host or --watch"},
    {{"--address", "1.2.3.4", "--host", "a"},
     "refused: --host does not go with --address, --host or --watch"},
    {{"--watch", "--quiet"}, "refused: --quiet does not go with --watch, which only prints"},
    {{"--address", "a.test"},
     "refused: --address needs a dotted quad such as 10.0.0.1, not \"a.test\""},
};

TEST(CheckOptions, ReadsAsPeopleExpect) {
  for (const OptionsCase& c : kCases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Summary(c.args), c.summary);
  }
}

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
