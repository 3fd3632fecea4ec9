// The chain's Linux part: this user's processes from /proc, the profiles
// and host manifests in the home, the configuration home and the system's
// folders. Each of the four is a root of its own, so that a test can plant
// a whole tree of them in a scratch folder.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "chain_system.h"

struct PosixChainRoots {
  std::string proc = "/proc";
  std::string home;         // $HOME
  std::string config_home;  // $XDG_CONFIG_HOME when absolute, else home/.config
  std::string system;       // put before the system's folders: empty for the real ones
  uid_t user = 0;           // whose processes count
};

// The roots of this process: its environment and its user.
PosixChainRoots PosixRootsOfThisProcess();

std::unique_ptr<ChainSystem> PosixChain(const PosixChainRoots& roots);
