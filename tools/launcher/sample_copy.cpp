/*
 * Copies a sample into a temporary name beside the target, forces it to disk, then hard-links it
 * to the target name, so the target appears only whole and only where no file of that name exists.
 * The temporary name is removed in every case.
 */
#include "sample_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace {

// Gives true at the end of input. Reads and writes cut short by a signal are retried, a partial
// write is finished in further writes, and a write of zero bytes counts as failure.
bool CopyBytes(int from, int to) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = write(to, buffer + written, static_cast<size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      written += put;
    }
  }
}

}  // namespace

bool CopySample(const std::string& sample, const std::string& target, std::string* error) {
  error->clear();
  const std::string fresh = target + ".new." + std::to_string(getpid());
  posix::UniqueFd from(open(sample.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.Valid()) {
    *error = "cannot read the sample " + sample + ": " + std::strerror(errno);
    return false;
  }
  // A name left by an earlier process with the same pid would make the O_EXCL open fail.
  unlink(fresh.c_str());
  posix::UniqueFd to(
      open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  const bool copied = to.Valid() && CopyBytes(from.Get(), to.Get()) && fsync(to.Get()) == 0;
  // errno is kept now and after link, because closing and unlinking may change it before the
  // message is made.
  const int copy_error = errno;
  to.Reset();
  // link() puts the whole copy in place only where no name is, unlike rename().
  const bool placed = copied && link(fresh.c_str(), target.c_str()) == 0;
  const int place_error = errno;
  unlink(fresh.c_str());
  if (placed) return true;
  // EEXIST means the target came to be there meanwhile: false with `error` left empty.
  if (copied && place_error == EEXIST) return false;
  *error = "cannot write " + target + ": " + std::strerror(copied ? place_error : copy_error);
  return false;
}
