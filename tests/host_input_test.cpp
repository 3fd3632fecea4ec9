// The host's reading of stdin: the reply after every report, however the
// stream comes, and how the stream ends.
#include "host_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "native_frame.h"

namespace {

// A stream given out in pieces of at most `piece` bytes, then its end or a
// read error.
struct ScriptedStream {
  std::string bytes;
  std::size_t piece;
  bool fails_at_end = false;
  std::size_t at = 0;

  long Read(char* buffer, std::size_t size) {
    if (at == bytes.size()) return fails_at_end ? -1 : 0;
    std::size_t n = std::min({size, piece, bytes.size() - at});
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return static_cast<long>(n);
  }
};

struct Outcome {
  InputEnd end;
  std::vector<std::optional<std::string>> replies;
  int dropped = 0;
};

Outcome ReadAll(ScriptedStream stream) {
  Outcome outcome;
  outcome.end =
      ReadReports([&](char* buffer, std::size_t size) { return stream.Read(buffer, size); },
                  [&](const std::optional<PageAnswers>& answers) {
                    outcome.replies.push_back(answers ? std::optional<std::string>(answers->reply)
                                                      : std::nullopt);
                  },
                  [&] { ++outcome.dropped; });
  return outcome;
}

// A frame longer than the host holds: a page's address or title can make
// one, since the browsers do not cap what they send.
const std::string kOversized = NativeFrame(R"({"url":"http://10.0.0.9/#)" +
                                           std::string(kMaxNativeMessageBytes, 'a') + R"("})");
const std::string kOversizedLengthOnly = kOversized.substr(0, 4);

const std::string kFirst = NativeFrame(R"({"url":"http://10.0.0.1/","title":"one"})");
const std::string kSecond = NativeFrame(R"({"url":"http://10.0.0.2/","title":"two"})");
const std::string kNoPage = NativeFrame(R"({"url":""})");
const std::string kNotJson = NativeFrame("not json");
const std::optional<std::string> kFirstReply = "\"http://10.0.0.1/\",\"one\"";
const std::optional<std::string> kSecondReply = "\"http://10.0.0.2/\",\"two\"";

struct Case {
  const char* what;
  std::string stream;
  bool fails_at_end;
  InputEnd end;
  std::vector<std::optional<std::string>> replies;
  int dropped;
};

// clang-format off
const Case kCases[] = {
    // what, stream, fails at end, end, replies, dropped
    {"a page and a change", kFirst + kSecond, false, InputEnd::kClosed,
     {kFirstReply, kSecondReply}, 0},
    {"the browser reports no page", kFirst + kNoPage, false, InputEnd::kClosed,
     {kFirstReply, std::nullopt}, 0},
    {"a message that is no report clears the page", kFirst + kNotJson + kSecond, false,
     InputEnd::kClosed, {kFirstReply, std::nullopt, kSecondReply}, 1},
    {"the stream ends inside a frame", kFirst + kSecond.substr(0, 7), false, InputEnd::kClosed,
     {kFirstReply}, 0},
    {"nothing at all", "", false, InputEnd::kClosed, {}, 0},
    {"an oversized frame is skipped, clears the page, and the next one is read",
     kFirst + kOversized + kSecond, false, InputEnd::kClosed,
     {kFirstReply, std::nullopt, kSecondReply}, 1},
    {"oversized frames one after another", kOversized + kOversized + kFirst, false,
     InputEnd::kClosed, {std::nullopt, std::nullopt, kFirstReply}, 2},
    {"the stream ends inside an oversized frame", kFirst + kOversizedLengthOnly + "abc", false,
     InputEnd::kClosed, {kFirstReply, std::nullopt}, 1},
    {"a read error", kFirst, true, InputEnd::kReadFailed, {kFirstReply}, 0},
};
// clang-format on

TEST(HostInputTest, PublishesTheReplyOfEveryReportUntilTheStreamEnds) {
  for (const Case& c : kCases)
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
      Outcome outcome = ReadAll({c.stream, piece, c.fails_at_end});
      EXPECT_EQ(outcome.end, c.end) << c.what << ", pieces of " << piece;
      EXPECT_EQ(outcome.replies, c.replies) << c.what << ", pieces of " << piece;
      EXPECT_EQ(outcome.dropped, c.dropped) << c.what << ", pieces of " << piece;
    }
}

// Chromium under its "system" proxy setting: the system is asked once for
// each connection the reports carry, however often the page's title changes,
// and its answer decides whether the browser's address is given.
TEST(HostInputTest, AsksTheSystemOncePerConnection) {
  auto report = [](const char* id, const char* title) {
    return NativeFrame(std::string(R"({"url":"http://h.test/","title":")") + title +
                       R"(","connection":{"id":")" + id +
                       R"(","ip":"10.0.0.7","fromCache":false,"proxySetting":"system"}})");
  };
  ScriptedStream stream{report("1", "a") + report("1", "b") + report("2", "b"), 1 << 20};
  int asked = 0;
  bool proxy = false;
  std::vector<std::string> replies;
  ReadReports([&](char* buffer, std::size_t size) { return stream.Read(buffer, size); },
              [&](const std::optional<PageAnswers>& answers) {
                replies.push_back(answers->reply);
                // The system names a proxy from the second connection on.
                proxy = true;
              },
              {}, {},
              [&] {
                ++asked;
                return SystemProxy{proxy, proxy ? "a proxy" : "none"};
              });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(replies,
            (std::vector<std::string>{"\"http://10.0.0.7/\",\"a\"", "\"http://10.0.0.7/\",\"b\"",
                                      "\"http://h.test/\",\"b\""}));
}

}  // namespace
