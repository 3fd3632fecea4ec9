// Loaded into the program under test with LD_PRELOAD: memory runs out in
// the name service. While the file that KORVALIN_FAULT_FILE names exists,
// every host lookup raises the out-of-memory error, as an allocation inside
// it would; otherwise the C library answers. No input makes a tick of the
// program raise, so this is how the end-to-end test gets an error on every
// tick.
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

extern "C" struct hostent* gethostbyname(const char* name) {
  const char* fault = std::getenv("KORVALIN_FAULT_FILE");
  if (fault != nullptr && access(fault, F_OK) == 0) throw std::bad_alloc();
  using Lookup = struct hostent* (*)(const char*);
  static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "gethostbyname"));
  return next(name);
}
