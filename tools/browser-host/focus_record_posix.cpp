#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "focus_record.h"
#include "platform/ascii.h"
#include "platform/dde/dde_rendezvous.h"

namespace {

constexpr const char* kEntrySuffix = ".host";

// Earlier or later, as the modification times of two entries say.
bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool OursAndPrivate(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The focus time of the living host whose entry is `path`, or false when
// that entry is no living host's of ours. An unlocked entry is a dead
// host's: it is removed.
bool LivingEntryTime(const std::string& path, struct timespec& time) {
  posix::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd.Valid() || fstat(fd.Get(), &info) != 0 || !OursAndPrivate(info)) return false;
  if (flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) {
    unlink(path.c_str());
    return false;
  }
  if (errno != EWOULDBLOCK) return false;
  time = info.st_mtim;
  return true;
}

}  // namespace

FocusRecord::FocusRecord(const std::string& rendezvous_dir) : folder_(rendezvous_dir + "/focus") {
  if (dde::CheckRendezvous(rendezvous_dir) != dde::RendezvousState::kSafe) return;
  // Made under another name and locked before it is renamed into place, so
  // that no reader ever sees it unlocked and takes it for a dead host's.
  std::string name = dde::NewInstanceName(folder_);
  std::string making = name + dde::kSettingUpSuffix;
  posix::UniqueFd fd;
  // The last host to end removes the folder: made again should that have
  // happened between making it and making the entry.
  for (int attempt = 0; attempt < 2 && !fd.Valid(); ++attempt) {
    if (!dde::PrepareRendezvous(folder_)) return;
    fd.Reset(open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  }
  if (!fd.Valid()) return;
  // Never focused yet: older than any focus.
  const struct timespec never[2] = {{0, 0}, {0, 0}};
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || futimens(fd.Get(), never) != 0 ||
      rename(making.c_str(), (name + kEntrySuffix).c_str()) != 0) {
    unlink(making.c_str());
    return;
  }
  fd_ = std::move(fd);
  path_ = name + kEntrySuffix;
}

FocusRecord::~FocusRecord() {
  if (!fd_.Valid()) return;
  unlink(path_.c_str());
  fd_.Reset();
  // Fails while other hosts' entries are there, as it should.
  rmdir(folder_.c_str());
}

void FocusRecord::Focused() {
  if (!fd_.Valid()) return;
  // The time since boot, not the wall clock: a clock set back must not make
  // a later focus look older.
  struct timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  const struct timespec times[2] = {now, now};
  futimens(fd_.Get(), times);
}

bool FocusRecord::InFront() const {
  struct stat own;
  if (!fd_.Valid() || fstat(fd_.Get(), &own) != 0) return true;
  DIR* folder = opendir(folder_.c_str());
  if (folder == nullptr) return true;
  bool in_front = true;
  while (struct dirent* entry = readdir(folder)) {
    std::string path = folder_ + "/" + entry->d_name;
    if (!ascii::EndsWith(path, kEntrySuffix) || path == path_) continue;
    struct timespec other;
    if (LivingEntryTime(path, other) && Later(other, own.st_mtim)) in_front = false;
  }
  closedir(folder);
  return in_front;
}
