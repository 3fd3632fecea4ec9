#include "platform/dde/dde_frame.h"

#include <optional>

namespace dde {
namespace {

// Reads the fields of one body in order; any read past the end fails it.
class BodyReader {
 public:
  explicit BodyReader(std::string_view body) : rest_(body) {}

  std::optional<std::uint32_t> Number() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(rest_[i]);
    rest_.remove_prefix(4);
    return value;
  }

  std::optional<std::string> Name() {
    std::optional<std::uint32_t> length = Number();
    if (!length || *length > kMaxNameLength || *length > rest_.size()) return std::nullopt;
    std::string name(rest_.substr(0, *length));
    rest_.remove_prefix(*length);
    return name;
  }

  std::string Rest() {
    std::string all(rest_);
    rest_ = {};
    return all;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

void PutNumber(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

bool PutName(std::string& out, const std::string& name) {
  if (name.size() > kMaxNameLength) return false;
  PutNumber(out, static_cast<std::uint32_t>(name.size()));
  out += name;
  return true;
}

// Each message type's body parser; a body with bytes left over is malformed.
std::optional<Message> ParseBody(MessageType type, std::string_view body) {
  BodyReader in(body);
  std::optional<Message> message;
  switch (type) {
    case MessageType::kConnect: {
      auto version = in.Number();
      auto code_page = in.Number();
      auto service = in.Name();
      auto topic = in.Name();
      if (version && code_page && service && topic)
        message = ConnectMessage{*version, *code_page, std::move(*service), std::move(*topic)};
      break;
    }
    case MessageType::kAccept:
      if (auto format = in.Number()) message = AcceptMessage{*format};
      break;
    case MessageType::kRefuse:
      message = RefuseMessage{};
      break;
    case MessageType::kRequest: {
      auto id = in.Number();
      auto format = in.Number();
      auto item = in.Name();
      if (id && format && item) message = RequestMessage{*id, *format, std::move(*item)};
      break;
    }
    case MessageType::kData:
      if (auto id = in.Number()) message = DataMessage{*id, in.Rest()};
      break;
    case MessageType::kNoData:
      if (auto id = in.Number()) message = NoDataMessage{*id};
      break;
  }
  if (!in.AtEnd()) return std::nullopt;
  return message;
}

bool KnownType(std::uint8_t type) {
  return type >= static_cast<std::uint8_t>(MessageType::kConnect) &&
         type <= static_cast<std::uint8_t>(MessageType::kNoData);
}

// The body of each message, written by the field order ParseBody reads.
struct BodyWriter {
  std::string& out;
  bool operator()(const ConnectMessage& m) {
    PutNumber(out, m.version);
    PutNumber(out, m.code_page);
    return PutName(out, m.service) && PutName(out, m.topic);
  }
  bool operator()(const AcceptMessage& m) {
    PutNumber(out, m.format);
    return true;
  }
  bool operator()(const RefuseMessage&) { return true; }
  bool operator()(const RequestMessage& m) {
    PutNumber(out, m.id);
    PutNumber(out, m.format);
    return PutName(out, m.item);
  }
  bool operator()(const DataMessage& m) {
    if (m.data.size() > kMaxDataSize) return false;
    PutNumber(out, m.id);
    out += m.data;
    return true;
  }
  bool operator()(const NoDataMessage& m) {
    PutNumber(out, m.id);
    return true;
  }
};

MessageType TypeOf(const Message& message) {
  // The variant's alternatives are declared in the order of MessageType.
  return static_cast<MessageType>(message.index() + 1);
}

}  // namespace

DecodeResult DecodeMessage(std::string_view bytes) {
  DecodeResult result;
  if (bytes.size() < kLengthSize) return result;
  std::optional<std::uint32_t> length = BodyReader(bytes.substr(0, kLengthSize)).Number();
  if (*length == 0 || *length > kMaxFrameLength) {
    result.status = DecodeStatus::kMalformed;
    return result;
  }
  // The type byte can be judged before the rest of the frame arrives.
  if (bytes.size() > kLengthSize && !KnownType(static_cast<std::uint8_t>(bytes[kLengthSize]))) {
    result.status = DecodeStatus::kMalformed;
    return result;
  }
  if (bytes.size() - kLengthSize < *length) return result;
  auto type = static_cast<MessageType>(bytes[kLengthSize]);
  std::optional<Message> message = ParseBody(type, bytes.substr(kLengthSize + 1, *length - 1));
  if (!message) {
    result.status = DecodeStatus::kMalformed;
    return result;
  }
  result.status = DecodeStatus::kComplete;
  result.message = std::move(*message);
  result.consumed = kLengthSize + *length;
  return result;
}

std::string EncodeMessage(const Message& message) {
  std::string body;
  body.push_back(static_cast<char>(TypeOf(message)));
  if (!std::visit(BodyWriter{body}, message)) return {};
  std::string frame;
  frame.reserve(kLengthSize + body.size());
  PutNumber(frame, static_cast<std::uint32_t>(body.size()));
  frame += body;
  return frame;
}

}  // namespace dde
