// The framing of native messaging: whole messages out of a stream however
// it is split, and an oversized frame skipped by its length.
#include "native_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Drain(NativeFrameReader& reader) {
  std::vector<std::string> messages;
  while (std::optional<std::string> message = reader.Next()) messages.push_back(*message);
  return messages;
}

// Feeds `stream` in pieces cut at `cuts` and gives every message.
std::vector<std::string> ReadInPieces(const std::string& stream, const std::vector<size_t>& cuts) {
  NativeFrameReader reader;
  std::vector<std::string> messages;
  std::size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (std::size_t end : ends) {
    reader.Feed(stream.data() + from, end - from);
    for (const std::string& message : Drain(reader)) messages.push_back(message);
    from = end;
  }
  EXPECT_FALSE(reader.MidFrame());
  return messages;
}

const std::vector<std::string> kMessages = {"{\"url\":\"http://a/\"}", "", "{}",
                                            std::string("x\0y", 3)};

std::string Stream(const std::vector<std::string>& messages) {
  std::string stream;
  for (const std::string& message : messages) stream += NativeFrame(message);
  return stream;
}

TEST(NativeFrameTest, TheLengthIsTheMachinesOwn32BitNumber) {
  std::uint32_t five = 5;
  EXPECT_EQ(NativeFrame("hello"), std::string(reinterpret_cast<const char*>(&five), 4) + "hello");
#if defined(__x86_64__) || defined(__i386__)
  // On the machines browsers run on here, least significant byte first.
  EXPECT_EQ(NativeFrame("hello"), std::string("\x05\x00\x00\x00hello", 9));
#endif
}

TEST(NativeFrameTest, GivesEveryMessageOfOnePiece) {
  EXPECT_EQ(ReadInPieces(Stream(kMessages), {}), kMessages);
}

TEST(NativeFrameTest, GivesTheSameMessagesWhereverThePipeSplitsTheStream) {
  const std::string stream = Stream(kMessages);
  for (std::size_t cut = 0; cut <= stream.size(); ++cut)
    EXPECT_EQ(ReadInPieces(stream, {cut}), kMessages) << "cut at " << cut;
  std::vector<size_t> every_byte;
  for (std::size_t cut = 1; cut < stream.size(); ++cut) every_byte.push_back(cut);
  EXPECT_EQ(ReadInPieces(stream, every_byte), kMessages);
}

TEST(NativeFrameTest, APartialFrameGivesNothingYet) {
  const std::string frame = NativeFrame("{\"url\":\"http://a/\"}");
  for (std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{4}, frame.size() - 1}) {
    NativeFrameReader reader;
    reader.Feed(frame.data(), size);
    EXPECT_EQ(reader.Next(), std::nullopt) << size << " bytes";
    EXPECT_TRUE(reader.MidFrame()) << size << " bytes";
    reader.Feed(frame.data() + size, frame.size() - size);
    EXPECT_EQ(reader.Next(), "{\"url\":\"http://a/\"}") << size << " bytes";
    EXPECT_FALSE(reader.MidFrame());
  }
}

std::string LengthOnly(std::uint32_t length) {
  return std::string(reinterpret_cast<const char*>(&length), sizeof length);
}

TEST(NativeFrameTest, TakesAMessageOfExactlyTheCap) {
  const std::string message(kMaxNativeMessageBytes, 'a');
  NativeFrameReader reader;
  const std::string frame = NativeFrame(message);
  reader.Feed(frame.data(), frame.size());
  EXPECT_EQ(reader.Next(), message);
  EXPECT_FALSE(reader.TakeSkipped());
}

// An oversized frame is skipped by its length, at every split point of the
// stream around it, and the frame after it is read as it came.
TEST(NativeFrameTest, AFrameOverTheCapIsSkippedByItsLengthAndTheNextIsRead) {
  const std::string skipped(kMaxNativeMessageBytes + 1, 'x');
  const std::string stream = NativeFrame("first") + NativeFrame(skipped) + NativeFrame("after");
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
    NativeFrameReader reader;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
      for (;;) {
        std::optional<std::string> message = reader.Next();
        if (message)
          got.push_back(*message);
        else if (reader.TakeSkipped())
          got.push_back("(skipped)");
        else
          break;
      }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"first", "(skipped)", "after"})) << piece;
    EXPECT_FALSE(reader.MidFrame()) << piece;
  }
}

TEST(NativeFrameTest, AnOversizedLengthIsSkippedBeforeItsBytesComeAndTheyAreNeverHeld) {
  for (std::uint32_t length : {kMaxNativeMessageBytes + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    NativeFrameReader reader;
    const std::string head = LengthOnly(length);
    reader.Feed(head.data(), head.size());
    EXPECT_EQ(reader.Next(), std::nullopt) << length;
    EXPECT_TRUE(reader.TakeSkipped()) << length;
    EXPECT_FALSE(reader.TakeSkipped()) << length;
    // What follows is the skipped frame's own body, even where it looks
    // like a frame.
    const std::string body = NativeFrame("inside");
    reader.Feed(body.data(), body.size());
    EXPECT_EQ(reader.Next(), std::nullopt) << length;
    EXPECT_FALSE(reader.TakeSkipped()) << length;
    EXPECT_TRUE(reader.MidFrame()) << length;
  }
}

}  // namespace
