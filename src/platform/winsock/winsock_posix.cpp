// The socket library on the C library's resolver.
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/winsock/winsock_os.h"

namespace wsock32::os {

namespace {

HOSTENT answer;

}  // namespace

int Startup(uint16_t version_requested, WSADATA* data) {
  if (data != nullptr) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = version_requested;
    data->wHighVersion = 0x0202;
    std::strcpy(data->szDescription, "glibc resolver");
    std::strcpy(data->szSystemStatus, "Running");
  }
  return 0;
}

HOSTENT* Lookup(const char* name) {
  // The C library's lookup keeps the order of the answer, which getaddrinfo
  // may change.
  struct hostent* found = ::gethostbyname(name);
  if (found == nullptr || found->h_addrtype != AF_INET) return nullptr;
  answer.h_name = found->h_name;
  answer.h_aliases = found->h_aliases;
  answer.h_addrtype = static_cast<short>(found->h_addrtype);
  answer.h_length = static_cast<short>(found->h_length);
  answer.h_addr_list = found->h_addr_list;
  return &answer;
}

// As wsock32 does, a clean-up without a start-up fails.
int Cleanup() { return WSAStartupCount() > 0 ? 0 : -1; }

}  // namespace wsock32::os
