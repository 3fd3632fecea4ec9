// korvalin-browser-policy: puts the policy that installs Korvalin's
// browser extension for every user of the machine in force, browser by
// browser, or takes it away again.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "browser_policy.h"
#include "flag_answer.h"
#include "policy_options.h"

namespace {

enum ExitCode { kDone = 0, kRefused = 1, kBadCommandLine = 2 };

// The installed policy files, found from the program's own place, as an
// install into any prefix puts them.
std::string TemplatesFolder() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return KORVALIN_POLICIES_FROM_BIN;
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + KORVALIN_POLICIES_FROM_BIN;
}

}  // namespace

int main(int argc, char** argv) {
  const flags::CommandLine<PolicyOptions> line = ParsePolicyOptions(flags::Arguments(argc, argv));
  if (const std::optional<int> answered =
          flags::Respond("korvalin-browser-policy", line, PolicyUsage()))
    return *answered;
  const PolicyOptions& options = line.options;
  const std::string templates = TemplatesFolder();
  int code = kDone;
  for (const PolicyPlace* place : options.places) {
    const PolicyStep step = options.action == PolicyOptions::Action::kOn
                                ? PutInForce(*place, options.root, templates)
                                : TakeAway(*place, options.root, templates);
    std::fprintf(step.done ? stdout : stderr, "%s: %s\n", place->browser, step.message.c_str());
    if (!step.done) code = kRefused;
  }
  return code;
}
