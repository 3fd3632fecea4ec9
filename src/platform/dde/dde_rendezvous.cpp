#include "platform/dde/dde_rendezvous.h"

#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>

#include "platform/ascii.h"

namespace dde {
namespace {

struct Candidate {
  timespec modified;
  std::string path;
};

bool OlderFirst(const Candidate& a, const Candidate& b) {
  return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.path) <
         std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.path);
}

std::string Reason(int error) { return std::strerror(error); }

// What NewInstanceName and a suffix add to the directory at most: "/", a
// process id of up to 7 digits, "-", a count of up to 10, "-", nanoseconds
// of up to 9, and ".sock" or ".new".
constexpr std::size_t kLongestInstanceName = 1 + 7 + 1 + 10 + 1 + 9 + 5;
// A socket's path, without its NUL, in the address of a Unix socket.
constexpr std::size_t kLongestSocketPath = sizeof(sockaddr_un::sun_path) - 1;

struct UserEntry {
  std::string name;
  std::string home;
};

// What the user database holds of `uid`, if it knows it.
std::optional<UserEntry> UserOf(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  return UserEntry{entry.pw_name != nullptr ? entry.pw_name : "",
                   entry.pw_dir != nullptr ? entry.pw_dir : ""};
}

// "uid 1000 (alice)", or "uid 1000" for a uid the user database lacks.
std::string UserText(uid_t uid) {
  std::optional<UserEntry> user = UserOf(uid);
  return "uid " + std::to_string(uid) + (user ? " (" + user->name + ")" : "");
}

}  // namespace

std::string RendezvousPath() {
  // A runtime directory counts only as the login manager makes it: a real
  // directory of ours closed to others. One shared with other users (a
  // /tmp named by mistake) would let the first user there hold the place
  // of everyone else's.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && CheckRendezvous(runtime) == RendezvousState::kSafe)
    return std::string(runtime) + "/dde";
  const uid_t uid = geteuid();
  // The login manager's runtime directory, made by root, even when this
  // shell was not told of it.
  const std::string run_user = "/run/user/" + std::to_string(uid);
  if (CheckRendezvous(run_user) == RendezvousState::kSafe) return run_user + "/dde";
  std::optional<UserEntry> user = UserOf(uid);
  if (user && !user->home.empty() && user->home[0] == '/')
    return user->home + (user->home.back() == '/' ? ".dde" : "/.dde");
  return "/tmp/dde-" + std::to_string(uid);
}

RendezvousState CheckRendezvous(const std::string& dir) {
  struct stat info;
  if (lstat(dir.c_str(), &info) != 0)
    return errno == ENOENT ? RendezvousState::kMissing : RendezvousState::kUnsafe;
  bool ours = S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
  return ours ? RendezvousState::kSafe : RendezvousState::kUnsafe;
}

std::string RendezvousRefusal(const std::string& dir) {
  struct stat info;
  if (lstat(dir.c_str(), &info) != 0)
    return dir + (errno == ENOENT ? " does not exist" : " cannot be examined: " + Reason(errno));
  const std::string ours = UserText(geteuid());
  if (S_ISLNK(info.st_mode))
    return dir + " is a symlink of " + UserText(info.st_uid) + ", not a directory of " + ours;
  if (!S_ISDIR(info.st_mode))
    return dir + " is not a directory (it is a file of " + UserText(info.st_uid) + ")";
  if (info.st_uid != geteuid())
    return dir + " is a directory of " + UserText(info.st_uid) + ", not of " + ours;
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return dir + " is open to others (mode " + mode + "; it must be 0700)";
  }
  if (dir.size() + kLongestInstanceName > kLongestSocketPath)
    return dir + " is a path of " + std::to_string(dir.size()) +
           " bytes, too long for the sockets in it (a socket's path holds at most " +
           std::to_string(kLongestSocketPath) + " bytes, and their names add up to " +
           std::to_string(kLongestInstanceName) + "): use a folder with a shorter path";
  return {};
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
    if (!ascii::EndsWith(name, kSocketSuffix)) continue;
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

std::string NewInstanceName(const std::string& dir) { return dir + "/" + NewInstanceBaseName(); }

std::string NewInstanceBaseName() {
  static std::atomic<unsigned> counter{0};
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(now.tv_nsec);
}

}  // namespace dde
