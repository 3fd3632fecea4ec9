// The socket library's calls, forwarded to wsock32 itself.
#include <winsock.h>

#include <cstring>

#include "platform/winsock/winsock_os.h"

namespace wsock32::os {

namespace {

HOSTENT answer;

}  // namespace

int Startup(uint16_t version_requested, WSADATA* data) {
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
  return result;
}

HOSTENT* Lookup(const char* name) {
  ::hostent* found = ::gethostbyname(name);
  if (found == nullptr) return nullptr;
  answer.h_name = found->h_name;
  answer.h_aliases = found->h_aliases;
  answer.h_addrtype = found->h_addrtype;
  answer.h_length = found->h_length;
  answer.h_addr_list = found->h_addr_list;
  return &answer;
}

int Cleanup() { return ::WSACleanup(); }

}  // namespace wsock32::os
