/*
 * Tests the DDE library end to end over Unix stream sockets. Clients made with DdeInitialize
 * connect with DdeConnect, send requests with DdeClientTransaction and end with DdeDisconnect. The
 * peers are in-process DdeTestServer instances, servers that write the wire format by hand
 * (RawServer, raw listeners, forked children) and processes that became another user. The
 * DdemlTest fixture gives each of its tests one client instance and helpers that make string
 * handles and strip the NUL the library appends. Servers create the rendezvous directory, so tests
 * without a DdeTestServer call PrepareRendezvous first, and timing tests check that no peer holds
 * a call past its time-out.
 */
#include "platform/ddeml.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dde_test_server.h"
#include "other_user.h"
#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/dde/dde_socket.h"
#include "runtime_dir.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
// The topic that Answering accepts and that Connect uses by default; kItem is the item that
// Request asks for by default.
constexpr const char* kTopic = "WWW_GetWindowInfo";
constexpr const char* kItem = "0xFFFFFFFF";

// Truncates to whole milliseconds, so time-out bounds compare against a value that is never
// rounded up.
long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits for `flag` to be set by another thread; false after 5 s.
bool WaitForFlag(const std::atomic<bool>& flag) {
  // Polls every millisecond instead of using a condition variable; the flags are set from server
  // callbacks and hooks running on other threads.
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!flag) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A callback that accepts the topic and answers every request with `reply`.
DdeCallback Answering(std::string reply, std::atomic<int>* connects = nullptr) {
  // Captures the reply by value, so the callback stays valid after Answering returns. When
  // `connects` is given, it counts every connect event, including ones whose topic is then
  // refused.
  return [reply, connects](const DdeCallbackEvent& event) {
    if (event.Type == XTYP_CONNECT) {
      if (connects != nullptr) ++*connects;
      return DdeCompareNames(event.Topic, kTopic) == 0 ? DdeAnswer::Accept() : DdeAnswer::Refuse();
    }
    return event.Type == XTYP_REQUEST ? DdeAnswer::Data(reply) : DdeAnswer::Refuse();
  };
}

// Creates one client instance before each test and frees it after. A test that uninitializes
// client_ itself must initialize it again, because TearDown frees it regardless.
class DdemlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DdeInitialize(&client_, nullptr, 0), DMLERR_NO_ERROR); }
  void TearDown() override { DdeUninitialize(client_); }

  // Each call makes a new handle in the client's instance. Handles made from another instance are
  // refused (see StringHandlesAreAnsiTextsOfAtMost255Bytes).
  DdeStringHandle Name(const std::string& text) {
    return DdeCreateStringHandle(client_, text.c_str(), CP_WINANSI);
  }
  // Returns nullptr when no instance accepts; DdeGetLastError(client_) then tells why.
  DdeConvHandle Connect(const std::string& service, const std::string& topic = kTopic) {
    return DdeConnect(client_, Name(service), Name(topic), nullptr);
  }
  // The reply without the NUL the library appends, after checking it is
  // there.
  std::optional<std::string> Request(DdeConvHandle conv, unsigned timeout_ms = 2000,
                                     const std::string& item = kItem) {
    // Passes CF_TEXT as the format, which the server sees as 1 (see ConnectRequestAndDisconnect).
    // A nullopt reply means a failed or timed-out request.
    std::optional<std::vector<char>> reply =
        DdeClientTransaction(conv, Name(item), CF_TEXT, XTYP_REQUEST, timeout_ms);
    if (!reply) return std::nullopt;
    // Only the last byte is removed, so NULs inside the server's data are kept. Example: 24 bytes
    // of data come back as 25 bytes and leave as 24.
    EXPECT_FALSE(reply->empty());
    EXPECT_EQ(reply->back(), '\0');
    return std::string(reply->begin(), reply->end() - 1);
  }
  // False both when the handle is no longer known (the query fails) and when the library reports
  // the conversation as not connected.
  bool Connected(DdeConvHandle conv) {
    DdeConvInfo info{};
    return DdeQueryConvInfo(conv, &info) && info.Connected;
  }

  PrivateRuntimeDir runtime_;
  DdeInstId client_ = 0;
};

// Covers the whole life of one conversation and the order of callback events the server sees.
TEST_F(DdemlTest, ConnectRequestAndDisconnect) {
  std::mutex mutex;
  std::vector<std::string> seen;
  std::atomic<bool> disconnected{false};
  DdeTestServer server({"Browser"}, [&](const DdeCallbackEvent& event) {
    std::lock_guard<std::mutex> lock(mutex);
    switch (event.Type) {
      case XTYP_CONNECT:
        seen.push_back("connect " + event.Service + " " + event.Topic);
        return DdeAnswer::Accept();
      case XTYP_REQUEST:
        seen.push_back("request " + event.Item + " " + std::to_string(event.Format));
        // The 24 counts the 23 written characters plus the literal's own terminating NUL. The data
        // therefore holds an embedded NUL and ends in a NUL, and both must reach the client
        // unchanged.
        return DdeAnswer::Data(std::string("\"http://host/\",\"T\"\0tail", 24));
      case XTYP_DISCONNECT:
        disconnected = true;
        break;
    }
    return DdeAnswer::Refuse();
  });
  ASSERT_TRUE(server.Ok());

  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);
  DdeConvInfo info{};
  ASSERT_TRUE(DdeQueryConvInfo(conv, &info));
  // A plain Accept() gives format 0; compare Accept(7) in the next test.
  EXPECT_EQ(info.Format, 0u);
  EXPECT_TRUE(info.Connected);
  EXPECT_EQ(info.Service, "Browser");
  EXPECT_EQ(info.Topic, kTopic);

  // Two requests on one conversation check that the conversation stays usable after a reply.
  EXPECT_EQ(Request(conv), std::string("\"http://host/\",\"T\"\0tail", 24));
  EXPECT_EQ(Request(conv), std::string("\"http://host/\",\"T\"\0tail", 24));
  EXPECT_TRUE(DdeDisconnect(conv));
  // The server hears about the disconnect on its own thread, so the test waits for the flag
  // instead of checking at once.
  EXPECT_TRUE(WaitForFlag(disconnected));
  // After DdeDisconnect the handle is dead: queries, requests and a second disconnect all fail.
  EXPECT_FALSE(DdeQueryConvInfo(conv, &info));
  EXPECT_FALSE(Request(conv).has_value());
  EXPECT_FALSE(DdeDisconnect(conv));

  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(seen, (std::vector<std::string>{"connect Browser WWW_GetWindowInfo",
                                            "request 0xFFFFFFFF 1", "request 0xFFFFFFFF 1"}));
}

