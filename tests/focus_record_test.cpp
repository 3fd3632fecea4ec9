// Which of the user's browser hosts answers: the one whose browser's window
// got the focus last, among the living hosts, however their entries got
// there.
#include "focus_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "other_user.h"
#include "platform/dde/dde_rendezvous.h"
#include "temp_dir.h"

namespace {

class FocusRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dde::PrepareRendezvous(rendezvous_)); }

  // An entry as another host would leave it: `mode`, owned by `owner`,
  // focused an hour later than any of the test's own hosts.
  // Held locked (a living host's) while the descriptor it gives is open.
  int Entry(const std::string& name, mode_t mode, uid_t owner, bool locked) {
    std::string path = rendezvous_ + "/focus/" + name;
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
};

TEST_F(FocusRecordTest, TheBrowserFocusedLastIsInFrontBothWays) {
  FocusRecord firefox(rendezvous_);
  FocusRecord chromium(rendezvous_);
  // Neither focused yet: both answer, as lone hosts do.
  EXPECT_TRUE(firefox.InFront());
  EXPECT_TRUE(chromium.InFront());
  firefox.Focused();
  EXPECT_TRUE(firefox.InFront());
  EXPECT_FALSE(chromium.InFront());
  chromium.Focused();
  EXPECT_FALSE(firefox.InFront());
  EXPECT_TRUE(chromium.InFront());
  firefox.Focused();
  EXPECT_TRUE(firefox.InFront());
  EXPECT_FALSE(chromium.InFront());
}

TEST_F(FocusRecordTest, AHostThatEndedOrDiedCountsForNothing) {
  FocusRecord firefox(rendezvous_);
  firefox.Focused();
  {
    FocusRecord chromium(rendezvous_);
    chromium.Focused();
    EXPECT_FALSE(firefox.InFront());
  }
  EXPECT_TRUE(firefox.InFront()) << "after the other host ended";

  // A host killed before it could remove its entry: the lock went with it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* dead = new FocusRecord(rendezvous_);
    dead->Focused();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(rendezvous_ + "/focus")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "the dead host's entry is still there";
  EXPECT_TRUE(firefox.InFront()) << "after the other host died";
  entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(rendezvous_ + "/focus")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "the dead host's entry was not removed";
}

// Entries focused long after ours, each of which must not count.
TEST_F(FocusRecordTest, EntriesNotOfALivingHostOfOursAreIgnored) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give an entry another owner";
  FocusRecord ours(rendezvous_);
  ours.Focused();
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
    int fd =
        Entry(std::string("x-") + std::to_string(c.mode) + "-" + std::to_string(c.owner) + ".host",
              c.mode, c.owner, /*locked=*/true);
    EXPECT_TRUE(ours.InFront()) << c.what;
    close(fd);
  }
  // The check is no blanket refusal: the same entry of ours, closed to
  // others and held by a living host, does count.
  int fd = Entry("living.host", 0600, geteuid(), /*locked=*/true);
  EXPECT_FALSE(ours.InFront());
  close(fd);
  EXPECT_TRUE(ours.InFront()) << "its host is gone";
}

TEST_F(FocusRecordTest, AnUnsafeRendezvousLeavesEveryHostInFront) {
  ASSERT_EQ(chmod(rendezvous_.c_str(), 0755), 0);
  FocusRecord firefox(rendezvous_);
  FocusRecord chromium(rendezvous_);
  firefox.Focused();
  EXPECT_TRUE(chromium.InFront());
  EXPECT_FALSE(std::filesystem::exists(rendezvous_ + "/focus"));
}

}  // namespace
