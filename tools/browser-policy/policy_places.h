// Where each browser reads a machine's policies, and which of Korvalin's
// installed policy files serves it. The Chromium family reads every file
// of a folder, so Korvalin's is a file of its own there; Firefox reads one
// policies.json per machine, which Korvalin's entries are merged into.
#pragma once

#include <string_view>

enum class PolicyKind { kOwnFile, kMergedFile };

struct PolicyPlace {
  const char* browser;  // as the command line names it
  PolicyKind kind;
  const char* path;           // absolute, below the root the tool is given
  const char* template_name;  // below the installed policies folder
  // What else the policy does that the administrator must know, said each
  // time it is put in force; empty when nothing.
  const char* cost;
};

inline constexpr PolicyPlace kPolicyPlaces[] = {
    {"chromium", PolicyKind::kOwnFile, "/etc/chromium/policies/managed/korvalin.json",
     "chromium/korvalin.json", ""},
    {"chrome", PolicyKind::kOwnFile, "/etc/opt/chrome/policies/managed/korvalin.json",
     "chromium/korvalin.json", ""},
    {"edge", PolicyKind::kOwnFile, "/etc/opt/edge/policies/managed/korvalin.json",
     "chromium/korvalin.json", ""},
    {"firefox", PolicyKind::kMergedFile, "/etc/firefox/policies/policies.json",
     "firefox/policies.json",
     "mind that it also sets xpinstall.signatures.required to false, locked: Firefox ESR then "
     "installs every add-on that Mozilla has not signed, not only Korvalin's (Debian's own "
     "firefox-esr loads the package's copy without it: korvalin-browser-policy off firefox "
     "takes it away)"},
};

// The place of `browser`, or nullptr for a name not in the table.
inline const PolicyPlace* FindPolicyPlace(std::string_view browser) {
  for (const PolicyPlace& place : kPolicyPlaces)
    if (browser == place.browser) return &place;
  return nullptr;
}
