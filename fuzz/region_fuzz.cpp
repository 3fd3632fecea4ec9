// LoadRegionTable on an arbitrary range file, in a fresh status window each
// time (on Qt's offscreen platform, so no display is needed).
//
// A load either fills the table, one block a line and at most 50, or stops
// with a conversion error or the too-many-blocks error and leaves the table
// empty; any other error, a crash or a hang is a fault. Every loaded block
// that holds addresses holds its own first address.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "Unit1.h"
#include "fuzz_check.h"

namespace {

constexpr char kRangeFile[] = "Korvalin.txt";
constexpr Extended kAddresses = 4294967296.0L;

// The dotted address of an address value from 0 to 2^32 - 1.
AnsiString Dotted(Extended value) {
  auto number = static_cast<std::uint32_t>(value);
  return Format("%u.%u.%u.%u", number >> 24, number >> 16 & 255, number >> 8 & 255, number & 255);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  // The range file is read from the current directory.
  static char dir[] = "/tmp/korvalin-fuzz-region-XXXXXX";
  FUZZ_REQUIRE(mkdtemp(dir) != nullptr && chdir(dir) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(kRangeFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TForm1 form(nullptr);
  try {
    form.LoadRegionTable();
  } catch (const EConvertError&) {
    FUZZ_REQUIRE(form.RangeCount == 0);
    return 0;
  } catch (const EInOutError&) {
    std::abort();  // the file is there and readable
  } catch (const Exception& e) {
    FUZZ_REQUIRE(e.Message() == "More than 50 blocks in Korvalin.txt");
    FUZZ_REQUIRE(form.RangeCount == 0);
    return 0;
  }
  FUZZ_REQUIRE(form.RangeCount >= 0 && form.RangeCount <= 50);
  for (int i = 1; i <= form.RangeCount; ++i) {
    Extended start = form.RangeStart[i];
    FUZZ_REQUIRE(start == std::floor(start));
    if (start < 0 || start >= kAddresses || !(form.RangeEnd[i] > start)) continue;
    FUZZ_REQUIRE(form.IsRegionAddress(Dotted(start)));
  }
  return 0;
}
