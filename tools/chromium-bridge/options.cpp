#include "options.h"

#include <cstdlib>

#include "decimal_text.h"
#include "devtools_port.h"
#include "flag_reader.h"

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
    "  --help               show this text\n"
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

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  auto fail = [&](const std::string& error) {
    parsed.error = error;
    return parsed;
  };
  std::optional<std::string> profile = Variable(kProfileVariable);
  std::optional<std::string> idle_exit = Variable(kIdleExitVariable);
  std::string idle_exit_source = kIdleExitVariable;
  bool have_profile_option = false;

  flags::FlagReader reader(args);
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    flags::FlagValue value;
    bool takes_value = arg == "--profile" || arg == "--port" || arg == "--idle-exit";
    if (takes_value) {
      value = reader.ValueOf(arg);
      if (const flags::FlagError* error = std::get_if<flags::FlagError>(&value))
        return fail(error->message);
    }
    if (arg == "--help") {
      parsed.help = true;
    } else if (arg == "--profile") {
      profile = std::get<std::string>(value);
      have_profile_option = true;
      if (profile->empty()) return fail("--profile needs a directory");
    } else if (arg == "--port") {
      parsed.options.port = ParseNumber(std::get<std::string>(value), 1, 65535);
      if (!parsed.options.port) return fail("--port needs a port number from 1 to 65535");
    } else if (arg == "--idle-exit") {
      idle_exit = std::get<std::string>(value);
      idle_exit_source = arg;
    } else if (arg == kTopic) {
      // The start attempt of the page query passes its topic; it is the only one.
      parsed.started_by_page_query = true;
    } else {
      return fail("unknown argument " + arg);
    }
  }
  if (have_profile_option && parsed.options.port) return fail("give one of --profile and --port");

  if (idle_exit) {
    std::optional<unsigned> seconds = ParseNumber(*idle_exit, 1, kMaxIdleExitSeconds);
    if (!seconds) return fail(idle_exit_source + " needs a number of seconds from 1 to 86400");
    parsed.options.idle_exit_seconds = *seconds;
  }
  if (!parsed.options.port)
    parsed.options.profile_dirs =
        profile ? std::vector<std::string>{*profile} : UsualProfileDirs(ConfigHome());
  return parsed;
}

}  // namespace bridge
