// Published names in the rendezvous directory: a client passes over, with
// no connection at all, an instance whose published names lack the
// service, and still asks every instance that publishes none.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dde_test_server.h"
#include "platform/dde_rendezvous.h"
#include "platform/dde_socket.h"
#include "platform/ddeml.h"
#include "runtime_dir.h"

namespace {

constexpr const char* kTopic = "WWW_GetWindowInfo";

DdeCallback AcceptingAll() {
  return [](const DdeCallbackEvent& event) {
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept() : DdeAnswer::Data("page");
  };
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void MakeFile(const std::string& path) { std::ofstream{path}; }

// Waits for `flag` to be set by another thread; false after 5 s.
bool WaitForFlag(const std::atomic<bool>& flag) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!flag) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An instance of another implementation listening at BASE.sock that counts
// the clients that connect and hangs up on each at once.
class RawInstance {
 public:
  explicit RawInstance(const std::string& base) : listener_(dde::ListenAt(base + ".sock")) {
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd entry = {listener_.Get(), POLLIN, 0};
        if (poll(&entry, 1, 10) <= 0) continue;
        dde::UniqueFd client(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.Valid()) ++connections_;
      }
    });
  }
  ~RawInstance() {
    stop_ = true;
    thread_.join();
  }
  RawInstance(const RawInstance&) = delete;
  RawInstance& operator=(const RawInstance&) = delete;

  bool Listening() const { return listener_.Valid(); }
  int Connections() const { return connections_; }

 private:
  dde::UniqueFd listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

class PublishedNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DdeInitialize(&client_, nullptr, 0), DMLERR_NO_ERROR);
    ASSERT_TRUE(dde::PrepareRendezvous(dir_));
  }
  void TearDown() override { DdeUninitialize(client_); }

  bool Connects(const std::string& service) {
    DdeStringHandle name = DdeCreateStringHandle(client_, service.c_str(), CP_WINANSI);
    DdeStringHandle topic = DdeCreateStringHandle(client_, kTopic, CP_WINANSI);
    DdeConvHandle conv = DdeConnect(client_, name, topic, nullptr);
    if (conv != nullptr) DdeDisconnect(conv);
    return conv != nullptr;
  }
  PrivateRuntimeDir runtime_;
  std::string dir_ = runtime_.Rendezvous();
  DdeInstId client_ = 0;
};

TEST_F(PublishedNamesTest, AnInstanceIsFoundOnlyForTheNamesItOffers) {
  std::atomic<bool> add{false}, drop{false}, added{false}, dropped{false};
  DdeTestServer server({"Browser"}, AcceptingAll(), [&](DdeInstId inst) {
    auto handle = [inst](const char* text) {
      return DdeCreateStringHandle(inst, text, CP_WINANSI);
    };
    if (add && !added) added = DdeNameService(inst, handle("Second"), DNS_REGISTER);
    if (drop && !dropped) dropped = DdeNameService(inst, handle("browser"), DNS_UNREGISTER);
  });
  ASSERT_TRUE(server.Ok());
  ASSERT_EQ(dde::InstanceSockets(dir_).size(), 1u);
  EXPECT_EQ(dde::InstanceSocketsFor(dir_, "BROWSER").size(), 1u);
  EXPECT_TRUE(dde::InstanceSocketsFor(dir_, "Second").empty());

  add = true;
  ASSERT_TRUE(WaitForFlag(added));
  EXPECT_EQ(dde::InstanceSocketsFor(dir_, "second").size(), 1u);
  EXPECT_TRUE(Connects("Second"));

  drop = true;
  ASSERT_TRUE(WaitForFlag(dropped));
  EXPECT_TRUE(dde::InstanceSocketsFor(dir_, "Browser").empty());
  EXPECT_EQ(dde::InstanceSocketsFor(dir_, "Second").size(), 1u);
}

// Another implementation that follows doc/dde-wire.md: it is connected to
// for the names it publishes and never for others.
TEST_F(PublishedNamesTest, AClientDoesNotConnectToAnInstanceThatDoesNotOfferTheName) {
  std::string base = dir_ + "/other";
  MakeFile(base + ".names");
  MakeFile(base + "." + dde::NameKey("Browser") + ".name");
  RawInstance other(base);
  ASSERT_TRUE(other.Listening());

  EXPECT_FALSE(Connects("Elsewhere"));
  EXPECT_EQ(other.Connections(), 0);
  EXPECT_FALSE(Connects("browser"));  // it hangs up, but it was asked
  EXPECT_EQ(other.Connections(), 1);
}

TEST_F(PublishedNamesTest, AnInstanceThatPublishesNothingIsAskedForEveryName) {
  RawInstance older(dir_ + "/older");
  ASSERT_TRUE(older.Listening());
  EXPECT_FALSE(Connects("Anything"));
  EXPECT_EQ(older.Connections(), 1);
}

// The dead instance's socket, marker and names go; so does nothing of an
// instance whose base merely begins with the dead one's.
TEST_F(PublishedNamesTest, ADeadInstancesNamesGoWithItsSocket) {
  std::string dead = dir_ + "/dead";
  { dde::UniqueFd gone = dde::ListenAt(dead + ".sock"); }
  std::vector<std::string> files = {dead + ".names", dead + "." + dde::NameKey("Browser") + ".name",
                                    dead + "." + dde::NameKey("Other") + ".name"};
  for (const std::string& file : files) MakeFile(file);
  std::string neighbour = dir_ + "/dead.x." + dde::NameKey("Browser") + ".name";
  MakeFile(neighbour);

  EXPECT_FALSE(Connects("Browser"));
  EXPECT_FALSE(Exists(dead + ".sock"));
  for (const std::string& file : files) EXPECT_FALSE(Exists(file)) << file;
  EXPECT_TRUE(Exists(neighbour));
}

TEST_F(PublishedNamesTest, KeysIgnoreTheCaseOfAsciiLettersOnly) {
  EXPECT_EQ(dde::NameKey("NetScape"), dde::NameKey("NETSCAPE"));
  EXPECT_NE(dde::NameKey("\xc0"), dde::NameKey("\xe0"));
  EXPECT_NE(dde::NameKey("Browser"), dde::NameKey("Browser2"));
  EXPECT_EQ(dde::NameKey("").size(), dde::kNameKeyLength);
}

}  // namespace
