#include "options.h"

#include <cstdlib>

#include "decimal_text.h"
#include "devtools_port.h"

namespace bridge {

const char* const kUsage =
    "usage: korvalin-chromium [--profile DIR | --port N] [--idle-exit SECONDS]\n"
    "                         [WWW_GetWindowInfo]\n"
    "\n"
    "Answers Korvalin's page query for a running Chromium-based browser: offers\n"
    "the DDE service \"korvalin-chromium\" with the topic \"WWW_GetWindowInfo\"\n"
    "and, for each request, asks the browser's DevTools endpoint on 127.0.0.1\n"
    "for its most recently active page. The browser must run with\n"
    "--remote-debugging-port (0 picks a free port). An endpoint whose socket\n"
    "belongs to another user is never asked.\n"
    "\n"
    "  --profile DIR        the browser's profile directory, where it writes\n"
    "                       DevToolsActivePort (default: $KORVALIN_CHROMIUM_PROFILE,\n"
    "                       else the usual ones of Chromium, Chrome, Chrome Beta,\n"
    "                       Edge and Brave under $XDG_CONFIG_HOME or ~/.config,\n"
    "                       the most recently started browser winning)\n"
    "  --port N             the DevTools port itself; no profile is read\n"
    "  --idle-exit SECONDS  end after this long without a request (default 60,\n"
    "                       or $KORVALIN_CHROMIUM_IDLE_EXIT)\n"
    "  --help, -h           show this text\n"
    "  --version            show the version\n"
    "\n"
    "Only one bridge runs per user: one started while another runs exits at\n"
    "once. Korvalin starts it by itself when \"browsers.txt\" names\n"
    "korvalin-chromium and the bridge is on PATH, with the topic\n"
    "WWW_GetWindowInfo as its argument; a bridge started so also ends as soon\n"
    "as the program that started it has ended, so that the next Korvalin\n"
    "starts one with its own settings.\n";

namespace {

// A whole number from `low` to `high` (decimal_text.h), or nothing.
std::optional<unsigned> ParseNumber(const std::string& text, unsigned low, unsigned high) {
  const std::optional<std::uint64_t> value = ParseDecimal(text, low, high);
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

constexpr unsigned kMaxIdleExitSeconds = 86400;

// A variable of the environment; unset and empty are alike.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

namespace {

using flags::Refusal;

// What the command line gives, before the environment fills in the rest.
struct Given {
  std::optional<std::string> profile;
  std::optional<unsigned> port;
  std::optional<std::string> idle_exit;
  bool topic = false;
};

// One line an option; a new option is a new line.
const flags::Option<Given> kOptions[] = {
    {"--profile", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& dir) -> Refusal {
       if (dir.empty()) return "--profile needs a directory";
       given.profile = dir;
       return std::nullopt;
     }},
    {"--port", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& text) -> Refusal {
       given.port = ParseNumber(text, 1, 65535);
       if (!given.port) return "--port needs a port number from 1 to 65535";
       return std::nullopt;
     }},
    {"--idle-exit", nullptr, flags::Takes::kValue,
     [](Given& given, const std::string& text) -> Refusal {
       given.idle_exit = text;
       return std::nullopt;
     }},
};

// The start attempt of the page query passes its topic; it is the only
// operand.
Refusal TakeTopic(Given& given, const std::string& arg) {
  if (arg != kTopic) return "unknown argument " + arg;
  given.topic = true;
  return std::nullopt;
}

}  // namespace

flags::CommandLine<Run> ParseCommandLine(const std::vector<std::string>& args) {
  const flags::CommandLine<Given> read = flags::Read(args, kOptions, Given(), TakeTopic);
  flags::CommandLine<Run> line{read.request, Run(), read.refusal};
  if (line.request != flags::Request::kRun || line.Refused()) return line;
  const Given& given = read.options;
  if (given.profile && given.port) {
    line.refusal = "give one of --profile and --port";
    return line;
  }
  Options& options = line.options.options;
  options.port = given.port;
  line.options.started_by_page_query = given.topic;

  const std::optional<std::string> idle_exit =
      given.idle_exit ? given.idle_exit : Variable(kIdleExitVariable);
  if (idle_exit) {
    std::optional<unsigned> seconds = ParseNumber(*idle_exit, 1, kMaxIdleExitSeconds);
    if (!seconds) {
      line.refusal = std::string(given.idle_exit ? "--idle-exit" : kIdleExitVariable) +
                     " needs a number of seconds from 1 to 86400";
      return line;
    }
    options.idle_exit_seconds = *seconds;
  }
  if (!options.port) {
    const std::optional<std::string> profile =
        given.profile ? given.profile : Variable(kProfileVariable);
    options.profile_dirs =
        profile ? std::vector<std::string>{*profile} : UsualProfileDirs(ConfigHome());
  }
  return line;
}

}  // namespace bridge
