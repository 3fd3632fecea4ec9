#include "browser_chain.h"

// On Windows the browsers find the host through the registry, which this
// check does not read yet: the name is told as it is.
std::optional<ChainFinding> FollowChain(const std::string&) { return std::nullopt; }
