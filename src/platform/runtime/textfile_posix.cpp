// The text-file reader on POSIX files, with advisory locks for the sharing
// rule.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/textfile_os.h"
#include "platform/textfile.h"

namespace {

struct ErrnoMapping {
  int error_number;
  int code;
};

// How each errno reads as a Windows code; anything not listed is
// kGeneralFailure, so no raw errno can pass for one of these codes.
constexpr ErrnoMapping kErrnoToCode[] = {
    {ENOENT, kFileNotFound},          {ENOTDIR, kInvalidFilename}, {ENAMETOOLONG, kInvalidFilename},
    {ELOOP, kInvalidFilename},        {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},          {EPERM, kAccessDenied},      {EISDIR, kAccessDenied},
    {EROFS, kAccessDenied},           {ENOMEM, kNotEnoughMemory},  {EIO, kReadFault},
    {EWOULDBLOCK, kSharingViolation},
};

// A shared lock of both kinds, so that a writer holding either an
// open-file-description (fcntl) lock or a flock lock keeps us out.
int LockShared(int fd) {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0)
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) return errno;
  return 0;
}

// Only a regular file is read, as where the name can only be a file: a
// directory, a FIFO or a device in its place (one that never ends, such as
// /dev/zero, or never answers) is refused as access denied.
int CheckRegularFile(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : EACCES;
}

}  // namespace

int IoErrorCodeFromErrno(int error_number) {
  for (const ErrnoMapping& m : kErrnoToCode)
    if (m.error_number == error_number) return m.code;
  return kGeneralFailure;
}

namespace textfile_os {

std::intptr_t OpenForReading(const AnsiString& file_name) {
  // Not blocking, so that a FIFO in the file's place cannot hold the
  // program up before it is refused below.
  int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) RaiseInOutError(IoErrorCodeFromErrno(errno));
  int error = CheckRegularFile(fd);
  if (error == 0) error = LockShared(fd);
  if (error != 0) {
    ::close(fd);
    RaiseInOutError(IoErrorCodeFromErrno(error));
  }
  return fd;
}

std::size_t Read(std::intptr_t handle, char* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(static_cast<int>(handle), buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseInOutError(IoErrorCodeFromErrno(errno));
  return static_cast<std::size_t>(got);
}

void Close(std::intptr_t handle) {
  if (::close(static_cast<int>(handle)) != 0 && errno != EINTR)
    RaiseInOutError(IoErrorCodeFromErrno(errno));
}

void CloseQuietly(std::intptr_t handle) noexcept { ::close(static_cast<int>(handle)); }

}  // namespace textfile_os
