// The browser host's stdin on arbitrary bytes, cut into pieces of a size
// the input chooses: frames never longer than the cap, nothing lost or made
// up between them, an oversized frame skipped by its length (the stream
// stays framed after it), and every reply in the shape browsers gave.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "host_input.h"
#include "native_frame.h"
#include "page_report.h"

namespace {

void CheckReply(const std::string& reply) {
  FUZZ_REQUIRE(reply.size() >= 5);
  FUZZ_REQUIRE(reply.front() == '"' && reply.back() == '"');
  FUZZ_REQUIRE(reply.find('\0') == std::string::npos);
}

// The address item: its lines in their order, the reply last and whole.
void CheckAnswers(const PageAnswers& answers) {
  CheckReply(answers.reply);
  std::size_t at = 0;
  for (const char* key :
       {"source=", "reason=", "host=", "browser-address=", "address=", "why=", "reply="}) {
    FUZZ_REQUIRE(answers.address.compare(at, std::strlen(key), key) == 0);
    if (std::strcmp(key, "reply=") == 0) break;
    at = answers.address.find('\n', at);
    FUZZ_REQUIRE(at != std::string::npos);
    ++at;
  }
  FUZZ_REQUIRE(answers.address.substr(at + 6) == answers.reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The frames as the reader cuts them, however the pipe splits the stream.
  NativeFrameReader frames;
  std::size_t framed = 0;
  std::size_t messages = 0;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    frames.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    for (;;) {
      std::optional<std::string> message = frames.Next();
      if (!message) {
        if (!frames.TakeSkipped()) break;
        // The skipped frame's length says where the next one begins.
        std::uint32_t length = 0;
        FUZZ_REQUIRE(stream.size() - framed >= 4);
        std::memcpy(&length, stream.data() + framed, 4);
        FUZZ_REQUIRE(length > kMaxNativeMessageBytes);
        framed += 4 + static_cast<std::size_t>(length);
        ++messages;
        continue;
      }
      FUZZ_REQUIRE(message->size() <= kMaxNativeMessageBytes);
      FUZZ_REQUIRE(NativeFrame(*message) == stream.substr(framed, 4 + message->size()));
      framed += 4 + message->size();
      ++messages;
      if (std::optional<PageReport> report = ParsePageReport(*message)) {
        AddressChooser chooser([] { return SystemProxy{false, "none"}; });
        std::optional<PageAnswers> answers = AnswersFor(*report, chooser);
        FUZZ_REQUIRE(answers.has_value() == !report->url.empty());
        if (answers) CheckAnswers(*answers);
      }
    }
  }
  // What is left is one unfinished frame, or nothing.
  FUZZ_REQUIRE(frames.MidFrame() == (framed != stream.size()));

  // The host's loop over the same stream publishes once for each message.
  std::size_t at = 0;
  std::size_t published = 0;
  const InputEnd end = ReadReports(
      [&](char* buffer, std::size_t room) {
        std::size_t n = std::min({room, piece, stream.size() - at});
        std::memcpy(buffer, stream.data() + at, n);
        at += n;
        return static_cast<long>(n);
      },
      [&](const std::optional<PageAnswers>& answers) {
        ++published;
        if (answers) CheckAnswers(*answers);
      });
  FUZZ_REQUIRE(published == messages);
  FUZZ_REQUIRE(end == InputEnd::kClosed);
  return 0;
}
