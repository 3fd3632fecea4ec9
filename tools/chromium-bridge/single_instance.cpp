#include "single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

namespace bridge {

SingleInstance::SingleInstance(const std::string& dir, const std::string& name) {
  // The file is never removed: unlinking a lock file lets two holders in.
  std::string path = dir + "/" + name + ".lock";
  lock_file_.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock_file_.Valid()) return;
  if (flock(lock_file_.Get(), LOCK_EX | LOCK_NB) == 0)
    state_ = State::kFirst;
  else if (errno == EWOULDBLOCK)
    state_ = State::kAnotherRuns;
}

}  // namespace bridge
