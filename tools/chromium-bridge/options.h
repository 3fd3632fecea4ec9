// The bridge's command line and the environment variables that stand in
// for it when Korvalin starts the bridge with nothing but the topic.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "flag_reader.h"

namespace bridge {

constexpr const char* kServiceName = "korvalin-chromium";
constexpr const char* kTopic = "WWW_GetWindowInfo";
constexpr const char* kProfileVariable = "KORVALIN_CHROMIUM_PROFILE";
constexpr const char* kIdleExitVariable = "KORVALIN_CHROMIUM_IDLE_EXIT";
constexpr unsigned kDefaultIdleExitSeconds = 60;

extern const char* const kUsage;

struct Options {
  // The DevTools port itself; when set, no profile is read.
  std::optional<unsigned> port;
  // The profile directories whose DevToolsActivePort is read on every
  // request, the most recently written winning.
  std::vector<std::string> profile_dirs;
  // The bridge ends after this long without a request.
  unsigned idle_exit_seconds = kDefaultIdleExitSeconds;
  // The process that started the bridge through the page query's start
  // attempt, its parent then: the bridge ends once that process has ended,
  // since the next Korvalin may run with other settings. Unset for a
  // bridge started by hand.
  std::optional<pid_t> starter;
};

// What the command line asks the bridge to run with.
struct Run {
  Options options;
  // The topic was given, as the page query's start attempt gives it.
  bool started_by_page_query = false;
};

// `args` without the program's name; the environment fills in what the
// command line leaves out.
flags::CommandLine<Run> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace bridge
