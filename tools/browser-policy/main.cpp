// korvalin-browser-policy: puts the policy that installs Korvalin's
// browser extension for every user of the machine in force, browser by
// browser, or takes it away again.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "browser_policy.h"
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
  const auto parsed = ParsePolicyOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const flags::FlagError* error = std::get_if<flags::FlagError>(&parsed))
    return flags::ShowCommandLineError("korvalin-browser-policy", error->message, PolicyUsage());
  const PolicyOptions& options = std::get<PolicyOptions>(parsed);
  if (options.action == PolicyOptions::Action::kHelp) {
    std::fputs(PolicyUsage().c_str(), stdout);
    return kDone;
  }
  if (options.action == PolicyOptions::Action::kVersion) {
    std::fputs("korvalin-browser-policy " KORVALIN_VERSION "\n", stdout);
    return kDone;
  }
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
