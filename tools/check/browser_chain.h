// Why nobody offers one of the extension's names: the chain from the
// browser to its host, followed link by link by looking only (this user's
// processes and files), never by starting or changing anything.
#pragma once

#include <optional>
#include <string>

enum class ChainLink {
  kBrowserNotRunning,  // no browser of the family runs for this user
  kSandboxed,          // it runs as a Snap or Flatpak, which starts no host of ours
  kNoManifest,         // no host manifest where the running browser looks
  kHostMissing,        // the manifest's "path" is missing or no program
  kNotAllowed,         // the manifest does not let our extension use the host
  kExtensionMissing,   // the running profile does not have the extension
  kExtensionOff,       // the running profile has it switched off
  kAllInPlace,         // every link that can be read is in place
};

struct ChainFinding {
  ChainLink link;
  std::string text;  // one sentence and what to do, in UTF-8
};

// The missing link for `service` when it is one of the extension's names
// (Korvalin.Firefox, Korvalin.Chromium); nothing for any other name.
std::optional<ChainFinding> FollowChain(const std::string& service);
