// Which of the user's browser hosts answers: the one whose browser's window
// got the focus last, among the living hosts, however their entries got
// there, and whatever else lies in (or in place of) their folder.
#include "focus_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "focus_record_checks.h"
#include "other_user.h"
#include "platform/dde/dde_rendezvous.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A host killed before it could remove its entry (the lock went with it),
// after its browser's window got the focus.
void LeaveADeadHost(const std::string& rendezvous) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* dead = new FocusRecord(rendezvous);
    FocusedNow(*dead);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
}

class FocusRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dde::PrepareRendezvous(rendezvous_)); }

  // An entry as another host would leave it: `mode`, owned by `owner`,
  // focused an hour later than any of the test's own hosts.
  // Held locked (a living host's) while the descriptor it gives is open.
  int Entry(const std::string& name, mode_t mode, uid_t owner, bool locked) {
    std::string path = folder_ + "/" + name;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    EXPECT_GE(fd, 0) << path;
    fchmod(fd, mode);
    EXPECT_EQ(fchown(fd, owner, owner), 0);
    struct timespec later;
    clock_gettime(CLOCK_BOOTTIME, &later);
    later.tv_sec += 3600;
    const struct timespec times[2] = {later, later};
    futimens(fd, times);
    if (locked) {
      EXPECT_EQ(flock(fd, LOCK_EX), 0);
    }
    return fd;
  }

  TempDir dir_;
  std::string rendezvous_ = dir_.Path("dde");
  std::string folder_ = rendezvous_ + "/focus";
};

TEST_F(FocusRecordTest, TheBrowserFocusedLastIsInFrontBothWays) {
  ExpectTheBrowserFocusedLastInFrontBothWays(rendezvous_);
}

TEST_F(FocusRecordTest, AHostThatEndedOrDiedCountsForNothing) {
  FocusRecord firefox(rendezvous_);
  FocusedNow(firefox);
  {
    FocusRecord chromium(rendezvous_);
    FocusedNow(chromium);
    EXPECT_FALSE(firefox.InFront());
  }
  EXPECT_TRUE(firefox.InFront()) << "after the other host ended";

  LeaveADeadHost(rendezvous_);
  EXPECT_EQ(Names(folder_).size(), 2u) << "the dead host's entry is still there";
  EXPECT_TRUE(firefox.InFront()) << "after the other host died";
  EXPECT_EQ(Names(folder_).size(), 1u) << "the dead host's entry was not removed";
}

TEST_F(FocusRecordTest, AHostStartedAgainKeepsItsBrowsersFocusTime) {
  ExpectAHostStartedAgainToKeepItsBrowsersFocusTime(rendezvous_);
}

// Another user's, or open to others, a symlink, a pipe: no host of ours
// made it, so it counts for nothing, and it is removed at the first
// reading, so that it costs nothing on the next. A folder is only passed.
TEST_F(FocusRecordTest, EntriesNotOfALivingHostOfOursCountForNothingAndGo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give an entry another owner";
  FocusRecord ours(rendezvous_);
  FocusedNow(ours);
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
  } cases[] = {
      {"another user's", 0600, kNobody},
      {"open to others", 0644, geteuid()},
      {"open to the group", 0660, geteuid()},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string("x-") + std::to_string(c.mode) + "-" + std::to_string(c.owner) + ".host";
    int fd = Entry(name, c.mode, c.owner, /*locked=*/true);
    EXPECT_TRUE(ours.InFront()) << c.what;
    EXPECT_FALSE(fs::exists(folder_ + "/" + name)) << c.what << ": not removed";
    close(fd);
  }
  const struct {
    const char* what;
    std::string name;
    bool made;
  } others[] = {
      {"a symlink", "link.host", symlink("/dev/null", (folder_ + "/link.host").c_str()) == 0},
      {"a pipe", "pipe.host", mkfifo((folder_ + "/pipe.host").c_str(), 0600) == 0},
  };
  ASSERT_EQ(mkdir((folder_ + "/folder.host").c_str(), 0700), 0);
  EXPECT_TRUE(ours.InFront());
  for (const auto& other : others) {
    ASSERT_TRUE(other.made) << other.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ + "/" + other.name)))
        << other.what << ": not removed";
  }
  EXPECT_TRUE(fs::is_directory(folder_ + "/folder.host")) << "a folder is left as it is";

  // The check is no blanket refusal: the same entry of ours, closed to
  // others and held by a living host, does count.
  int fd = Entry("living.host", 0600, geteuid(), /*locked=*/true);
  EXPECT_FALSE(ours.InFront());
  close(fd);
  EXPECT_TRUE(ours.InFront()) << "its host is gone";
}

