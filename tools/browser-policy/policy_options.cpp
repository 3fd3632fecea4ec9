#include "policy_options.h"

#include <algorithm>

namespace {

std::string BrowserNames() {
  std::string names;
  for (const PolicyPlace& place : kPolicyPlaces)
    names += std::string(names.empty() ? "" : ", ") + place.browser;
  return names;
}

}  // namespace

std::variant<PolicyOptions, flags::FlagError> ParsePolicyOptions(
    const std::vector<std::string>& args) {
  PolicyOptions options;
  bool have_action = false;
  flags::FlagReader reader(args);
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    if (arg == "--help" || arg == "-h") {
      options.action = PolicyOptions::Action::kHelp;
      return options;
    }
    if (arg == "--version") {
      options.action = PolicyOptions::Action::kVersion;
      return options;
    }
    if (arg == "--root") {
      flags::FlagValue value = reader.ValueOf(arg);
      if (flags::FlagError* error = std::get_if<flags::FlagError>(&value)) return *error;
      options.root = std::get<std::string>(value);
      // "/" and "" are the machine itself; a relative root would depend on
      // where the tool happens to be started.
      while (options.root.size() > 1 && options.root.back() == '/') options.root.pop_back();
      if (options.root == "/") options.root.clear();
      if (!options.root.empty() && options.root.front() != '/')
        return flags::FlagError{"--root takes an absolute folder, not \"" + options.root + "\""};
      continue;
    }
    if (!arg.empty() && arg.front() == '-') return flags::FlagError{"unknown option " + arg};
    if (!have_action) {
      if (arg != "on" && arg != "off")
        return flags::FlagError{"the first word is on or off, not \"" + arg + "\""};
      options.action = arg == "on" ? PolicyOptions::Action::kOn : PolicyOptions::Action::kOff;
      have_action = true;
      continue;
    }
    const PolicyPlace* place = FindPolicyPlace(arg);
    if (!place) return flags::FlagError{"no browser \"" + arg + "\": one of " + BrowserNames()};
    if (std::find(options.places.begin(), options.places.end(), place) == options.places.end())
      options.places.push_back(place);
  }
  if (!have_action) return flags::FlagError{"on or off, and the browsers, are needed"};
  if (options.places.empty()) return flags::FlagError{"name the browsers (" + BrowserNames() + ")"};
  return options;
}

std::string PolicyUsage() {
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
