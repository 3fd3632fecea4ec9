// Peers of the local DDE that fail: hung server processes, sockets of dead
// servers, and clients that send what the wire forbids or nothing at all.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dde_test_server.h"
#include "fake_browser_process.h"
#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_names_file.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/dde/dde_socket.h"
#include "platform/ddeml.h"
#include "runtime_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kTopic = "WWW_GetWindowInfo";

long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* listing = opendir(dir.c_str())) {
    while (dirent* entry = readdir(listing))
      if (entry->d_name[0] != '.') names.insert(entry->d_name);
    closedir(listing);
  }
  return names;
}

class PeerFaults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DdeInitialize(&client_, nullptr, 0), DMLERR_NO_ERROR); }
  void TearDown() override { DdeUninitialize(client_); }

  DdeConvHandle Connect(const std::string& service) {
    return DdeConnect(client_, DdeCreateStringHandle(client_, service.c_str(), CP_WINANSI),
                      DdeCreateStringHandle(client_, kTopic, CP_WINANSI), nullptr);
  }
  std::string Request(DdeConvHandle conv) {
    std::optional<std::vector<char>> reply =
        DdeClientTransaction(conv, DdeCreateStringHandle(client_, "0xFFFFFFFF", CP_WINANSI),
                             CF_TEXT, XTYP_REQUEST, 2000);
    return reply ? std::string(reply->data()) : "(no data)";
  }
  std::unique_ptr<FakeBrowserProcess> StartBrowser(const std::string& service,
                                                   const std::string& reply) {
    auto browser = std::make_unique<FakeBrowserProcess>(
        std::vector<std::string>{"--service", service, "--reply", reply});
    EXPECT_TRUE(browser->WaitReady());
    return browser;
  }
  // A socket in the rendezvous directory that nobody listens on any more,
  // dated long ago so that it is asked before every live instance.
  void MakeDeadInstance(const std::string& name) {
    ASSERT_TRUE(dde::PrepareRendezvous(runtime_.Rendezvous()));
    std::string path = runtime_.Rendezvous() + "/" + name + dde::kSocketSuffix;
    { dde::UniqueFd dead = dde::ListenAt(path); }
    const timespec long_ago[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), long_ago, AT_SYMLINK_NOFOLLOW), 0);
  }

  PrivateRuntimeDir runtime_;
  DdeInstId client_ = 0;
};

// ---------------------------------------------------------------------------
// A server process that hangs (stopped, as by Ctrl-Z or a debugger) still
// takes connections into its socket's backlog but never answers them. It is
// the oldest instance, so it would be asked first.

struct HungCase {
  const char* name;
  const char* hung_service;
  bool hide_its_names;  // as a server that does not publish its names
  bool costs_the_time_out;
};

void PrintTo(const HungCase& c, std::ostream* os) { *os << c.name; }

class HungInstance : public PeerFaults, public ::testing::WithParamInterface<HungCase> {};

TEST_P(HungInstance, CostsAConnectOnlyWhenItMayOfferTheService) {
  auto hung = StartBrowser(GetParam().hung_service, "\"http://hung/\"");
  ASSERT_EQ(kill(hung->Pid(), SIGSTOP), 0);
  if (GetParam().hide_its_names) {
    std::vector<std::string> sockets = dde::InstanceSockets(runtime_.Rendezvous());
    ASSERT_EQ(sockets.size(), 1u);
    ASSERT_EQ(unlink(dde::NamesPathOf(sockets[0]).c_str()), 0);
  }
  auto live = StartBrowser("Browser", "\"http://live/\"");

  auto start = Clock::now();
  DdeConvHandle conv = Connect("Browser");
  long elapsed = MillisecondsSince(start);
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(Request(conv), "\"http://live/\"");
  if (GetParam().costs_the_time_out) {
    EXPECT_GE(elapsed, static_cast<long>(kDdeConnectTimeoutMs));
    EXPECT_LT(elapsed, static_cast<long>(kDdeConnectTimeoutMs) + 1500);
  } else {
    EXPECT_LT(elapsed, static_cast<long>(kDdeConnectTimeoutMs) / 4) << "the hung one was asked";
  }
  DdeDisconnect(conv);
}

