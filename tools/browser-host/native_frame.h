// The framing of native messaging, the browser's channel to a host it
// starts: each message is a 32-bit length in the machine's own byte order,
// then that many bytes of UTF-8 JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The largest message a host holds. Browsers do not cap what they send a
// host: a page can make its address or title as long as it likes. A longer
// frame is skipped: its length is known, so the stream stays framed.
constexpr std::uint32_t kMaxNativeMessageBytes = 1024 * 1024;

// Cuts the byte stream of stdin into messages, however the pipe splits it.
class NativeFrameReader {
 public:
  // Takes the next bytes of the stream; call Next() until it gives nothing
  // before feeding more, so at most one frame is ever held.
  void Feed(const char* bytes, std::size_t size);

  // The next whole message, or nothing until more bytes come. Nothing is
  // also given where a frame of more than kMaxNativeMessageBytes begins:
  // TakeSkipped() then says so once, and its bytes are dropped as they come,
  // never held.
  std::optional<std::string> Next();

  // True once for each oversized frame Next() has come to, right after the
  // Next() that met it.
  bool TakeSkipped();

  // True while part of a frame has come and the rest has not.
  bool MidFrame() const { return held_.size() > taken_ || skipping_ > 0; }

 private:
  // Drops what is held of the frame being skipped.
  void DropSkipped();

  std::string held_;
  std::size_t taken_ = 0;       // bytes of held_ already given out as messages
  std::uint32_t skipping_ = 0;  // bytes of an oversized frame still to drop
  bool skipped_ = false;        // an oversized frame met since TakeSkipped()
};

// A message as the browser would frame it: for tests and test harnesses.
std::string NativeFrame(const std::string& message);