// The number given to Accept becomes the conversation's Format on the client side.
TEST_F(DdemlTest, TheServerNamesTheFormatOfTheConversation) {
  DdeTestServer server({"Browser"}, [](const DdeCallbackEvent& event) {
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept(7) : DdeAnswer::Refuse();
  });
  ASSERT_TRUE(server.Ok());
  DdeConvInfo info{};
  ASSERT_TRUE(DdeQueryConvInfo(Connect("Browser"), &info));
  EXPECT_EQ(info.Format, 7u);
}

// One row of the name table: the test name, the service the server registers, the service the
// client asks for, and whether a conversation should result.
struct NameCase {
  const char* name;
  const char* registered;
  const char* asked;
  bool reaches;
};

class ServiceNames : public DdemlTest, public ::testing::WithParamInterface<NameCase> {};

// Service names compare ASCII letters case-insensitively and every other
// byte exactly; the server sees the client's own spelling.
TEST_P(ServiceNames, CompareAsDdeNamesDo) {
  std::mutex mutex;
  std::string asked_for;
  // The callback accepts everything, so a refused row can only come from the service-name
  // comparison, never from the topic.
  DdeTestServer server({GetParam().registered}, [&](const DdeCallbackEvent& event) {
    std::lock_guard<std::mutex> lock(mutex);
    if (event.Type == XTYP_CONNECT) asked_for = event.Service;
    return DdeAnswer::Accept();
  });
  ASSERT_TRUE(server.Ok());
  DdeConvHandle conv = Connect(GetParam().asked);
  EXPECT_EQ(conv != nullptr, GetParam().reaches);
  if (GetParam().reaches) {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(asked_for, GetParam().asked);
  }
}

