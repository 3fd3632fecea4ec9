// PageHost on an arbitrary window information text: the host is the part
// of characters 9 to 263 before their first "/", never longer than 254, and
// empty when no "/" stands there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Unit1_core.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString text(reinterpret_cast<const char*>(data), size);
  const AnsiString host = PageHost(text);
  FUZZ_REQUIRE(host.size() <= 254);
  FUZZ_REQUIRE(host.find('/') == AnsiString::npos);
  const std::size_t slash = host.size() + 8;  // where the "/" ending the host stands
  if (!host.empty()) {
    FUZZ_REQUIRE(text.compare(8, host.size(), host) == 0);
    FUZZ_REQUIRE(slash < text.size() && text[slash] == '/');
  } else if (text.size() > 8) {
    // Empty: the piece begins with "/" or holds none.
    const std::size_t first = text.find('/', 8);
    FUZZ_REQUIRE(first == 8 || first == AnsiString::npos || first > 262);
  }
  return 0;
}
