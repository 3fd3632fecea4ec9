// Why nobody offers one of the extension's names: the chain from the
// browser to its host, followed link by link by looking only (this user's
// processes and files, on Windows the registry too), never by starting or
// changing anything. The decisions are here, the same on every system;
// what a system reads is behind ChainSystem (chain_system.h).
#pragma once

#include <optional>
#include <string>

#include "chain_system.h"

enum class ChainLink {
  kBrowserNotRunning,   // no browser of the family runs for this user
  kSandboxed,           // it runs as a Snap or Flatpak, which starts no host of ours
  kNoManifest,          // no host manifest where the running browser looks
  kManifestUnreadable,  // the manifest found cannot be read or understood
  kHostMissing,         // the manifest's "path" is missing or no program
  kNotAllowed,          // the manifest does not let our extension use the host
  kProfileUnreadable,   // a file of the running profile cannot be read
  kExtensionMissing,    // the running profile does not have the extension
  kExtensionOff,        // the running profile has it switched off
  kAllInPlace,          // every link that can be read is in place
};

struct ChainFinding {
  ChainLink link;
  std::string text;  // one sentence and what to do, in UTF-8, as the files give their parts
};

// The missing link for `service` when it is one of the extension's names
// (Korvalin.Firefox, Korvalin.Chromium, in any case); nothing for any
// other name.
std::optional<ChainFinding> FollowChain(const std::string& service, ChainSystem& system);
std::optional<ChainFinding> FollowChain(const std::string& service);
