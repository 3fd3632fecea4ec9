#include "single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace bridge {

SingleInstance::SingleInstance(const std::string& dir, const std::string& name) {
  // The file is never removed: unlinking a lock file lets two holders in.
  std::string path = dir + "/" + name + ".lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
    state_ = State::kFirst;
  else if (errno == EWOULDBLOCK)
    state_ = State::kAnotherRuns;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace bridge