TEST_F(FocusRecordTest, TheFolderRemovedIsMadeAgainWithEachHostsTime) {
  FocusRecord firefox(rendezvous_);
  FocusRecord chromium(rendezvous_);
  FocusedNow(chromium);
  FocusedNow(firefox);
  ASSERT_FALSE(chromium.InFront());
  // By a person, or a clean-up of the runtime directory.
  fs::remove_all(folder_);
  EXPECT_TRUE(firefox.InFront());
  EXPECT_FALSE(chromium.InFront()) << "Firefox had the focus last";
  EXPECT_EQ(Names(folder_).size(), 2u);
  struct stat info;
  ASSERT_EQ(lstat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  FocusedNow(chromium);
  EXPECT_FALSE(firefox.InFront());
  EXPECT_TRUE(chromium.InFront());
}

// The folder swapped for a symlink to another folder of entries: nothing
// there is read or removed, and the hosts answer as lone hosts do.
TEST_F(FocusRecordTest, AFolderSwappedForASymlinkLeadsNowhere) {
  FocusRecord firefox(rendezvous_);
  FocusRecord chromium(rendezvous_);
  FocusedNow(firefox);
  const std::string elsewhere = dir_.Path("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  // What a dead host of ours would leave, and a living one focused later.
  close(open((elsewhere + "/dead.host").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
  int living = open((elsewhere + "/living.host").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(living, 0);
  ASSERT_EQ(flock(living, LOCK_EX), 0);
  const std::set<std::string> there = Names(elsewhere);
  fs::remove_all(folder_);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder_.c_str()), 0);
  EXPECT_TRUE(firefox.InFront());
  EXPECT_TRUE(chromium.InFront());
  EXPECT_EQ(Names(elsewhere), there) << "an entry of the folder pointed to was touched";
  close(living);
}

// A folder unchanged for a while is read only for the living entries it
// held (so strays cost nothing more); an entry made or a host that died
// since is seen all the same, and the living ones' times are read anew.
TEST_F(FocusRecordTest, WhatTheFolderHeldIsReadAgainAtEachChange) {
  // The folder's status is trusted only once it has been unchanged for a
  // second: the kernel stamps changes from a clock of coarse ticks.
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
  FocusRecord firefox(rendezvous_);
  FocusRecord chromium(rendezvous_);
  FocusedNow(chromium);
  FocusedNow(firefox);
  settle();
  ASSERT_TRUE(firefox.InFront());
  ASSERT_FALSE(chromium.InFront());
  FocusedNow(chromium);
  EXPECT_FALSE(firefox.InFront()) << "a living entry's new time";
  {
    FocusRecord later(rendezvous_);
    FocusedNow(later);
    EXPECT_FALSE(chromium.InFront()) << "an entry made after the folder settled";
    settle();
    EXPECT_FALSE(chromium.InFront());
  }
  EXPECT_TRUE(chromium.InFront()) << "the entry of a host that ended";
  LeaveADeadHost(rendezvous_);
  EXPECT_TRUE(chromium.InFront()) << "the entry of a host that died";
  EXPECT_EQ(Names(folder_).size(), 2u);
}

TEST_F(FocusRecordTest, AnUnsafeRendezvousLeavesEveryHostInFront) {
  ASSERT_EQ(chmod(rendezvous_.c_str(), 0755), 0);
  FocusRecord firefox(rendezvous_);
  FocusRecord chromium(rendezvous_);
  FocusedNow(firefox);
  EXPECT_TRUE(chromium.InFront());
  EXPECT_FALSE(fs::exists(folder_));
}

}  // namespace
