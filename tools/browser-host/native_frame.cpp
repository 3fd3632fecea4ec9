#include "native_frame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);

}  // namespace

void NativeFrameReader::Feed(const char* bytes, std::size_t size) {
  if (taken_ == held_.size() && skipping_ > 0) {
    std::size_t dropped = std::min<std::size_t>(size, skipping_);
    skipping_ -= static_cast<std::uint32_t>(dropped);
    bytes += dropped;
    size -= dropped;
  }
  // What was given out is dropped only now, so Next() stays cheap for many
  // messages in one piece.
  held_.erase(0, taken_);
  taken_ = 0;
  held_.append(bytes, size);
}

void NativeFrameReader::DropSkipped() {
  std::size_t dropped = std::min<std::size_t>(held_.size() - taken_, skipping_);
  skipping_ -= static_cast<std::uint32_t>(dropped);
  taken_ += dropped;
}

std::optional<std::string> NativeFrameReader::Next() {
  DropSkipped();
  if (skipping_ > 0 || held_.size() - taken_ < kLengthBytes) return std::nullopt;
  // The browser writes the length as the machine holds a 32-bit number.
  std::uint32_t length = 0;
  std::memcpy(&length, held_.data() + taken_, kLengthBytes);
  if (length > kMaxNativeMessageBytes) {
    taken_ += kLengthBytes;
    skipping_ = length;
    skipped_ = true;
    DropSkipped();
    return std::nullopt;
  }
  if (held_.size() - taken_ - kLengthBytes < length) return std::nullopt;
  std::string message = held_.substr(taken_ + kLengthBytes, length);
  taken_ += kLengthBytes + length;
  return message;
}

bool NativeFrameReader::TakeSkipped() {
  bool skipped = skipped_;
  skipped_ = false;
  return skipped;
}

std::string NativeFrame(const std::string& message) {
  auto length = static_cast<std::uint32_t>(message.size());
  std::string frame(kLengthBytes, '\0');
  std::memcpy(frame.data(), &length, kLengthBytes);
  return frame + message;
}