INSTANTIATE_TEST_SUITE_P(Table, HungInstance,
                         ::testing::Values(HungCase{"OfAnotherService", "Other", false, false},
                                           HungCase{"OfTheSameService", "browser", false, true},
                                           HungCase{"WithoutANamesFile", "Other", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Sockets of dead servers

TEST_F(PeerFaults, AHundredDeadServersAreSkippedAndRemovedByTheClient) {
  DdeTestServer live({"Browser"}, [](const DdeCallbackEvent& event) {
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept() : DdeAnswer::Data("live");
  });
  ASSERT_TRUE(live.Ok());
  for (int i = 0; i < 100; ++i) MakeDeadInstance("dead-" + std::to_string(i));
  ASSERT_EQ(dde::InstanceSockets(runtime_.Rendezvous()).size(), 101u);

  auto start = Clock::now();
  DdeConvHandle conv = Connect("Browser");
  EXPECT_LT(MillisecondsSince(start), 1000);
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(Request(conv), "live");
  EXPECT_EQ(dde::InstanceSockets(runtime_.Rendezvous()).size(), 1u);
  DdeDisconnect(conv);
}

// Dead servers that published other names are never met by a client that
// asks for its own service; the next server to start clears them away.
TEST_F(PeerFaults, DeadServersOfOtherServicesAreRemovedWhenAServerStarts) {
  for (int i = 0; i < 100; ++i) {
    std::string name = "dead-" + std::to_string(i);
    MakeDeadInstance(name);
    ASSERT_TRUE(
        dde::PublishNames(runtime_.Rendezvous() + "/" + name + dde::kSocketSuffix, {"Other"}));
  }
  ASSERT_EQ(FilesIn(runtime_.Rendezvous()).size(), 200u);
  EXPECT_EQ(Connect("Browser"), nullptr);
  EXPECT_EQ(FilesIn(runtime_.Rendezvous()).size(), 200u) << "a client asked them";

  DdeTestServer live({"Browser"}, [](const DdeCallbackEvent&) { return DdeAnswer::Accept(); });
  ASSERT_TRUE(live.Ok());
  std::set<std::string> left = FilesIn(runtime_.Rendezvous());
  ASSERT_EQ(left.size(), 2u);
  std::string socket = dde::InstanceSockets(runtime_.Rendezvous()).at(0);
  EXPECT_EQ(left.count(socket.substr(socket.rfind('/') + 1)), 1u);
  EXPECT_EQ(dde::PublishedNames(socket), std::vector<std::string>{"Browser"});
}

// ---------------------------------------------------------------------------
// Clients that break the wire, or say nothing: the server drops them
// without asking its callback, and goes on serving everyone else.

std::string Number(std::uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

struct HostileClientCase {
  const char* name;
  std::string bytes;
  bool refused;  // a refusal comes before the end; otherwise the end alone
};

void PrintTo(const HostileClientCase& c, std::ostream* os) { *os << c.name; }

class HostileClients : public PeerFaults,
                       public ::testing::WithParamInterface<HostileClientCase> {};

TEST_P(HostileClients, AreDroppedAndTheServerGoesOn) {
  std::atomic<int> connects{0};
  DdeTestServer server({"Browser"}, [&](const DdeCallbackEvent& event) {
    if (event.Type == XTYP_CONNECT) ++connects;
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept() : DdeAnswer::Data("page");
  });
  ASSERT_TRUE(server.Ok());
  std::string socket = dde::InstanceSockets(runtime_.Rendezvous()).at(0);
  dde::UniqueFd hostile = dde::ConnectTo(socket);
  ASSERT_TRUE(hostile.Valid());
  ASSERT_TRUE(dde::SendAll(hostile.Get(), GetParam().bytes, dde::DeadlineIn(1000)));

  // The server ends it at once: what it sent, then the end of the stream.
  std::string received;
  auto deadline = Clock::now() + std::chrono::seconds(2);
  for (;;) {
    pollfd entry = {hostile.Get(), POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 2000), 1) << "still open";
    if (!dde::ReceiveSome(hostile.Get(), received)) break;
    ASSERT_LT(Clock::now(), deadline);
  }
  EXPECT_EQ(received, GetParam().refused ? dde::EncodeMessage(dde::RefuseMessage{}) : "");
  EXPECT_EQ(connects, 0);

  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(Request(conv), "page");
  DdeDisconnect(conv);
}

std::string ConnectFrame(std::uint32_t version) {
  return dde::EncodeMessage(dde::ConnectMessage{version, CP_WINANSI, "Browser", kTopic});
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileClients,
    ::testing::Values(
        HostileClientCase{"LengthOverTheMaximum", Number(dde::kMaxFrameLength + 1) + '\x01', false},
        HostileClientCase{"LengthOfFourGigabytes", Number(0xFFFFFFFFu), false},
        HostileClientCase{"ZeroLength", Number(0), false},
        HostileClientCase{"UnknownType", Number(1) + '\x07', false},
        HostileClientCase{"ServerMessageFromAClient", dde::EncodeMessage(dde::AcceptMessage{0}),
                          false},
        HostileClientCase{"RequestBeforeConnect",
                          dde::EncodeMessage(dde::RequestMessage{1, CF_TEXT, "0xFFFFFFFF"}), false},
        HostileClientCase{"ConnectWithNamesTooLong",
                          Number(4 + 4 + 4 + 300 + 4 + 1) + '\x01' + Number(1) + Number(1004) +
                              Number(300) + std::string(300, 'x') + Number(0),
                          false},
        HostileClientCase{"OtherProtocolVersion", ConnectFrame(2), true},
        HostileClientCase{"Garbage", "GET / HTTP/1.0\r\n\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A client that connects and never says a word holds nobody up and is
// dropped once the handshake time-out has passed.
TEST_F(PeerFaults, ASilentClientIsDroppedAfterTheHandshakeTimeOut) {
  DdeTestServer server({"Browser"}, [](const DdeCallbackEvent& event) {
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept() : DdeAnswer::Data("page");
  });
  ASSERT_TRUE(server.Ok());
  auto start = Clock::now();
  dde::UniqueFd silent = dde::ConnectTo(dde::InstanceSockets(runtime_.Rendezvous()).at(0));
  ASSERT_TRUE(silent.Valid());

  DdeConvHandle conv = Connect("Browser");
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(Request(conv), "page");
  EXPECT_LT(MillisecondsSince(start), 1000);

  pollfd entry = {silent.Get(), POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 7000), 1) << "never dropped";
  std::string received;
  EXPECT_FALSE(dde::ReceiveSome(silent.Get(), received)) << "not the end of the stream";
  EXPECT_EQ(received, "");
  EXPECT_GE(MillisecondsSince(start), 4900);
  DdeDisconnect(conv);
}

}  // namespace
