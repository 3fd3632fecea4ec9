/*
 * Reads and replaces policy files with plain POSIX calls. A read opens without blocking, checks on
 * the opened descriptor that it is a regular file within kMostPolicyBytes, and counts bytes again
 * while reading; ReadPolicyJson adds an nlohmann parse on top of that read. A replacement first
 * resolves a symlink to its final target and makes any missing folders. It then writes a temporary
 * file beside the target with the old mode, flushes it, renames it over the target and flushes the
 * folder. Every error comes from Failed or the same "PATH: ..." form.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/unique_fd.h"
#include "policy_file.h"

namespace {

// The errno text is appended last, as in "/etc/x.json: cannot open: Permission denied".
FileError Failed(const std::string& path, const std::string& what, int error) {
  return FileError{path + ": " + what + ": " + std::strerror(error)};
}

// write may take fewer bytes than asked, so `done` advances until every byte is out; an
// interrupted call is tried again rather than failed.
std::optional<FileError> WriteAll(int fd, const std::string& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(path, "cannot write", errno);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// Climbs until it reaches a folder that exists, then makes each missing one on the way back down.
// "/" is its own parent, which ends the climb. EEXIST is accepted, so a folder made meanwhile by
// someone else is no failure.
std::optional<FileError> MakeFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return std::nullopt;
  if (folder.has_parent_path() && folder.parent_path() != folder)
    if (std::optional<FileError> above = MakeFolders(folder.parent_path())) return above;
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    return Failed(folder.string(), "cannot make the folder", errno);
  return std::nullopt;
}

}  // namespace

std::variant<std::string, FileMissing, FileError> ReadPolicyBytes(const std::string& path) {
  // Without blocking: a FIFO here would otherwise wait for a writer.
  posix::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return FileMissing{};
    return Failed(path, "cannot open", errno);
  }
  struct stat info;
  if (fstat(fd.Get(), &info) != 0) return Failed(path, "cannot read", errno);
  // A folder opens read-only without error, so the type is checked on the descriptor after
  // opening.
  if (!S_ISREG(info.st_mode)) return FileError{path + ": not a regular file"};
  // Refused before reading anything, using the size at open time.
  if (info.st_size > kMostPolicyBytes)
    return FileError{path + ": over " + std::to_string(kMostPolicyBytes) +
                     " bytes, too large for a policy file"};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(path, "cannot read", errno);
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Checked again while reading, because the file can grow after fstat.
    if (static_cast<long>(bytes.size()) > kMostPolicyBytes)
      return FileError{path + ": grew past " + std::to_string(kMostPolicyBytes) + " bytes"};
  }
  return bytes;
}

std::variant<PolicyJson, FileMissing, FileError> ReadPolicyJson(const std::string& path) {
  auto read = ReadPolicyBytes(path);
  if (FileMissing* missing = std::get_if<FileMissing>(&read)) return *missing;
  if (FileError* error = std::get_if<FileError>(&read)) return *error;
  try {
    return PolicyJson::parse(std::get<std::string>(read));
  } catch (const PolicyJson::parse_error& error) {
    // nlohmann's text names the byte and what it expected there.
    std::string what = error.what();
    // Drops whatever precedes "parse error" in the library's text; if that phrase is absent, the
    // whole text is kept.
    const std::size_t detail = what.find("parse error");
    return FileError{path + ": not JSON (" + what.substr(detail == std::string::npos ? 0 : detail) +
                     ")"};
  }
}

std::optional<FileError> ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string target = path;
  // realpath follows every link in a chain, so the rename lands on the final file and leaves the
  // link in place. A dangling link fails here.
  if (IsSymlink(path)) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return Failed(path, "cannot follow the link", errno);
    target = resolved;
  }
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (std::optional<FileError> error = MakeFolders(folder)) return error;

  mode_t mode = 0644;
  struct stat old;
  // When there is no old file, 0644 stays. The 07777 mask keeps the permission, setuid, setgid and
  // sticky bits and drops the file-type bits.
  if (stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;

  // mkostemp fills in the trailing XXXXXX. Keeping the temporary in the target's own folder keeps
  // the rename on one filesystem, so it is atomic.
  std::string temporary = target + ".XXXXXX";
  posix::UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.Get() < 0) return Failed(folder.string(), "cannot make a file", errno);
  auto give_up = [&](const FileError& error) {
    unlink(temporary.c_str());
    return error;
  };
  // mkostemp creates the file 0600, so without this a new policy would be unreadable by users'
  // browsers.
  if (fchmod(fd.Get(), mode) != 0) return give_up(Failed(temporary, "cannot set the mode", errno));
  if (std::optional<FileError> error = WriteAll(fd.Get(), bytes, temporary)) return give_up(*error);
  // Flushed before the rename, so the name never points at data that is not yet on disk.
  if (fsync(fd.Get()) != 0) return give_up(Failed(temporary, "cannot flush", errno));
  if (rename(temporary.c_str(), target.c_str()) != 0)
    return give_up(Failed(target, "cannot replace", errno));
  // The rename itself on disk, so that a crash keeps the new name.
  posix::UniqueFd folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here is ignored, because the replacement has already happened.
  if (folder_fd.Get() >= 0) fsync(folder_fd.Get());
  return std::nullopt;
}

std::optional<FileError> RemoveFile(const std::string& path) {
  // A file that is already gone counts as removed, so taking the policy away twice still succeeds.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return Failed(path, "cannot remove", errno);
  return std::nullopt;
}

bool IsSymlink(const std::string& path) {
  struct stat info;
  // lstat looks at the link itself; stat would follow it.
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
