#include "platform/dde/dde_names_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dde_test_server.h"
#include "platform/dde/dde_rendezvous.h"
#include "runtime_dir.h"
#include "temp_dir.h"

namespace {

using Names = std::vector<std::string>;

TEST(NamesFile, LiesBesideItsSocket) {
  EXPECT_EQ(dde::NamesPathOf("/run/user/1/dde/42-0-7.sock"), "/run/user/1/dde/42-0-7.names");
}

TEST(NamesFile, ReadsBackWhatWasPublished) {
  TempDir dir;
  std::string socket = dir.Path("a.sock");
  for (const Names& names : {Names{"Browser"}, Names{"A", "b c", "\xc0\xc1"}, Names{}}) {
    ASSERT_TRUE(dde::PublishNames(socket, names));
    EXPECT_EQ(dde::PublishedNames(socket), names);
  }
  struct stat info;
  ASSERT_EQ(stat(dde::NamesPathOf(socket).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Names no list can hold leave no file at all, so the instance is asked for
// everything rather than for a wrong list.
TEST(NamesFile, NamesThatCannotBeListedLeaveNoFile) {
  TempDir dir;
  std::string socket = dir.Path("a.sock");
  ASSERT_TRUE(dde::PublishNames(socket, {"Browser"}));
  EXPECT_FALSE(dde::PublishNames(socket, {"Browser", "two\nlines"}));
  EXPECT_EQ(dde::PublishedNames(socket), std::nullopt);
  ASSERT_TRUE(dde::PublishNames(socket, {"Browser"}));
  EXPECT_FALSE(dde::PublishNames(socket, Names(300, std::string(255, 'n'))));
  EXPECT_EQ(dde::PublishedNames(socket), std::nullopt);
}

struct UnusableCase {
  const char* name;
  std::function<void(const std::string& path)> make;
};

class UnusableNamesFile : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableNamesFile, CountsAsNoList) {
  TempDir dir;
  std::string socket = dir.Path("a.sock");
  GetParam().make(dde::NamesPathOf(socket));
  EXPECT_EQ(dde::PublishedNames(socket), std::nullopt);
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableNamesFile,
    ::testing::Values(
        UnusableCase{"Missing", [](const std::string&) {}},
        UnusableCase{"CutShort", [](const std::string& p) { Write(p, "Browser\nOth"); }},
        UnusableCase{"TooLarge",
                     [](const std::string& p) {
                       Write(p, std::string(dde::kMaxNamesFileSize, 'x') + "\n");
                     }},
        UnusableCase{"Directory", [](const std::string& p) { mkdir(p.c_str(), 0700); }},
        UnusableCase{"Fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }},
        UnusableCase{"Symlink",
                     [](const std::string& p) {
                       Write(p + ".real", "Browser\n");
                       ASSERT_EQ(symlink((p + ".real").c_str(), p.c_str()), 0);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// A server keeps its list up to date as it registers and unregisters names,
// and takes it along when it ends.
TEST(NamesFile, FollowsTheNameService) {
  PrivateRuntimeDir runtime;
  std::atomic<int> step{0};
  std::atomic<bool> done{false};
  {
    DdeTestServer server(
        {"First", "Second", "first"}, [](const DdeCallbackEvent&) { return DdeAnswer::Accept(); },
        [&](DdeInstId inst) {
          if (step == 1 && !done) {
            DdeNameService(inst, DdeCreateStringHandle(inst, "SECOND", CP_WINANSI), DNS_UNREGISTER);
            DdeNameService(inst, DdeCreateStringHandle(inst, "Third", CP_WINANSI), DNS_REGISTER);
            done = true;
          }
        });
    ASSERT_TRUE(server.Ok());
    std::string socket = dde::InstanceSockets(runtime.Rendezvous()).at(0);
    EXPECT_EQ(dde::PublishedNames(socket), (Names{"First", "Second"}));
    step = 1;
    while (!done) usleep(1000);
    EXPECT_EQ(dde::PublishedNames(socket), (Names{"First", "Third"}));
  }
  EXPECT_TRUE(dde::InstanceSockets(runtime.Rendezvous()).empty());
  EXPECT_EQ(rmdir(runtime.Rendezvous().c_str()), 0) << "files left behind";
}

}  // namespace
