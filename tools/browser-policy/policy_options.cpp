/*
 * Reads the tool's command line into PolicyOptions. flags::Read handles the one option, --root,
 * and passes every other word to TakeWord. ParsePolicyOptions then requires an action and at least
 * one browser, but only when the request is to run and nothing was refused earlier. PolicyUsage
 * gives the --help text.
 */
#include "policy_options.h"

#include <algorithm>

namespace {

// Names in table order, comma-separated: "chromium, chrome, edge, firefox".
std::string BrowserNames() {
  std::string names;
  for (const PolicyPlace& place : kPolicyPlaces)
    names += std::string(names.empty() ? "" : ", ") + place.browser;
  return names;
}

using flags::Refusal;

Refusal TakeRoot(PolicyOptions& options, const std::string& value) {
  options.root = value;
  // "/" and "" are the machine itself; a relative root would depend on
  // where the tool happens to be started.
  while (options.root.size() > 1 && options.root.back() == '/') options.root.pop_back();
  if (options.root == "/") options.root.clear();
  // "img" or "./img" is refused; "" is allowed.
  if (!options.root.empty() && options.root.front() != '/')
    return "--root takes an absolute folder, not \"" + options.root + "\"";
  return std::nullopt;
}

// The first word is on or off, each after it a browser (each once).
Refusal TakeWord(PolicyOptions& options, const std::string& word) {
  // kNone means no word has been seen yet, so this word must be the action.
  if (options.action == PolicyOptions::Action::kNone) {
    if (word != "on" && word != "off") return "the first word is on or off, not \"" + word + "\"";
    options.action = word == "on" ? PolicyOptions::Action::kOn : PolicyOptions::Action::kOff;
    return std::nullopt;
  }
  const PolicyPlace* place = FindPolicyPlace(word);
  if (!place) return "no browser \"" + word + "\": one of " + BrowserNames();
  // A repeated name is dropped without complaint, keeping the order of first mention: "on chrome
  // edge chrome" gives chrome, edge.
  if (std::find(options.places.begin(), options.places.end(), place) == options.places.end())
    options.places.push_back(place);
  return std::nullopt;
}

// One line an option; a new option is a new line.
const flags::Option<PolicyOptions> kOptions[] = {
    {"--root", nullptr, flags::Takes::kValue, TakeRoot},
};

}  // namespace

flags::CommandLine<PolicyOptions> ParsePolicyOptions(const std::vector<std::string>& args) {
  flags::CommandLine<PolicyOptions> line = flags::Read(args, kOptions, PolicyOptions(), TakeWord);
  // --help, --version or an earlier refusal goes back unchanged, without the checks below.
  if (line.request != flags::Request::kRun || line.Refused()) return line;
  // No words at all leaves the action unset; "on" alone leaves no browsers.
  if (line.options.action == PolicyOptions::Action::kNone)
    line.refusal = "on or off, and the browsers, are needed";
  else if (line.options.places.empty())
    line.refusal = "name the browsers (" + BrowserNames() + ")";
  return line;
}

std::string PolicyUsage() {
  // The paths listed here are the kPolicyPlaces paths without a root.
  return "usage: korvalin-browser-policy [--root DIR] on|off BROWSER...\n"
         "Puts the policy that installs Korvalin's browser extension for every user in\n"
         "force for each BROWSER named, or takes it away again. BROWSER is one of\n"
         "  chromium  /etc/chromium/policies/managed/korvalin.json\n"
         "  chrome    /etc/opt/chrome/policies/managed/korvalin.json\n"
         "  edge      /etc/opt/edge/policies/managed/korvalin.json\n"
         "  firefox   Korvalin's entries merged into /etc/firefox/policies/policies.json;\n"
         "            they turn off Firefox ESR's signature check for every add-on\n"
         "A browser reads its policies when it starts.\n"
         "  --root DIR  work below DIR instead of / (an image being prepared)\n"
         "  --help      this text\n"
         "  --version   the version\n"
         "Exit status: 0 done, 1 a browser's step refused or failed (nothing changed for it),\n"
         "2 a wrong command line.\n";
}
