// The system's side of the socket library: the C library's resolver
// (winsock_posix.cpp) or wsock32 itself (winsock_win32.cpp).
#pragma once

#include <cstdint>

#include "platform/winsock.h"

namespace wsock32::os {

// 0 when the library may be used; fills `data` when it is given.
int Startup(uint16_t version_requested, WSADATA* data);
// The address record of `name`, kept until the next lookup; null when none.
HOSTENT* Lookup(const char* name);
// 0 when a start-up was ended.
int Cleanup();

}  // namespace wsock32::os