// Rows with bytes above 0x7F check that only ASCII letters are folded. The empty-name row checks
// that an empty service matches nothing.
INSTANTIATE_TEST_SUITE_P(Table, ServiceNames,
                         ::testing::Values(NameCase{"Same", "NetScape", "NetScape", true},
                                           NameCase{"Upper", "NetScape", "NETSCAPE", true},
                                           NameCase{"Lower", "NETSCAPE", "netscape", true},
                                           NameCase{"Longer", "Browser", "Browser2", false},
                                           NameCase{"TrailingBlank", "Browser", "Browser ", false},
                                           NameCase{"CyrillicCaseIsNotFolded", "\xc0\xc1",
                                                    "\xe0\xe1", false},
                                           NameCase{"CyrillicSame", "\xc0\xc1", "\xc0\xc1", true},
                                           NameCase{"Empty", "Browser", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The service lookup ignores case in "browser". The topic is checked by Answering's own
// DdeCompareNames call, so the longer topic is refused by the callback and Connect returns
// nullptr.
TEST_F(DdemlTest, TopicsCompareCaseInsensitivelyForServersToo) {
  DdeTestServer server({"Browser"}, Answering("page"));
  ASSERT_TRUE(server.Ok());
  EXPECT_NE(Connect("browser", "www_getwindowinfo"), nullptr);
  EXPECT_EQ(Connect("browser", "WWW_GetWindowInfo2"), nullptr);
}

// Instances are asked oldest first; the first that accepts wins. Sockets
// nobody listens on are skipped and removed, other files are left alone,
// and instances that do not offer the service are never asked.
TEST_F(DdemlTest, TheFirstLiveInstanceThatAcceptsWins) {
  // Directory entries are created before any server, so the stale socket and the plain file are
  // present when instances are listed.
  std::string dir = runtime_.Rendezvous();
  ASSERT_TRUE(dde::PrepareRendezvous(dir));
  std::string stale = dir + "/stale.sock";
  { dde::UniqueFd dead = dde::ListenAt(stale); }
  // Setting access and modification times to one second past the epoch makes the stale socket the
  // oldest entry, so it is tried before any live server.
  const timespec long_ago[2] = {{1, 0}, {1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), long_ago, AT_SYMLINK_NOFOLLOW), 0);
  // A regular file with a socket-like name must be skipped and kept, unlike the stale socket.
  std::string not_a_socket = dir + "/file.sock";
  std::ofstream(not_a_socket) << "x";

  // The servers start in this order, so refusing is older than second, and second is older than
  // third.
  std::atomic<int> other_asked{0}, refusing_asked{0}, second_asked{0}, third_asked{0};
  DdeTestServer other({"OtherService"}, Answering("other", &other_asked));
  DdeTestServer refusing({"Browser"}, [&](const DdeCallbackEvent&) {
    ++refusing_asked;
    return DdeAnswer::Refuse();
  });
  DdeTestServer second({"Browser"}, Answering("second", &second_asked));
  DdeTestServer third({"Browser"}, Answering("third", &third_asked));
  ASSERT_TRUE(other.Ok() && refusing.Ok() && second.Ok() && third.Ok());

  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(Request(conv), "second");
  EXPECT_EQ(other_asked, 0);
  // Refusing is asked once and refuses; second then accepts, so third is never asked. Other
  // registers a different service and is never asked at all.
  EXPECT_EQ(refusing_asked, 1);
  EXPECT_EQ(second_asked, 1);
  EXPECT_EQ(third_asked, 0);
  struct stat info;
  // The client removes the stale socket file it could not connect to.
  EXPECT_NE(lstat(stale.c_str(), &info), 0) << "the dead server's socket is still there";
  EXPECT_EQ(lstat(not_a_socket.c_str(), &info), 0);
}

// An instance that answers the connect with something else than accept or
// refuse, or not at all within the connect time-out, is passed over.
TEST_F(DdemlTest, AnInstanceThatAnswersTheConnectWronglyIsPassedOver) {
  // Each raw listener accepts any number of connections and sends its fixed answer in place of a
  // proper accept or refuse.
  std::string dir = runtime_.Rendezvous();
  ASSERT_TRUE(dde::PrepareRendezvous(dir));
  std::atomic<bool> stop{false};
  // Bound and dated before any server starts, so they are asked first.
  auto raw_instance = [&](const std::string& name, std::string answer) {
    // Held by shared_ptr so the listening socket stays open inside the thread after the lambda
    // returns.
    auto listener = std::make_shared<dde::UniqueFd>(dde::ListenAt(dir + "/" + name));
    const timespec long_ago[2] = {{1, 0}, {1, 0}};
    // Dated to one second past the epoch, so these three are tried before the good server, in name
    // order if the library breaks equal times by name.
    utimensat(AT_FDCWD, (dir + "/" + name).c_str(), long_ago, AT_SYMLINK_NOFOLLOW);
    return std::thread([&stop, listener, answer] {
      // Accepted sockets are kept open until the thread ends, so the client cannot notice a close
      // and must judge by the answer itself.
      std::vector<dde::UniqueFd> clients;
      while (!stop) {
        pollfd entry = {listener->Get(), POLLIN, 0};
        if (poll(&entry, 1, 10) <= 0) continue;
        clients.emplace_back(accept4(listener->Get(), nullptr, nullptr, SOCK_CLOEXEC));
        // With an empty answer nothing is sent, which makes the c-silent listener wait without
        // replying.
        dde::SendAll(clients.back().Get(), answer, dde::DeadlineIn(1000));
      }
    });
  };
  std::thread garbage = raw_instance("a-garbage.sock", "garbage!");
  // A well-formed request message is a valid frame, but the wrong reply to a connect.
  std::thread request =
      raw_instance("b-request.sock", dde::EncodeMessage(dde::RequestMessage{1, 1, "x"}));
  std::thread silent = raw_instance("c-silent.sock", "");
  {
    DdeTestServer good({"Browser"}, Answering("good"));
    ASSERT_TRUE(good.Ok());
    auto start = Clock::now();
    DdeConvHandle conv = Connect("Browser");
    // Only the connect is timed, not the request that follows.
    long elapsed = MillisecondsSince(start);
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(Request(conv), "good");
    // The silent listener costs at least one full connect time-out. The upper bound allows 1500 ms
    // on top, so the garbage and request listeners must not each cost a time-out as well.
    EXPECT_GE(elapsed, static_cast<long>(kDdeConnectTimeoutMs));
    EXPECT_LT(elapsed, static_cast<long>(kDdeConnectTimeoutMs) + 1500);
  }
  // Set only after good has gone, so the raw threads keep serving until the connect is done, and
  // then leave their poll loops within about 10 ms.
  stop = true;
  garbage.join();
  request.join();
  silent.join();
}

// The server accepts but answers every request with Later() and never posts a reply.
TEST_F(DdemlTest, AServerThatNeverAnswersGivesNothingAfterTheTimeOut) {
  DdeTestServer server({"Browser"}, [](const DdeCallbackEvent& event) {
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept() : DdeAnswer::Later();
  });
  ASSERT_TRUE(server.Ok());
  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);
  // A long time-out and then a short one check that each request keeps its own limit, and that
  // timing out does not end the conversation.
  for (unsigned timeout : {300u, 50u}) {
    auto start = Clock::now();
    EXPECT_FALSE(Request(conv, timeout).has_value());
    long elapsed = MillisecondsSince(start);
    // The time-out is reported as DMLERR_TIMEOUT. The elapsed time must reach the time-out but
    // stay within 500 ms of it.
    EXPECT_EQ(DdeGetLastError(client_), DMLERR_TIMEOUT);
    EXPECT_GE(elapsed, static_cast<long>(timeout));
    EXPECT_LT(elapsed, static_cast<long>(timeout) + 500);
    EXPECT_TRUE(Connected(conv));
  }
}

// The answer to a request that timed out arrives before the next request's
// answer; it must be dropped, not taken for the next one.
TEST_F(DdemlTest, ALateReplyIsNotTakenForTheNextRequestsAnswer) {
  // Guards put_off, which the callback writes and the hook reads.
  std::mutex mutex;
  std::optional<std::pair<DdeConvHandle, std::uint32_t>> put_off;
  std::atomic<bool> late_reply_sent{false};
  std::atomic<bool> release{false};
  DdeTestServer server(
      {"Browser"},
      [&](const DdeCallbackEvent& event) {
        // Connect is checked first, because a connect event carries no item to compare.
        if (event.Type == XTYP_CONNECT) return DdeAnswer::Accept();
        // A "slow" request is put off: its conversation and request id are saved so the hook can
        // answer it later.
        if (event.Item == "slow") {
          std::lock_guard<std::mutex> lock(mutex);
          put_off = {event.Conv, event.RequestId};
          return DdeAnswer::Later();
        }
        return DdeAnswer::Data("answer to " + event.Item);
      },
      [&](DdeInstId) {
        std::lock_guard<std::mutex> lock(mutex);
        if (put_off && release) {
          late_reply_sent =
              DdePostReply(put_off->first, put_off->second, DdeAnswer::Data("late answer to slow"));
          put_off.reset();
        }
      });
  ASSERT_TRUE(server.Ok());
  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);

  // Times out after 100 ms with the slow request still unanswered.
  EXPECT_FALSE(Request(conv, 100, "slow").has_value());
  // The late reply may be posted only now, after the client has given up on the slow request.
  release = true;
  ASSERT_TRUE(WaitForFlag(late_reply_sent));
  // The late answer reaches the client before this request's answer. The client must match replies
  // by request id and drop the old one; a second request then shows the stream stays in step.
  EXPECT_EQ(Request(conv, 2000, "next"), "answer to next");
  EXPECT_EQ(Request(conv, 2000, "after"), "answer to after");
}

