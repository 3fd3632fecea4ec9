#include "platform/dde_rendezvous.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <unordered_set>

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

namespace {

std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

// The sockets among `names` for which `wanted` holds, oldest first.
template <class Wanted>
std::vector<std::string> SocketsAmong(const std::string& dir, const std::vector<std::string>& names,
                                      Wanted wanted) {
  std::vector<Candidate> found;
  for (const std::string& name : names) {
    if (!EndsWith(name, kSocketSuffix) || !wanted(name)) continue;
    Candidate candidate{{}, dir + "/" + name};
    struct stat info;
    if (lstat(candidate.path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    candidate.modified = info.st_mtim;
    found.push_back(std::move(candidate));
  }
  std::sort(found.begin(), found.end(), OlderFirst);
  std::vector<std::string> paths;
  for (Candidate& candidate : found) paths.push_back(std::move(candidate.path));
  return paths;
}

std::string WithoutSocketSuffix(const std::string& name) {
  return name.substr(0, name.size() - std::strlen(kSocketSuffix));
}

bool MakeFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string NamePath(const std::string& base, const std::string& service) {
  return base + "." + NameKey(service) + kNameSuffix;
}

}  // namespace

std::vector<std::string> InstanceSockets(const std::string& dir) {
  return SocketsAmong(dir, FileNames(dir), [](const std::string&) { return true; });
}

std::vector<std::string> InstanceSocketsFor(const std::string& dir, const std::string& service) {
  std::vector<std::string> names = FileNames(dir);
  std::unordered_set<std::string> present(names.begin(), names.end());
  const std::string name_ending = "." + NameKey(service) + kNameSuffix;
  return SocketsAmong(dir, names, [&](const std::string& socket) {
    std::string base = WithoutSocketSuffix(socket);
    return present.count(base + kPublishesSuffix) == 0 || present.count(base + name_ending) != 0;
  });
}

std::string NameKey(const std::string& service) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : service) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    hash = (hash ^ byte) * 1099511628211ull;
  }
  char key[kNameKeyLength + 1];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
  return key;
}

std::string InstanceBase(const std::string& socket_path) {
  return EndsWith(socket_path, kSocketSuffix) ? WithoutSocketSuffix(socket_path) : socket_path;
}

bool PublishNames(const std::string& base) { return MakeFile(base + kPublishesSuffix); }

bool PublishName(const std::string& base, const std::string& service) {
  return MakeFile(NamePath(base, service));
}

void WithdrawName(const std::string& base, const std::string& service) {
  unlink(NamePath(base, service).c_str());
}

void WithdrawPublishedNames(const std::string& dir, const std::string& base) {
  unlink((base + kPublishesSuffix).c_str());
  // BASE.KEY.name exactly, so that nothing of an instance whose base only
  // begins with this one goes.
  const std::string prefix = base.substr(base.rfind('/') + 1) + ".";
  const std::size_t length = prefix.size() + kNameKeyLength + std::strlen(kNameSuffix);
  for (const std::string& name : FileNames(dir)) {
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
        !EndsWith(name, kNameSuffix))
      continue;
    std::string key = name.substr(prefix.size(), kNameKeyLength);
    if (key.find_first_not_of("0123456789abcdef") == std::string::npos)
      unlink((dir + "/" + name).c_str());
  }
}

std::string NewInstanceName(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return dir + "/" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(now.tv_nsec);
}

}  // namespace dde
