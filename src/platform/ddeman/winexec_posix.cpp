#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/ascii.h"
#include "platform/winexec.h"

extern char** environ;

namespace {

struct ErrnoResult {
  int error_number;
  unsigned result;
};

// How each errno of a failed start reads as a Windows result; anything not
// listed is kExecGeneralFailure.
constexpr ErrnoResult kErrnoToResult[] = {
    {ENOENT, kExecFileNotFound},       {ENOTDIR, kExecPathNotFound},
    {ENAMETOOLONG, kExecPathNotFound}, {ELOOP, kExecPathNotFound},
    {EACCES, kExecAccessDenied},       {EPERM, kExecAccessDenied},
    {EISDIR, kExecAccessDenied},       {ENOMEM, kExecNotEnoughMemory},
    {E2BIG, kExecNotEnoughMemory},     {EAGAIN, kExecOutOfResources},
    {ENOEXEC, kExecBadFormat},
};

unsigned ResultForErrno(int error_number) {
  for (const ErrnoResult& entry : kErrnoToResult)
    if (entry.error_number == error_number) return entry.result;
  return kExecGeneralFailure;
}

using ascii::IsBlank;

// The programs we started that have not been collected yet.
std::mutex started_mutex;
std::vector<pid_t> started;

// posix_spawn's attributes and file actions, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    ok_ = posix_spawnattr_init(&attributes_) == 0;
    ok_ = posix_spawn_file_actions_init(&actions_) == 0 && ok_;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ok_ =
        ok_ &&
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                   POSIX_SPAWN_SETSIGDEF) == 0 &&
        posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool Ok() const { return ok_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  bool ok_;
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

std::vector<std::string> SplitCommandLine(const char* command_line) {
  std::vector<std::string> words;
  if (command_line == nullptr) return words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (const char* p = command_line; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (IsBlank(*p) && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word.push_back(*p);
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

namespace {

bool Missing(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// The directories posix_spawnp searches: PATH, or the C library's default
// path when PATH is unset.
std::string SearchPath() {
  if (const char* path = std::getenv("PATH")) return path;
  std::string path(confstr(_CS_PATH, nullptr, 0), '\0');
  if (!path.empty()) confstr(_CS_PATH, path.data(), path.size());
  return path.c_str();
}

// True when every file that posix_spawnp would try to run for `file` is
// missing, so that the start could only fail with ENOENT. A few stat calls
// tell that, where a start attempt clones the whole process first; for a
// listed browser that is not running this happens on every tick. Any other
// answer (a file that exists, a denied or overlong path) is left to the
// real start, which alone knows how it ends.
bool NothingToStart(const std::string& file) {
  if (file.find('/') != std::string::npos) return Missing(file);
  std::string path = SearchPath();
  if (file.size() > NAME_MAX || path.size() >= PATH_MAX - 1) return false;
  for (std::size_t begin = 0;;) {
    std::size_t end = path.find(':', begin);
    std::string dir = path.substr(begin, end == std::string::npos ? end : end - begin);
    // An empty entry stands for the current directory.
    if (!Missing(dir.empty() ? file : dir + "/" + file)) return false;
    if (end == std::string::npos) return true;
    begin = end + 1;
  }
}

unsigned Start(const char* command_line) {
  std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty() || words[0].empty()) return kExecFileNotFound;
  if (NothingToStart(words[0])) return kExecFileNotFound;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (!setup.Ok()) return kExecOutOfResources;
  std::lock_guard<std::mutex> lock(started_mutex);
  started.reserve(started.size() + 1);  // so recording the child cannot fail
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], setup.Actions(), setup.Attributes(), argv.data(), environ);
  if (rc != 0) return ResultForErrno(rc);
  started.push_back(pid);
  return kExecStarted;
}

}  // namespace

void CollectEndedPrograms() {
  std::lock_guard<std::mutex> lock(started_mutex);
  for (auto it = started.begin(); it != started.end();) {
    pid_t rc = waitpid(*it, nullptr, WNOHANG);
    // ECHILD: someone else collected it (or SIGCHLD is ignored).
    bool gone = rc == *it || (rc < 0 && errno == ECHILD);
    it = gone ? started.erase(it) : std::next(it);
  }
}

bool WinExecFindsNothing(const char* command_line) {
  std::vector<std::string> words = SplitCommandLine(command_line);
  return words.empty() || words[0].empty() || NothingToStart(words[0]);
}

unsigned WinExec(const char* command_line, unsigned /*show*/) {
  CollectEndedPrograms();
  try {
    return Start(command_line);
  } catch (const std::bad_alloc&) {
    return kExecNotEnoughMemory;
  }
}
