#include "platform/winsock.h"

#include "platform/winsock/winsock_os.h"

namespace wsock32 {

namespace {

int startups = 0;
HostLookup lookup_for_testing = nullptr;

}  // namespace

int WSAStartup(uint16_t version_requested, WSADATA* data) {
  int result = os::Startup(version_requested, data);
  if (result == 0) ++startups;
  return result;
}

HOSTENT* gethostbyname(const char* name) {
  if (lookup_for_testing != nullptr) return lookup_for_testing(name);
  return os::Lookup(name);
}

void SetHostLookupForTesting(HostLookup lookup) { lookup_for_testing = lookup; }

int WSACleanup() {
  int result = os::Cleanup();
  if (result == 0 && startups > 0) --startups;
  return result;
}

int WSAStartupCount() { return startups; }

}  // namespace wsock32
