// The text-file reader on POSIX: codes from errno and the advisory locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/textfile.h"
#include "temp_dir.h"

namespace {

using L = std::vector<std::string>;

std::vector<std::string> ReadAll(const std::string& path) {
  TextFile file(path);
  file.Reset();
  std::vector<std::string> lines;
  while (!file.Eof()) lines.push_back(file.ReadLn());
  file.Close();
  return lines;
}

struct OpenFailure {
  const char* name;
  int code;
  const char* message;
};

void ExpectOpenFails(const std::string& path, int code, const std::string& message) {
  TextFile file(path);
  try {
    file.Reset();
    FAIL() << "opened " << path;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, code);
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(TextFile, OpenFailuresCarryTheirCodeAndMessage) {
  TempDir dir;
  dir.Write("plain.txt", "x\n");
  mkdir(dir.Path("folder").c_str(), 0700);
  ExpectOpenFails(dir.Path("missing.txt"), 2, "File not found");
  ExpectOpenFails(dir.Path("plain.txt/below"), 3, "Invalid filename");
  ExpectOpenFails(dir.Path(std::string(5000, 'n')), 3, "Invalid filename");
  ExpectOpenFails(std::string("a\0b", 3), 3, "Invalid filename");
  ExpectOpenFails(dir.Path("folder"), 5, "File access denied");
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
