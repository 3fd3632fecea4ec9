// Host name resolution.
#include <cstring>

#include "Unit1_core.h"
#include "platform/winsock.h"

namespace {

// Ends the socket library's use on every way out, errors included.
struct SocketLibraryUse {
  SocketLibraryUse() {
    wsock32::WSADATA data;
    wsock32::WSAStartup(0x0101, &data);  // the answer changes nothing
  }
  ~SocketLibraryUse() { wsock32::WSACleanup(); }
};

}  // namespace

bool ResolveHost(const AnsiString& host, AnsiString& address) {
  char name[256];
  // The empty host is what a page of any scheme but http gives, and Windows
  // answers the empty name with the local machine's own address: a verdict
  // about the user's own machine for nearly every page. It names no server,
  // so it is not looked up. A longer name does not fit the buffer, so it is
  // not looked up either.
  if (host.empty() || host.size() >= sizeof name) return false;
  SocketLibraryUse use;
  std::memcpy(name, host.data(), host.size());
  name[host.size()] = '\0';
  wsock32::HOSTENT* entry = wsock32::gethostbyname(name);
  if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr)
    return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(entry->h_addr_list[0]);
  address = Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}
