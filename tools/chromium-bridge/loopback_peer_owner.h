// Who is at the other end of a TCP connection on 127.0.0.1: the user that
// owns the socket there, as the kernel's socket diagnostics report it.
//
// A browser's DevTools endpoint is found through a port file that outlives
// the browser, so whoever binds that port afterwards, another local user
// too, would be asked for the page. The socket that took our connection
// was made from the listening socket and keeps its owner.
#pragma once

#include <sys/types.h>

#include <optional>

namespace bridge {

// The owner of the established socket at 127.0.0.1:`peer_port` whose
// other end is ours at 127.0.0.1:`local_port`; nothing when there is no
// such socket or the kernel cannot say (a connection still being set up,
// or one already closing, has no owner to tell).
std::optional<uid_t> LoopbackPeerOwner(unsigned local_port, unsigned peer_port);

}  // namespace bridge
