#include "platform/textfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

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

struct CodeMessage {
  int code;
  const char* message;
};

constexpr CodeMessage kCodeMessages[] = {
    {kFileNotFound, "File not found"},
    {kInvalidFilename, "Invalid filename"},
    {kTooManyOpenFiles, "Too many open files"},
    {kAccessDenied, "File access denied"},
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

AnsiString IoErrorMessage(int code) {
  for (const CodeMessage& m : kCodeMessages)
    if (m.code == code) return m.message;
  return Format("I/O error %d", code);
}

void RaiseInOutError(int code) { throw EInOutError(code, IoErrorMessage(code)); }

TextFile::TextFile(AnsiString file_name) : file_name_(std::move(file_name)) {}

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::Reset() {
  if (fd_ >= 0) Close();
  // A name with a NUL byte cannot name a file.
  if (file_name_.find('\0') != AnsiString::npos) RaiseInOutError(kInvalidFilename);
  // Not blocking, so that a FIFO in the file's place cannot hold the
  // program up before it is refused below.
  int fd = ::open(file_name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) RaiseInOutError(IoErrorCodeFromErrno(errno));
  int error = CheckRegularFile(fd);
  if (error == 0) error = LockShared(fd);
  if (error != 0) {
    ::close(fd);
    RaiseInOutError(IoErrorCodeFromErrno(error));
  }
  fd_ = fd;
  buffer_.resize(kBufferSize);
  pos_ = end_ = 0;
  at_end_ = false;
}

void TextFile::RequireOpen() const {
  // Windows reports reading an unopened file as code 103.
  if (fd_ < 0) RaiseInOutError(103);
}

bool TextFile::Fill() {
  if (pos_ < end_) return true;
  if (at_end_) return false;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseInOutError(IoErrorCodeFromErrno(errno));
  pos_ = 0;
  end_ = static_cast<size_t>(got);
  at_end_ = got == 0;
  return got > 0;
}

bool TextFile::Eof() {
  RequireOpen();
  return !Fill() || buffer_[pos_] == kCtrlZ;
}

AnsiString TextFile::ReadLn() {
  RequireOpen();
  AnsiString line;
  while (Fill()) {
    const char* start = buffer_.data() + pos_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    size_t span = newline ? static_cast<size_t>(newline - start) : end_ - pos_;
    size_t old_size = line.size();
    line.append(start, span);
    if (std::memchr(start, '\r', span) != nullptr)
      line.erase(std::remove(line.begin() + old_size, line.end(), '\r'), line.end());
    pos_ += span;
    if (newline) {
      ++pos_;
      break;
    }
  }
  return line;
}

void TextFile::Close() {
  RequireOpen();
  int fd = fd_;
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (::close(fd) != 0 && errno != EINTR) RaiseInOutError(IoErrorCodeFromErrno(errno));
}
