// The chain's Windows part: this user's processes from a process snapshot
// and their tokens, the host's registry keys below HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE in each registry view, and the profiles below the
// application data folders, which are roots of their own so that a test
// can plant profiles in a scratch folder.
#pragma once

#include <memory>
#include <string>

#include "chain_system.h"

struct WindowsChainRoots {
  std::string app_data;        // %APPDATA%: Firefox's profiles
  std::string local_app_data;  // %LOCALAPPDATA%: the Chromium family's user data
};

// The roots of this user: the system's known folders.
WindowsChainRoots WindowsRootsOfThisUser();

std::unique_ptr<ChainSystem> WindowsChain(const WindowsChainRoots& roots);
