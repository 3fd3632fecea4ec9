// The socket library's start-up, host lookup and clean-up.
//
// The names live in their own namespace, since the C library has its own
// gethostbyname with another record.
#pragma once

#include <cstdint>

namespace wsock32 {

struct WSADATA {
  uint16_t wVersion;
  uint16_t wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
};

// The answer to a lookup. h_addr_list ends with a null entry; each entry
// points to h_length bytes of an address in network order.
struct HOSTENT {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

// Starts the library's use; 0 on success.
int WSAStartup(uint16_t version_requested, WSADATA* data);

// The IPv4 addresses of `name`, in the order the name service gives them,
// or null. The record stays valid until the next lookup.
HOSTENT* gethostbyname(const char* name);

// A test seam: the lookup behind gethostbyname, for tests that need answers
// a real name service seldom gives (no address list, an empty first entry)
// or a lookup that fails. Null restores the C library's lookup.
using HostLookup = HOSTENT* (*)(const char* name);
void SetHostLookupForTesting(HostLookup lookup);

// Ends one use begun by WSAStartup; 0 on success.
int WSACleanup();

// How many WSAStartup calls are not yet ended by WSACleanup.
int WSAStartupCount();

}  // namespace wsock32
