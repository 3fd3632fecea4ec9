// The text-file reader on POSIX: codes from errno and the advisory locks.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/textfile.h"
#include "temp_dir.h"
#include "textfile_checks.h"

namespace {

using L = std::vector<std::string>;

TEST(TextFile, OpenFailuresCarryTheirCodeAndMessage) {
  TempDir dir;
  dir.Write("plain.txt", "x\n");
  mkdir(dir.Path("folder").c_str(), 0700);
  ExpectOpenFails(dir.Path("missing.txt"), 2, "File not found");
  ExpectOpenFails(dir.Path("plain.txt/below"), 3, "Invalid filename");
  ExpectOpenFails(dir.Path(std::string(5000, 'n')), 3, "Invalid filename");
  ExpectOpenFails(std::string("a\0b", 3), 3, "Invalid filename");
  ExpectOpenFails(dir.Path("folder"), 5, "File access denied");
  // Neither a FIFO without a writer (which would block the open) nor a
  // device that never ends is read.
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ExpectOpenFails(dir.Path("fifo"), 5, "File access denied");
  ASSERT_EQ(symlink("/dev/zero", dir.Path("zero").c_str()), 0);
  ExpectOpenFails(dir.Path("zero"), 5, "File access denied");
}

// Holding a write lock of either kind in another process keeps the file
// from being opened: code 32.
TEST(TextFile, FileWriteLockedByAnotherProcessGivesCode32) {
  TempDir dir;
  std::string path = dir.Write("locked.txt", "10.0.0.0/8\n");
  for (bool use_flock : {false, true}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
      int fd = open(path.c_str(), O_RDWR);
      int locked;
      if (use_flock) {
        locked = flock(fd, LOCK_EX);
      } else {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        locked = fcntl(fd, F_SETLK, &lock);
      }
      char byte = locked == 0 ? '1' : '0';
      (void)!write(ready[1], &byte, 1);
      pause();
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    ExpectOpenFails(path, 32, "I/O error 32");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(ReadAll(path), (L{"10.0.0.0/8"})) << "lock gone, file opens again";
  }
}

// What opening `path` raises for the user `uid`, run in a child that
// becomes that user: the error code, 0 when it opens, -1 when the child
// could not become the user.
int OpenCodeAs(uid_t uid, const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      _exit(255);
    try {
      TextFile file(path);
      file.Reset();
      _exit(0);
    } catch (const EInOutError& e) {
      _exit(e.Message() == IoErrorMessage(e.ErrorCode) ? e.ErrorCode : 254);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Another user than root meets the file's mode: a file only its owner may
// read, or one in a folder closed to others, is "File access denied".
TEST(TextFile, AFileTheUserMayNotReadGivesCode5) {
  constexpr uid_t kNobody = 65534;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  std::string readable = dir.Write("readable.txt", "10.0.0.0/8\n");
  std::string own = dir.Write("own.txt", "10.0.0.0/8\n");
  ASSERT_EQ(chmod(readable.c_str(), 0644), 0);
  ASSERT_EQ(chmod(own.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.Path("closed").c_str(), 0700), 0);
  std::string inside_closed = dir.Write("closed/f.txt", "10.0.0.0/8\n");
  ASSERT_EQ(chmod(inside_closed.c_str(), 0644), 0);

  EXPECT_EQ(OpenCodeAs(kNobody, readable), 0);
  EXPECT_EQ(OpenCodeAs(kNobody, own), 5);
  EXPECT_EQ(OpenCodeAs(kNobody, inside_closed), 5);
  EXPECT_EQ(OpenCodeAs(geteuid(), own), 0);
}

TEST(IoErrorCodeFromErrno, UnknownErrnoNeverLeaksThrough) {
  EXPECT_EQ(IoErrorCodeFromErrno(ENOENT), 2);
  EXPECT_EQ(IoErrorCodeFromErrno(EMFILE), 4);
  EXPECT_EQ(IoErrorCodeFromErrno(EISDIR), 5);
  // errno 2..5 mean other things than the Windows codes 2..5.
  EXPECT_EQ(IoErrorCodeFromErrno(EINTR), 31);
  EXPECT_EQ(IoErrorCodeFromErrno(ESRCH), 31);
  EXPECT_EQ(IoErrorCodeFromErrno(EXDEV), 31);
}

}  // namespace
