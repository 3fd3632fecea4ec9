#include "platform/winsock.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace wsock32 {

namespace {

int startups = 0;
HOSTENT answer;
HostLookup lookup_for_testing = nullptr;

}  // namespace

int WSAStartup(uint16_t version_requested, WSADATA* data) {
  if (data != nullptr) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = version_requested;
    data->wHighVersion = 0x0202;
    std::strcpy(data->szDescription, "glibc resolver");
    std::strcpy(data->szSystemStatus, "Running");
  }
  ++startups;
  return 0;
}

HOSTENT* gethostbyname(const char* name) {
  if (lookup_for_testing != nullptr) return lookup_for_testing(name);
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

void SetHostLookupForTesting(HostLookup lookup) { lookup_for_testing = lookup; }

int WSACleanup() {
  if (startups == 0) return -1;
  --startups;
  return 0;
}

int WSAStartupCount() { return startups; }

}  // namespace wsock32