// What a hostile or broken server sends after accepting the connect, in
// answer to the first request.
struct HostileCase {
  const char* name;
  std::function<std::string(std::uint32_t id)> reply;
  // When false, the server keeps the socket open and silent until RawServer's destructor sets
  // `stop`.
  bool close_after;  // the server then closes (or dies); else it stays silent
  unsigned error;    // DdeGetLastError
  bool still_open;   // whether the conversation survives
};

// Writes the value as four bytes, most significant first. Example: Number(5) gives 00 00 00 05,
// and Number(0xFFFFFFFF) gives four 0xFF bytes.
std::string Number(std::uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

// What a server written against the wire does once the first request has
// come: `client` is the conversation's socket, `id` the request's id; it
// should return soon after `stop` is set.
using RawAnswer = std::function<void(int client, std::uint32_t id, const std::atomic<bool>& stop)>;

// A server written against the wire directly: accepts one conversation and
// leaves the first request to `answer`.
class RawServer {
 public:
  // The listener is bound before the thread starts, so a client can find the socket as soon as the
  // constructor returns.
  RawServer(const std::string& path, RawAnswer answer) {
    listener_ = dde::ListenAt(path);
    // The thread serves exactly one connection. It waits up to 5 s for it and gives up quietly on
    // any failure before the first request.
    thread_ = std::thread([this, answer] {
      pollfd entry = {listener_.Get(), POLLIN, 0};
      if (poll(&entry, 1, 5000) <= 0) return;
      dde::UniqueFd client(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      std::string buffer;
      dde::Message message;
      if (dde::ReceiveMessage(client.Get(), buffer, dde::DeadlineIn(5000), message) !=
          dde::ReceiveStatus::kMessage)
        return;
      // Accepts any connect without looking at it, with format 0.
      dde::SendAll(client.Get(), dde::EncodeMessage(dde::AcceptMessage{0}), dde::DeadlineIn(1000));
      if (dde::ReceiveMessage(client.Get(), buffer, dde::DeadlineIn(5000), message) !=
          dde::ReceiveStatus::kMessage)
        return;
      // The second message is taken to be a request; its id is what the hostile replies echo or
      // change.
      answer(client.Get(), std::get<dde::RequestMessage>(message).id, stop_);
    });
  }
  // Answers the first request with the case's bytes.
  RawServer(const std::string& path, const HostileCase& hostile)
      : RawServer(path, [hostile](int client, std::uint32_t id, const std::atomic<bool>& stop) {
          // The case's bytes are sent in one piece. When close_after is true, returning ends the
          // thread and the client socket closes with it, so the client sees the stream end right
          // after those bytes.
          dde::SendAll(client, hostile.reply(id), dde::DeadlineIn(1000));
          if (hostile.close_after) return;
          while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }) {}
  // The thread uses `this`, so it is joined before any member is destroyed. An answer that never
  // checks `stop` would block here.
  ~RawServer() {
    stop_ = true;
    thread_.join();
  }

 private:
  dde::UniqueFd listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HostileServers : public DdemlTest, public ::testing::WithParamInterface<HostileCase> {};

// Each row sends bytes that break the protocol in one way. The client must give no data, report
// the row's error, and either keep or end the conversation as the row says.
TEST_P(HostileServers, GiveNoDataAndNeverHangPastTheTimeOut) {
  constexpr unsigned kTimeout = 1000;
  // No DdeTestServer runs here, so the directory has to be made for the raw socket.
  ASSERT_TRUE(dde::PrepareRendezvous(runtime_.Rendezvous()));
  RawServer server(runtime_.Rendezvous() + "/raw.sock", GetParam());
  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);

  auto start = Clock::now();
  EXPECT_FALSE(Request(conv, kTimeout).has_value());
  long elapsed = MillisecondsSince(start);
  EXPECT_EQ(DdeGetLastError(client_), GetParam().error);
  EXPECT_EQ(Connected(conv), GetParam().still_open);
  // A time-out must wait out the full limit. Any other error must be noticed within half of it,
  // that is, from the bytes themselves.
  if (GetParam().error == DMLERR_TIMEOUT)
    EXPECT_GE(elapsed, static_cast<long>(kTimeout));
  else
    EXPECT_LT(elapsed, static_cast<long>(kTimeout) / 2) << "noticed only at the time-out";
  EXPECT_LT(elapsed, static_cast<long>(kTimeout) + 500);
  // Once a conversation has ended, later requests fail at once with DMLERR_CONVERSATION_ENDED.
  if (!GetParam().still_open) {
    EXPECT_FALSE(Request(conv, kTimeout).has_value());
    EXPECT_EQ(DdeGetLastError(client_), DMLERR_CONVERSATION_ENDED);
  }
}

// Builds a frame through the real encoder, so the cases below can cut it or give it a wrong id.
std::string DataFrame(std::uint32_t id, const std::string& data) {
  return dde::EncodeMessage(dde::DataMessage{id, data});
}

// Frames begin with a four-byte length counting the bytes after it; UnknownType's length of 5
// covers one type byte and a four-byte id. DiesInTheBody cuts a frame of at least 14 bytes (4 of
// length, 10 of data) down to 12. FallsSilentInTheBody sends the same 12 bytes but keeps the
// socket open, which can only end in a time-out. Lengths above dde::kMaxFrameLength, including
// 0xFFFFFFFF, must be rejected without waiting for a body.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileServers,
    ::testing::Values(
        HostileCase{"ClosesWithoutAnswer", [](std::uint32_t) { return ""; }, true,
                    DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"DiesInTheLength", [](std::uint32_t) { return std::string("\0\0", 2); }, true,
                    DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"DiesInTheBody",
                    [](std::uint32_t id) { return DataFrame(id, "0123456789").substr(0, 12); },
                    true, DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"FallsSilentInTheBody",
                    [](std::uint32_t id) { return DataFrame(id, "0123456789").substr(0, 12); },
                    false, DMLERR_TIMEOUT, true},
        HostileCase{"LengthOneOverTheMaximum",
                    [](std::uint32_t id) {
                      return Number(dde::kMaxFrameLength + 1) + '\x05' + Number(id) + "data";
                    },
                    false, DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"LengthOfFourGigabytes",
                    [](std::uint32_t) { return Number(0xFFFFFFFFu) + '\x05'; }, false,
                    DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"ZeroLength", [](std::uint32_t) { return Number(0); }, false,
                    DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"UnknownType", [](std::uint32_t id) { return Number(5) + '\x63' + Number(id); },
                    false, DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"DataTooShortForItsId", [](std::uint32_t) { return Number(3) + '\x05' + "ab"; },
                    false, DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"AnswerToARequestNeverMade",
                    [](std::uint32_t id) { return DataFrame(id + 1, "x"); }, false,
                    DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"AcceptInMidConversation",
                    [](std::uint32_t) { return dde::EncodeMessage(dde::AcceptMessage{1}); }, false,
                    DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"Garbage", [](std::uint32_t) { return "HTTP/1.0 200 OK\r\n\r\nhello"; }, false,
                    DMLERR_CONVERSATION_ENDED, false},
        HostileCase{"Refusal",
                    [](std::uint32_t id) { return dde::EncodeMessage(dde::NoDataMessage{id}); },
                    false, DMLERR_NOTPROCESSED, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that answers the request with an endless stream of answers to
// an earlier request, which the client drops, for 20 s. The request's
// time-out holds all the same: it ends while the server still streams.
TEST_F(DdemlTest, AServerThatKeepsSendingDroppedAnswersCannotHoldTheRequestPastItsTimeOut) {
  // The server streams for far longer than the 500 ms request, so a request bounded only by
  // incoming data would still be running.
  constexpr auto kStreamFor = std::chrono::seconds(20);
  std::atomic<bool> stream_ended{false};
  std::atomic<long> frames_sent{0};
  ASSERT_TRUE(dde::PrepareRendezvous(runtime_.Rendezvous()));
  {
    RawServer server(runtime_.Rendezvous() + "/streaming.sock", [&](int client, std::uint32_t id,
                                                                    const std::atomic<bool>& stop) {
      // Id minus one names an earlier request, so the client reads each frame as a late reply and
      // drops it.
      std::string dropped = DataFrame(id - 1, "\"http://earlier/\",\"\"");
      // A deep socket buffer and bursts larger than it keep
      // data waiting for the client at every moment, however
      // late this thread gets the processor back.
      int depth = 4 << 20;
      // Asks for a 4 MiB send buffer. Any failure of setsockopt is ignored, since the large bursts
      // keep data queued either way.
      setsockopt(client, SOL_SOCKET, SO_SNDBUF, &depth, sizeof depth);
      constexpr int kBurst = 16384;
      std::string burst;
      // 16384 copies of the frame go out in one SendAll call, so a burst is counted only once it
      // has been fully sent.
      for (int i = 0; i < kBurst; ++i) burst += dropped;
      auto until = Clock::now() + kStreamFor;
      // Stops when the destructor sets stop, when 20 s have passed, or when SendAll fails because
      // the client closed or stalled for 1 s.
      while (!stop && Clock::now() < until && dde::SendAll(client, burst, dde::DeadlineIn(1000)))
        frames_sent += kBurst;
      stream_ended = true;
    });
    DdeConvHandle conv = Connect("Browser");
    ASSERT_NE(conv, nullptr);

    // The request must return by its own deadline even though readable data never runs out.
    EXPECT_FALSE(Request(conv, 500).has_value());
    // Checked right away: the stream must still be running when the request has already returned.
    EXPECT_FALSE(stream_ended) << "the request ran on until the server stopped streaming";
    EXPECT_EQ(DdeGetLastError(client_), DMLERR_TIMEOUT);
    EXPECT_GT(frames_sent, 0) << "the server never streamed";
    DdeDisconnect(conv);
  }
  // After DdeDisconnect and the RawServer destructor, the streaming loop has ended.
  EXPECT_TRUE(stream_ended) << "the server streams only while the client listens";
}

// A real process that dies half-way through its reply.
TEST_F(DdemlTest, AServerProcessDyingMidReplyGivesNoData) {
  // The child inherits the bound listener through fork, so it is created before forking.
  ASSERT_TRUE(dde::PrepareRendezvous(runtime_.Rendezvous()));
  dde::UniqueFd listener = dde::ListenAt(runtime_.Rendezvous() + "/dying.sock");
  std::string accept = dde::EncodeMessage(dde::AcceptMessage{0});
  // Half of a frame carrying 100000 data bytes: 50000 bytes, too short to hold even the data.
  std::string half = DataFrame(1, std::string(100000, 'x')).substr(0, 50000);
  pid_t pid = fork();
  if (pid == 0) {
    // Clears the descriptor's status flags, including O_NONBLOCK, so accept4 blocks until the
    // client connects.
    fcntl(listener.Get(), F_SETFL, 0);  // wait in accept for the client
    int client = accept4(listener.Get(), nullptr, nullptr, 0);
    char buffer[4096];
    // Each read stands for one message: the connect, then the request. A short buffer is enough,
    // since only their arrival matters.
    if (read(client, buffer, sizeof buffer) <= 0) _exit(1);  // the connect
    if (write(client, accept.data(), accept.size()) < 0) _exit(1);
    if (read(client, buffer, sizeof buffer) <= 0) _exit(1);  // the request
    if (write(client, half.data(), half.size()) < 0) _exit(1);
    // Killed by a signal right after the partial frame, so the client sees the stream end
    // mid-frame.
    raise(SIGKILL);
  }
  ASSERT_GT(pid, 0);
  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);
  EXPECT_FALSE(Request(conv, 5000).has_value());
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_CONVERSATION_ENDED);
  int status = 0;
  // WIFSIGNALED shows that the child reached the kill, and did not leave early through _exit(1).
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
}

// Runs each peer test as our own uid and as kNobody; Foreign() is true only for the other user.
class PeerUsers : public DdemlTest, public ::testing::WithParamInterface<uid_t> {
 protected:
  bool Foreign() const { return GetParam() != geteuid(); }
};

// A socket bound in our directory, served by a child that becomes another
// user before it listens (the uid the client sees is the listener's). The
// client must refuse it without sending a byte.
TEST_P(PeerUsers, TheClientRefusesAServerOfAnotherUser) {
  // The socket is bound by this process, so it sits in our directory, but it does not listen yet.
  ASSERT_TRUE(dde::PrepareRendezvous(runtime_.Rendezvous()));
  std::string path = runtime_.Rendezvous() + "/foreign.sock";
  dde::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string accept = dde::EncodeMessage(dde::AcceptMessage{0});
  int report[2];
  // The child reports its progress through this pipe. O_CLOEXEC together with closing the write
  // end in the parent lets the parent's read see end-of-file if the child exits early.
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // listen happens only after the uid change, so the peer credentials the client sees are those
    // of the other user.
    if (!BecomeUser(GetParam()) || listen(fd.Get(), 4) != 0) _exit(1);
    // 'L' tells the parent the socket is now listening, so Connect cannot race ahead of listen.
    if (write(report[1], "L", 1) != 1) _exit(1);
    int client = accept4(fd.Get(), nullptr, nullptr, 0);
    char buffer[512];
    ssize_t got = read(client, buffer, sizeof buffer);
    // 'D' means the client sent bytes, such as its connect message. 'N' means the client closed
    // without sending anything, which is what a foreign server must get.
    if (write(report[1], got > 0 ? "D" : "N", 1) != 1) _exit(1);
    if (got > 0 && write(client, accept.data(), accept.size()) < 0) _exit(1);
    // Waits until the parent kills it, so the socket stays open while the parent checks.
    pause();
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  close(report[1]);
  char c = 0;
  ASSERT_EQ(read(report[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');

  // A foreign listener must give nullptr; our own must give a conversation.
  DdeConvHandle conv = Connect("Browser");
  EXPECT_EQ(conv != nullptr, !Foreign());
  pollfd entry = {report[0], POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 5000), 1);
  ASSERT_EQ(read(report[0], &c, 1), 1);
  // The 5 s poll bounds the wait for the child's second report.
  EXPECT_EQ(c, Foreign() ? 'N' : 'D') << "what the server received";

  if (conv != nullptr) DdeDisconnect(conv);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(report[0]);
}

// Our server, reached through a hard link of its socket in a directory
// others may enter, by a child that became another user before it
// connects (the uid the server sees is the connecting one's).
TEST_P(PeerUsers, TheServerRefusesAClientOfAnotherUser) {
  // Counts connect events, to show that a foreign client never reaches the callback.
  std::atomic<int> connects{0};
  DdeTestServer server({"Browser"}, Answering("page", &connects));
  ASSERT_TRUE(server.Ok());
  std::vector<std::string> sockets = dde::InstanceSockets(runtime_.Rendezvous());
  ASSERT_EQ(sockets.size(), 1u);
  TempDir open_dir;
  // 0711 lets other users pass through the directory without listing it.
  ASSERT_EQ(chmod(open_dir.Path().c_str(), 0711), 0);
  std::string link_path = open_dir.Path("server.sock");
  // A hard link shares the server's socket inode, so the other user can reach our server without
  // entering our private rendezvous directory.
  ASSERT_EQ(link(sockets[0].c_str(), link_path.c_str()), 0);
  // chmod on the link changes the shared inode, so write permission no longer stops the other user
  // from connecting.
  ASSERT_EQ(chmod(link_path.c_str(), 0777), 0);
  // The connect message is encoded in the parent; the child only sends these bytes.
  std::string connect =
      dde::EncodeMessage(dde::ConnectMessage{dde::kProtocolVersion, CP_WINANSI, "Browser", kTopic});
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, link_path.c_str());

  pid_t pid = fork();
  if (pid == 0) {
    // Exit codes 10 to 13 mark setup or protocol failures, so only 0 (accepted) or 1 (closed or
    // failed) can match the expectation.
    if (!BecomeUser(GetParam())) _exit(10);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
    if (send(fd, connect.data(), connect.size(), MSG_NOSIGNAL) < 0) _exit(1);
    pollfd entry = {fd, POLLIN, 0};
    // A refused client must be closed on, not left waiting: poll must see readable input or
    // end-of-file within 5 s.
    if (poll(&entry, 1, 5000) != 1) _exit(12);
    char reply[16];
    ssize_t got = read(fd, reply, sizeof reply);
    // A read of zero means the server closed the connection, which is how a refusal looks here.
    if (got <= 0) _exit(1);                     // closed on us: refused
    _exit(got >= 5 && reply[4] == 2 ? 0 : 13);  // 2: the accept message
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // WIFEXITED is asserted first, so a crash in the child cannot pass as an exit code.
  EXPECT_EQ(WEXITSTATUS(status), Foreign() ? 1 : 0);
  EXPECT_EQ(connects, Foreign() ? 0 : 1) << "the callback was asked";
}

// Names the two rows after the user the peer runs as.
INSTANTIATE_TEST_SUITE_P(OursAndNobody, PeerUsers, ::testing::Values(geteuid(), kNobody),
                         [](const auto& info) {
                           return info.param == kNobody ? std::string("Nobody")
                                                        : std::string("SameUser");
                         });

// One way to spoil the rendezvous directory after a server has started in it; `spoil` gets the
// directory's path.
struct UnsafeDirCase {
  const char* name;
  std::function<void(const std::string& dir)> spoil;
};

class UnsafeRendezvous : public DdemlTest, public ::testing::WithParamInterface<UnsafeDirCase> {};

// With a live server inside, a directory that fails its checks is as if no
// server answered, and no new server uses it.
TEST_P(UnsafeRendezvous, IsRefusedByClientsAndServers) {
  // The first Connect shows the directory works before it is spoiled, so a later failure comes
  // from the spoiling.
  DdeTestServer live({"Browser"}, Answering("page"));
  ASSERT_TRUE(live.Ok());
  ASSERT_NE(Connect("Browser"), nullptr);
  GetParam().spoil(runtime_.Rendezvous());

  EXPECT_EQ(Connect("Browser"), nullptr);
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_UNSAFE_RENDEZVOUS);
  DdeTestServer refused({"Another"}, Answering("page"));
  EXPECT_FALSE(refused.Ok());
}

// Rows cover group or other permission bits, another owner, a symlink to a good directory, and a
// regular file in the directory's place. The chown row needs the rights to give files away.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsafeRendezvous,
    ::testing::Values(
        UnsafeDirCase{"OpenToOthers", [](const std::string& dir) { chmod(dir.c_str(), 0755); }},
        UnsafeDirCase{"OpenToTheGroup", [](const std::string& dir) { chmod(dir.c_str(), 0750); }},
        UnsafeDirCase{
            "OwnedByAnotherUser",
            [](const std::string& dir) { ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0); }},
        UnsafeDirCase{"SymlinkToAGoodDirectory",
                      [](const std::string& dir) {
                        // The directory keeps its contents under a new name, while the expected
                        // path becomes a symlink to it.
                        ASSERT_EQ(rename(dir.c_str(), (dir + "-real").c_str()), 0);
                        ASSERT_EQ(symlink((dir + "-real").c_str(), dir.c_str()), 0);
                      }},
        UnsafeDirCase{"NotADirectory",
                      [](const std::string& dir) {
                        ASSERT_EQ(rename(dir.c_str(), (dir + "-real").c_str()), 0);
                        // The path now names a regular file with one byte in it.
                        std::ofstream(dir) << "x";
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// A client alone must not create the rendezvous directory; the first server creates it with mode
// 0700.
TEST_F(DdemlTest, OnlyServersMakeTheDirectoryAndItIsPrivate) {
  // With no directory at all, connecting fails with DMLERR_NO_CONV_ESTABLISHED, not with
  // DMLERR_UNSAFE_RENDEZVOUS.
  EXPECT_EQ(Connect("Browser"), nullptr);
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_NO_CONV_ESTABLISHED);
  struct stat info;
  EXPECT_NE(lstat(runtime_.Rendezvous().c_str(), &info), 0);

  DdeTestServer server({"Browser"}, Answering("page"));
  ASSERT_TRUE(server.Ok());
  // lstat does not follow links, so this checks the path itself, not whatever it might point to.
  ASSERT_EQ(lstat(runtime_.Rendezvous().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// XDG_RUNTIME_DIR counts only as a login manager makes it: absolute, a real
// directory of ours closed to others. Anything else gives the place used
// without it (that of dde_rendezvous_test), the same for every way of being
// without it.
TEST(RendezvousPath, FollowsXdgRuntimeDirOnlyWhenItIsOursAndClosed) {
  // The variable's value is saved and restored at the end, so later tests see the environment
  // unchanged.
  const char* old = getenv("XDG_RUNTIME_DIR");
  std::string saved = old != nullptr ? old : "";
  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = dde::RendezvousPath();
  // The path used without XDG_RUNTIME_DIR must not lie under /tmp/.
  EXPECT_EQ(fallback.rfind("/tmp/", 0), std::string::npos) << fallback;

  TempDir dir;
  const std::string own = dir.Path("own");
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
  // An accepted runtime directory gets a "dde" subdirectory appended.
  EXPECT_EQ(dde::RendezvousPath(), own + "/dde");

  const std::string shared = dir.Path("shared"), open = dir.Path("open"), link = dir.Path("link"),
                    file = dir.Path("file"), theirs = dir.Path("theirs");
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  // Mode 01777 is world-writable with the sticky bit, like /tmp.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0750), 0);
  ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
  dir.Write("file", "");
  ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
  // Only root can give a directory to kNobody, so the another-user row is added only when chown
  // worked.
  const bool can_chown = geteuid() == 0 && chown(theirs.c_str(), kNobody, kNobody) == 0;
  struct Refused {
    const char* what;
    std::string value;
  };
  std::vector<Refused> refused = {
      {"missing", "/run/user/7"},
      {"relative", "relative/dir"},
      {"empty", ""},
      {"shared like /tmp", shared},
      {"open to the group", open},
      {"a symlink", link},
      {"a file", file},
  };
  // Every refused value must give exactly the same path as having no variable at all.
  if (can_chown) refused.push_back({"another user's", theirs});
  for (const Refused& c : refused) {
    setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
    EXPECT_EQ(dde::RendezvousPath(), fallback) << c.what;
  }
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(dde::RendezvousPath(), fallback);
  // The variable is set back only if it was set before; otherwise it stays unset, as it already
  // is.
  if (old != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

// Unregistering one service leaves the instance answering its other service, and ending the
// instance removes its socket.
TEST_F(DdemlTest, NameServiceDecidesWhatAnInstanceIsAskedFor) {
  std::atomic<bool> unregister{false}, unregistered{false};
  {
    // The hook runs DdeNameService on the server's own instance. The `unregistered` guard stops it
    // from running again once unregistering has succeeded.
    DdeTestServer server({"First", "Second"}, Answering("page"), [&](DdeInstId inst) {
      if (unregister && !unregistered) {
        unregistered =
            DdeNameService(inst, DdeCreateStringHandle(inst, "SECOND", CP_WINANSI), DNS_UNREGISTER);
      }
    });
    ASSERT_TRUE(server.Ok());
    EXPECT_NE(Connect("Second"), nullptr);
    unregister = true;
    // Waiting for the flag ensures that the next Connect happens after unregistering.
    ASSERT_TRUE(WaitForFlag(unregistered));
    EXPECT_EQ(Connect("Second"), nullptr);
    EXPECT_NE(Connect("First"), nullptr);
    // Unregistering one of two services must keep the instance's single socket.
    EXPECT_EQ(dde::InstanceSockets(runtime_.Rendezvous()).size(), 1u);
  }
  // The ended instance took its socket with it.
  DIR* dir = opendir(runtime_.Rendezvous().c_str());
  // The server went out of scope with the block above, so its socket should be gone.
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  closedir(dir);
  // Google Test builds the message only when the check fails, so front() is read only when names
  // is not empty.
  EXPECT_TRUE(names.empty()) << names.front();
}

// String handles hold at most 255 bytes, belong to the instance that made them, and die with a
// free or with that instance.
TEST_F(DdemlTest, StringHandlesAreAnsiTextsOfAtMost255Bytes) {
  // Any code page other than CP_WINANSI gives nullptr, as here.
  EXPECT_EQ(DdeCreateStringHandle(client_, "x", 1200), nullptr);
  // 256 bytes is one over the limit, while 255 bytes is accepted and read back whole.
  EXPECT_EQ(DdeCreateStringHandle(client_, std::string(256, 'x').c_str(), CP_WINANSI), nullptr);
  DdeStringHandle longest = Name(std::string(255, 'x'));
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(DdeQueryString(client_, longest), std::string(255, 'x'));
  EXPECT_EQ(DdeCmpStringHandles(Name("NetScape"), Name("NETSCAPE")), 0);
  EXPECT_LT(DdeCmpStringHandles(Name("a"), Name("B")), 0);
  // Bytes above 0x7F are compared exactly, so these two single-byte names differ.
  EXPECT_NE(DdeCmpStringHandles(Name("\xc0"), Name("\xe0")), 0);

  DdeStringHandle freed = Name("gone");
  EXPECT_TRUE(DdeFreeStringHandle(client_, freed));
  // Freeing the same handle twice fails the second time, and the freed handle can no longer be
  // read.
  EXPECT_FALSE(DdeFreeStringHandle(client_, freed));
  EXPECT_FALSE(DdeQueryString(client_, freed).has_value());

  DdeInstId other = 0;
  ASSERT_EQ(DdeInitialize(&other, nullptr, 0), DMLERR_NO_ERROR);
  DdeStringHandle foreign = DdeCreateStringHandle(other, "Browser", CP_WINANSI);
  // A handle from another instance makes DdeConnect fail with DMLERR_INVALIDPARAMETER, not with a
  // failed lookup.
  EXPECT_EQ(DdeConnect(client_, foreign, Name(kTopic), nullptr), nullptr);
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_INVALIDPARAMETER);
  DdeUninitialize(other);
  // Uninitializing an instance frees the handles it made.
  EXPECT_FALSE(DdeQueryString(other, foreign).has_value());
}

// Counts the entries of /proc/self/fd, which include the descriptor opendir itself opens. That
// entry appears in every count, so two counts can be compared.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

// Every socket the library holds is close-on-exec, and none outlives its
// conversation, its failed connect or its instance.
TEST_F(DdemlTest, LeavesNoDescriptorsBehind) {
  // Counted before the server starts, so the server's own sockets must also be gone by the final
  // count.
  int before = OpenDescriptors();
  {
    std::string dir = runtime_.Rendezvous();
    DdeTestServer server({"Browser"}, [](const DdeCallbackEvent& event) {
      if (event.Type == XTYP_CONNECT) return DdeAnswer::Accept();
      return event.Item == "slow" ? DdeAnswer::Later() : DdeAnswer::Data("page");
    });
    ASSERT_TRUE(server.Ok());
    // Thirty rounds make a small leak in any path add up to a difference in the count.
    for (int round = 0; round < 30; ++round) {
      { dde::UniqueFd dead = dde::ListenAt(dir + "/dead" + std::to_string(round) + ".sock"); }
      // Each round adds a dead socket, then fails a lookup for a service nobody offers, covering
      // the failed-connect path.
      EXPECT_EQ(Connect("Nobody"), nullptr);
      DdeConvHandle conv = Connect("Browser");
      ASSERT_NE(conv, nullptr);
      EXPECT_EQ(Request(conv), "page");
      // A 5 ms request to a service that never answers covers the time-out path.
      EXPECT_FALSE(Request(conv, 5, "slow").has_value());
      // Only round 0 checks close-on-exec: every descriptor that points at a socket must have
      // FD_CLOEXEC set.
      if (round == 0) {
        DIR* fds = opendir("/proc/self/fd");
        while (dirent* entry = readdir(fds)) {
          int fd = atoi(entry->d_name);
          char target[64] = {};
          std::string link = std::string("/proc/self/fd/") + entry->d_name;
          // readlink does not NUL-terminate; the zeroed buffer and the size minus one leave room
          // for the terminator.
          if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
              std::strncmp(target, "socket:", 7) == 0) {
            EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "socket descriptor " << fd;
          }
        }
        closedir(fds);
      }
      EXPECT_TRUE(DdeDisconnect(conv));
    }
    // This conversation is never disconnected, so DdeUninitialize must close its socket.
    DdeConvHandle left_open = Connect("Browser");
    EXPECT_NE(left_open, nullptr);
    // A new instance is made afterwards so that TearDown still has one to free.
    DdeUninitialize(client_);
    ASSERT_EQ(DdeInitialize(&client_, nullptr, 0), DMLERR_NO_ERROR);
  }
  // The server was destroyed when the block ended, so the count must match the one taken before it
  // started.
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
