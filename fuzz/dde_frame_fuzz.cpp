// The frame decoder of the local DDE on arbitrary bytes.
//
// A decoded message encodes back to exactly the bytes it was read from (the
// format has one spelling per message), every shorter beginning of those
// bytes is incomplete, and bytes judged malformed stay malformed however
// many more follow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/dde/dde_frame.h"

using dde::DecodeMessage;
using dde::DecodeStatus;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dde::DecodeResult result = DecodeMessage(bytes);
  switch (result.status) {
    case DecodeStatus::kComplete: {
      FUZZ_REQUIRE(result.consumed >= dde::kLengthSize + 1 && result.consumed <= size);
      FUZZ_REQUIRE(result.consumed <= dde::kLengthSize + dde::kMaxFrameLength);
      const std::string frame = dde::EncodeMessage(result.message);
      FUZZ_REQUIRE(frame == bytes.substr(0, result.consumed));
      for (std::size_t cut = 0; cut < result.consumed; ++cut)
        FUZZ_REQUIRE(DecodeMessage(bytes.substr(0, cut)).status == DecodeStatus::kIncomplete);
      break;
    }
    case DecodeStatus::kMalformed: {
      std::string longer(bytes);
      longer.append(16, '\0');
      FUZZ_REQUIRE(DecodeMessage(longer).status == DecodeStatus::kMalformed);
      break;
    }
    case DecodeStatus::kIncomplete:
      // No frame is longer than the largest length allows.
      FUZZ_REQUIRE(size < dde::kLengthSize + dde::kMaxFrameLength);
      break;
  }
  return 0;
}
