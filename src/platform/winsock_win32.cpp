// The socket library's calls, forwarded to wsock32 itself.
#include <winsock.h>

#include <cstring>

#include "platform/winsock.h"

namespace wsock32 {

namespace {

int startups = 0;
HOSTENT answer;
HostLookup lookup_for_testing = nullptr;

}  // namespace

int WSAStartup(uint16_t version_requested, WSADATA* data) {
  ::WSADATA system_data;
  int result = ::WSAStartup(version_requested, &system_data);
  if (data != nullptr) {
    // Both records hold the texts in buffers of the same size.
    static_assert(sizeof data->szDescription == sizeof system_data.szDescription);
    static_assert(sizeof data->szSystemStatus == sizeof system_data.szSystemStatus);
    data->wVersion = system_data.wVersion;
    data->wHighVersion = system_data.wHighVersion;
    std::memcpy(data->szDescription, system_data.szDescription, sizeof data->szDescription);
    std::memcpy(data->szSystemStatus, system_data.szSystemStatus, sizeof data->szSystemStatus);
  }
  if (result == 0) ++startups;
  return result;
}

HOSTENT* gethostbyname(const char* name) {
  if (lookup_for_testing != nullptr) return lookup_for_testing(name);
  ::hostent* found = ::gethostbyname(name);
  if (found == nullptr) return nullptr;
  answer.h_name = found->h_name;
  answer.h_aliases = found->h_aliases;
  answer.h_addrtype = found->h_addrtype;
  answer.h_length = found->h_length;
  answer.h_addr_list = found->h_addr_list;
  return &answer;
}

void SetHostLookupForTesting(HostLookup lookup) { lookup_for_testing = lookup; }

int WSACleanup() {
  int result = ::WSACleanup();
  if (result == 0 && startups > 0) --startups;
  return result;
}

int WSAStartupCount() { return startups; }

}  // namespace wsock32
