#include "platform/dde/dde_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace dde;

std::string Number(std::uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

// A frame of the given type byte and body, built by hand, not by the
// encoder under test.
std::string Frame(std::uint8_t type, const std::string& body) {
  return Number(static_cast<std::uint32_t>(body.size() + 1)) + static_cast<char>(type) + body;
}

std::string Name(const std::string& text) {
  return Number(static_cast<std::uint32_t>(text.size())) + text;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  DecodeStatus status;
};

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, GiveTheStatusTheFormatImplies) {
  DecodeResult result = DecodeMessage(GetParam().bytes);
  EXPECT_EQ(result.status, GetParam().status);
  if (result.status != DecodeStatus::kComplete) {
    EXPECT_EQ(result.consumed, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeCases,
    ::testing::Values(
        DecodeCase{"Empty", "", DecodeStatus::kIncomplete},
        DecodeCase{"PartOfTheLength", std::string("\0\0", 2), DecodeStatus::kIncomplete},
        DecodeCase{"LengthWithoutType", Number(5), DecodeStatus::kIncomplete},
        DecodeCase{"PartOfTheBody", Frame(5, Number(1) + "abc").substr(0, 8),
                   DecodeStatus::kIncomplete},
        DecodeCase{"ZeroLength", Number(0), DecodeStatus::kMalformed},
        DecodeCase{"OneOverTheMaximum", Number(kMaxFrameLength + 1), DecodeStatus::kMalformed},
        DecodeCase{"HugeLength", Number(0xFFFFFFFFu), DecodeStatus::kMalformed},
        DecodeCase{"UnknownTypeBeforeTheBody", Number(100) + '\x09', DecodeStatus::kMalformed},
        DecodeCase{"TypeZero", Frame(0, ""), DecodeStatus::kMalformed},
        DecodeCase{"DataWithoutId", Frame(5, "ab"), DecodeStatus::kMalformed},
        DecodeCase{"RefuseWithBody", Frame(3, "x"), DecodeStatus::kMalformed},
        DecodeCase{"AcceptWithTrailingBytes", Frame(2, Number(1) + "x"), DecodeStatus::kMalformed},
        DecodeCase{"NameLongerThanItsFrame", Frame(4, Number(1) + Number(1) + Number(50) + "short"),
                   DecodeStatus::kMalformed},
        DecodeCase{"NameOverTheLimit",
                   Frame(4, Number(1) + Number(1) + Name(std::string(256, 'x'))),
                   DecodeStatus::kMalformed},
        DecodeCase{"NameAtTheLimit", Frame(4, Number(1) + Number(1) + Name(std::string(255, 'x'))),
                   DecodeStatus::kComplete},
        DecodeCase{"EmptyData", Frame(5, Number(7)), DecodeStatus::kComplete},
        DecodeCase{"DataOfTheLargestFrame", Frame(5, Number(7) + std::string(kMaxDataSize, 'd')),
                   DecodeStatus::kComplete}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeMessage, ReadsEachMessageAndStopsAtItsEnd) {
  std::string connect =
      Frame(1, Number(kProtocolVersion) + Number(1004) + Name("Browser") + Name("Topic"));
  std::string request = Frame(4, Number(9) + Number(1) + Name("0xFFFFFFFF"));
  std::string data = Frame(5, Number(9) + std::string("a\0b", 3));
  std::string bytes = connect + request + data + "rest";

  DecodeResult first = DecodeMessage(bytes);
  ASSERT_EQ(first.status, DecodeStatus::kComplete);
  EXPECT_EQ(first.consumed, connect.size());
  const auto& c = std::get<ConnectMessage>(first.message);
  EXPECT_EQ(c.code_page, 1004u);
  EXPECT_EQ(c.service, "Browser");
  EXPECT_EQ(c.topic, "Topic");

  DecodeResult second = DecodeMessage(std::string_view(bytes).substr(first.consumed));
  ASSERT_EQ(second.status, DecodeStatus::kComplete);
  const auto& r = std::get<RequestMessage>(second.message);
  EXPECT_EQ(r.id, 9u);
  EXPECT_EQ(r.format, 1u);
  EXPECT_EQ(r.item, "0xFFFFFFFF");

  DecodeResult third =
      DecodeMessage(std::string_view(bytes).substr(first.consumed + second.consumed));
  ASSERT_EQ(third.status, DecodeStatus::kComplete);
  EXPECT_EQ(std::get<DataMessage>(third.message).data, std::string("a\0b", 3));
  EXPECT_EQ(third.consumed, data.size());
}

TEST(DecodeMessage, EveryProperPrefixOfAFrameIsIncomplete) {
  std::string frame = EncodeMessage(RequestMessage{3, 1, "item"});
  for (std::size_t size = 0; size < frame.size(); ++size)
    EXPECT_EQ(DecodeMessage(std::string_view(frame).substr(0, size)).status,
              DecodeStatus::kIncomplete)
        << "prefix of " << size << " bytes";
  EXPECT_EQ(DecodeMessage(frame).status, DecodeStatus::kComplete);
}

TEST(EncodeMessage, WritesWhatTheDecoderReadsBack) {
  const Message messages[] = {
      ConnectMessage{kProtocolVersion, 1004, "Svc", "WWW_GetWindowInfo"},
      AcceptMessage{7},
      RefuseMessage{},
      RequestMessage{0xFFFFFFFFu, 1, "0xFFFFFFFF"},
      DataMessage{2, std::string("x\0y", 3)},
      NoDataMessage{5},
  };
  for (const Message& message : messages) {
    std::string frame = EncodeMessage(message);
    DecodeResult result = DecodeMessage(frame);
    ASSERT_EQ(result.status, DecodeStatus::kComplete) << "alternative " << message.index();
    EXPECT_EQ(result.consumed, frame.size());
    EXPECT_EQ(EncodeMessage(result.message), frame);
  }
  EXPECT_EQ(EncodeMessage(RequestMessage{1, 1, "0xFFFFFFFF"}),
            Frame(4, Number(1) + Number(1) + Name("0xFFFFFFFF")));
}

TEST(EncodeMessage, RefusesWhatNoFrameMayHold) {
  EXPECT_EQ(EncodeMessage(ConnectMessage{1, 1004, std::string(256, 's'), "t"}), "");
  EXPECT_EQ(EncodeMessage(DataMessage{1, std::string(kMaxDataSize + 1, 'd')}), "");
  EXPECT_NE(EncodeMessage(DataMessage{1, std::string(kMaxDataSize, 'd')}), "");
}

// Random bytes, and random damage to valid frames: the decoder never reads
// beyond its input, and whatever it accepts re-encodes to the same bytes.
TEST(DecodeMessage, SurvivesRandomBytes) {
  std::mt19937 random(12345);
  const std::string seeds[] = {EncodeMessage(ConnectMessage{1, 1004, "a", "b"}),
                               EncodeMessage(DataMessage{1, "payload"}),
                               EncodeMessage(RequestMessage{1, 1, "i"})};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      bytes.resize(random() % 40);
      for (char& c : bytes) c = static_cast<char>(random());
      if (bytes.size() >= 4 && round % 4 == 0) bytes[0] = bytes[1] = 0;  // plausible lengths
    } else {
      bytes = seeds[random() % 3];
      bytes[random() % bytes.size()] = static_cast<char>(random());
      bytes.resize(random() % (bytes.size() + 1));
    }
    DecodeResult result = DecodeMessage(bytes);
    if (result.status == DecodeStatus::kComplete) {
      ASSERT_LE(result.consumed, bytes.size());
      ASSERT_EQ(EncodeMessage(result.message), bytes.substr(0, result.consumed));
    }
  }
}

}  // namespace
