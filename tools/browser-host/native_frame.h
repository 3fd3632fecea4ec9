// The framing of native messaging, the browser's channel to a host it
// starts: each message is a 32-bit length in the machine's own byte order,
// then that many bytes of UTF-8 JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The largest message a host takes. Browsers send pages' addresses and
// titles, far below it; a longer length means the stream is not what it
// should be, and nothing after it can be trusted.
constexpr std::uint32_t kMaxNativeMessageBytes = 1024 * 1024;

// Cuts the byte stream of stdin into messages, however the pipe splits it.
class NativeFrameReader {
 public:
  // Takes the next bytes of the stream; call Next() until it gives nothing
  // before feeding more, so at most one frame is ever held.
  void Feed(const char* bytes, std::size_t size);

  // The next whole message, or nothing until more bytes come or once the
  // stream is oversized.
  std::optional<std::string> Next();

  // True once a frame has announced more than kMaxNativeMessageBytes.
  bool Oversized() const { return oversized_; }

  // True while part of a frame has come and the rest has not.
  bool MidFrame() const { return held_.size() > taken_; }

 private:
  std::string held_;
  std::size_t taken_ = 0;  // bytes of held_ already given out as messages
  bool oversized_ = false;
};

// A message as the browser would frame it: for tests and test harnesses.
std::string NativeFrame(const std::string& message);
