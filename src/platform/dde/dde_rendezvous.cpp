#include "platform/dde/dde_rendezvous.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <tuple>

namespace dde {
namespace {

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

struct Candidate {
  timespec modified;
  std::string path;
};

bool OlderFirst(const Candidate& a, const Candidate& b) {
  return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.path) <
         std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.path);
}

}  // namespace

std::string RendezvousPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/dde";
  return "/tmp/dde-" + std::to_string(geteuid());
}

RendezvousState CheckRendezvous(const std::string& dir) {
  struct stat info;
  if (lstat(dir.c_str(), &info) != 0)
    return errno == ENOENT ? RendezvousState::kMissing : RendezvousState::kUnsafe;
  bool ours = S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
  return ours ? RendezvousState::kSafe : RendezvousState::kUnsafe;
}

bool PrepareRendezvous(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return CheckRendezvous(dir) == RendezvousState::kSafe;
}

std::vector<std::string> InstanceSockets(const std::string& dir) {
  std::vector<Candidate> found;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return {};
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (!EndsWith(name, kSocketSuffix)) continue;
    Candidate candidate{{}, dir + "/" + name};
    struct stat info;
    if (lstat(candidate.path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    candidate.modified = info.st_mtim;
    found.push_back(std::move(candidate));
  }
  closedir(listing);
  std::sort(found.begin(), found.end(), OlderFirst);
  std::vector<std::string> paths;
  for (Candidate& candidate : found) paths.push_back(std::move(candidate.path));
  return paths;
}

std::string NewInstanceName(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return dir + "/" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(now.tv_nsec);
}

}  // namespace dde
