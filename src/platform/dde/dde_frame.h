// The wire format of the local DDE: frames and the messages they carry.
//
// Pure code, no I/O: bytes in, a message or an error out, so that both
// sides share one decoder and it can be fuzzed on its own. doc/dde-wire.md
// describes the format for anyone who writes a server.
//
// A frame is a 32-bit big-endian length N followed by N bytes: one type byte
// and the body. 1 <= N <= kMaxFrameLength. Numbers in bodies are 32-bit
// big-endian; names are a 32-bit length and that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace dde {

constexpr std::uint32_t kProtocolVersion = 1;
constexpr std::size_t kLengthSize = 4;
// Largest N, the type byte included: 1 MiB.
constexpr std::uint32_t kMaxFrameLength = 1u << 20;
// Longest service, topic or item name.
constexpr std::size_t kMaxNameLength = 255;
// Largest reply a data message holds: the frame less its type byte and id.
constexpr std::size_t kMaxDataSize = kMaxFrameLength - 1 - 4;

enum class MessageType : std::uint8_t {
  kConnect = 1,  // client -> server
  kAccept = 2,   // server -> client
  kRefuse = 3,   // server -> client
  kRequest = 4,  // client -> server
  kData = 5,     // server -> client
  kNoData = 6,   // server -> client
};

struct ConnectMessage {
  std::uint32_t version = kProtocolVersion;
  std::uint32_t code_page = 0;
  std::string service;
  std::string topic;
};
struct AcceptMessage {
  std::uint32_t format = 0;  // 0: the conversation names no format
};
struct RefuseMessage {};
struct RequestMessage {
  std::uint32_t id = 0;
  std::uint32_t format = 0;
  std::string item;
};
struct DataMessage {
  std::uint32_t id = 0;
  std::string data;
};
struct NoDataMessage {
  std::uint32_t id = 0;
};

using Message = std::variant<ConnectMessage, AcceptMessage, RefuseMessage, RequestMessage,
                             DataMessage, NoDataMessage>;

enum class DecodeStatus {
  kIncomplete,  // the bytes so far are a valid beginning; more must come
  kComplete,    // `message` holds the first message, `consumed` its size
  kMalformed,   // no valid frame can begin with these bytes
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kIncomplete;
  Message message;
  std::size_t consumed = 0;
};

// Takes the first message off `bytes`. A length of 0 or above
// kMaxFrameLength is malformed as soon as the length is read, so a reader
// never holds more than one frame's worth of bytes.
DecodeResult DecodeMessage(std::string_view bytes);

// The whole frame for `message`, or the empty string when a name is longer
// than kMaxNameLength or the data larger than kMaxDataSize.
std::string EncodeMessage(const Message& message);

}  // namespace dde
