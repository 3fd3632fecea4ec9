#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return IdentityOf(status);
}

std::string Reason(int error) { return strerror(error); }

// The file that `path` finally names: itself, or a symbolic link's target,
// so that the link stays a link and the file it names is replaced. None,
// with `error` set, for a link that names no file.
std::optional<std::string> FinalPath(const std::string& path, std::string& error) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return std::string(resolved);
  error = "is a symbolic link that names no file: " + Reason(errno);
  return std::nullopt;
}

// Only root may give a file away: failing that, the group alone, and
// failing that too the new file is the writer's, as any file it makes.
bool KeepOwner(int fd, const struct stat& old) {
  return fchown(fd, old.st_uid, old.st_gid) == 0 ||
         fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// The folder's entry of a renamed file reaches the disk with the folder.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfStandardInput() { return IdentityOfDescriptor(STDIN_FILENO); }
std::optional<FileIdentity> IdentityOfStandardOutput() {
  return IdentityOfDescriptor(STDOUT_FILENO);
}

struct ReplacingFile::System {
  std::string folder;  // with its last "/", or empty for the current one
  std::string target;
  std::string temporary;
  int fd = -1;
  bool committed = false;

  ~System() {
    if (fd >= 0) close(fd);
    if (!committed) unlink(temporary.c_str());
  }
};

ReplacingFile::ReplacingFile(std::unique_ptr<System> system) : system_(std::move(system)) {}
ReplacingFile::ReplacingFile(ReplacingFile&&) noexcept = default;
ReplacingFile& ReplacingFile::operator=(ReplacingFile&&) noexcept = default;
ReplacingFile::~ReplacingFile() = default;

std::variant<ReplacingFile, std::string> ReplacingFile::Open(const std::string& path) {
  std::string error;
  const std::optional<std::string> target = FinalPath(path, error);
  if (!target) return error;
  auto system = std::make_unique<System>();
  system->target = *target;
  // Beside it, so that the rename stays on one file system; hidden, and
  // named for its maker, should a crash leave it behind.
  const std::size_t slash = target->rfind('/');
  system->folder = slash == std::string::npos ? "" : target->substr(0, slash + 1);
  const std::string name = target->substr(slash == std::string::npos ? 0 : slash + 1);
  std::string temporary = system->folder + "." + name + ".korvalin-region-XXXXXX";
  system->fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (system->fd < 0) return "cannot be written beside it: " + Reason(errno);
  system->temporary = temporary;
  return ReplacingFile(std::move(system));
}

std::optional<std::string> ReplacingFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(system_->fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return "cannot be written: " + Reason(errno);
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return std::nullopt;
}

std::optional<std::string> ReplacingFile::Commit() {
  struct stat old;
  if (stat(system_->target.c_str(), &old) == 0) {
    // The owner and group first: a change of owner may clear set-id bits
    // that the mode then sets again.
    KeepOwner(system_->fd, old);
    if (fchmod(system_->fd, old.st_mode & 07777) != 0)
      return "cannot be given the old file's mode: " + Reason(errno);
  } else {
    // mkstemp made it 0600; a new file gets what the umask leaves of 0666.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(system_->fd, 0666 & ~mask) != 0) return "cannot be given its mode: " + Reason(errno);
  }
  if (fsync(system_->fd) != 0) return "cannot be written to the disk: " + Reason(errno);
  const int fd = system_->fd;
  system_->fd = -1;
  if (close(fd) != 0) return "cannot be written: " + Reason(errno);
  if (rename(system_->temporary.c_str(), system_->target.c_str()) != 0)
    return "cannot be replaced: " + Reason(errno);
  system_->committed = true;
  SyncFolder(system_->folder);
  return std::nullopt;
}
