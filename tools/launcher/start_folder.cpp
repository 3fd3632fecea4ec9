/*
 * Finds and checks the private folder Korvalin runs in, keeps a lock file there as the claim for
 * each desktop, and makes the symbolic links in it. Open must come first: it sets the path and the
 * folder descriptor that Claim, Link and Enter all use. Each name is therefore resolved relative
 * to the folder that passed the owner and mode check, not through its path again. Where only
 * computes the path and touches nothing.
 */
#include "start_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "decimal_text.h"

namespace {

bool IsAbsolute(const char* variable) { return variable != nullptr && variable[0] == '/'; }

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string HostName() {
  char name[256] = {};
  // One byte is held back, so the zeroed buffer stays terminated when the name is cut short.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

// Where the folder is, and whether its parents may have to be made.
std::string FolderPath(bool* make_parents) {
  *make_parents = false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsAbsolute(runtime)) return std::string(runtime) + "/korvalin";
  const std::string run_user = "/run/user/" + std::to_string(geteuid());
  struct stat info;
  // lstat, not stat: a link named /run/user/UID does not count, and the folder must be a real one
  // owned by the effective user.
  if (lstat(run_user.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid())
    return run_user + "/korvalin";
  // A home folder may be shared by several machines: one folder each.
  *make_parents = true;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = IsAbsolute(cache) ? cache : std::string(home ? home : "") + "/.cache";
  // For HOME=/home/a, no XDG_CACHE_HOME and the host name box, this gives
  // /home/a/.cache/korvalin-box.
  return base + "/korvalin-" + HostName();
}

}  // namespace

std::string StartFolder::Where() {
  bool make_parents = false;
  return FolderPath(&make_parents);
}

bool StartFolder::Open(std::string* error) {
  bool make_parents = false;
  path_ = FolderPath(&make_parents);
  if (make_parents) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
  }
  // A folder that exists is taken as it is. The checks below, not mkdir, decide whether it may be
  // used, and the umask can only narrow 0700.
  if (mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = Failure("cannot make the folder " + path_);
    return false;
  }
  // O_NOFOLLOW and O_DIRECTORY make the open fail where the name is a link or not a folder.
  folder_.Reset(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder_.Valid() || fstat(folder_.Get(), &info) != 0) {
    *error = Failure("cannot open the folder " + path_);
    return false;
  }
  // Any group or other bit is refused: a folder of mode 0750 fails and is shown as "0750".
  if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    *error = "the folder " + path_ + " is not yours alone (owner uid " +
             std::to_string(info.st_uid) + ", mode " + mode + "): Korvalin does not run there";
    return false;
  }
  return true;
}

pid_t StartFolder::Claim(const std::string& desktop_key, std::string* error) {
  const std::string name = "window-" + desktop_key + ".lock";
  // Not closed on exec: the descriptor, and with it the lock, passes to
  // Korvalin (whose start attempts close every descriptor above stderr).
  posix::UniqueFd claim(openat(folder_.Get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
  if (!claim.Valid()) {
    *error = Failure("cannot open " + path_ + "/" + name);
    return -2;
  }
  // Non-blocking: a lock held by a running Korvalin gives EWOULDBLOCK at once, the second-start
  // case. Any other error gives -2.
  if (flock(claim.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      *error = Failure("cannot lock " + path_ + "/" + name);
      return -2;
    }
    char text[32];
    const ssize_t length = pread(claim.Get(), text, sizeof text, 0);
    // What the claim below writes: the pid and a line end.
    std::string_view written(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    written = written.substr(0, written.find('\n'));
    // A file that is empty, unreadable, or holds no number from 1 to the largest pid gives -1:
    // held, but by a process that cannot be named.
    const std::optional<std::uint64_t> pid =
        ParseDecimal(written, 1, static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()));
    return pid ? static_cast<pid_t>(*pid) : -1;
  }
  // Ours: the pid is Korvalin's too, since the launcher becomes Korvalin.
  const std::string pid = std::to_string(getpid()) + "\n";
  // Truncating first leaves no tail of a longer pid written by an earlier start.
  if (ftruncate(claim.Get(), 0) != 0 ||
      pwrite(claim.Get(), pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    *error = Failure("cannot write " + path_ + "/" + name);
    return -2;
  }
  // Moving the descriptor into claim_ keeps it open past this call, and so through exec. Letting
  // `claim` close here would give the lock up.
  claim_ = std::move(claim);
  return 0;
}

bool StartFolder::Link(const std::string& name, const std::string& target, std::string* error) {
  const std::string fresh = name + ".new." + std::to_string(getpid());
  // Clears a leftover of an earlier process with the same pid, which would make symlinkat fail.
  unlinkat(folder_.Get(), fresh.c_str(), 0);
  // renameat replaces any old link under `name` in one step. On failure the temporary link is
  // removed.
  if (symlinkat(target.c_str(), folder_.Get(), fresh.c_str()) != 0 ||
      renameat(folder_.Get(), fresh.c_str(), folder_.Get(), name.c_str()) != 0) {
    *error = Failure("cannot make the link " + path_ + "/" + name);
    unlinkat(folder_.Get(), fresh.c_str(), 0);
    return false;
  }
  return true;
}

bool StartFolder::Enter(std::string* error) {
  // Goes through the descriptor, so the folder entered is the one Open checked, even if its path
  // now names something else.
  if (fchdir(folder_.Get()) == 0) return true;
  *error = Failure("cannot enter the folder " + path_);
  return false;
}
