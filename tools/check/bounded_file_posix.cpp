/*
 * Reads a regular file of at most `limit` bytes without blocking. It opens with O_NONBLOCK and
 * uses fstat on the descriptor, so the type and size come from the file actually opened. A
 * non-regular or oversized file is refused with a reason. Otherwise the bytes go into a buffer
 * sized st_size+1 that grows up to limit+1, so growth during the read is caught.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "bounded_file.h"
#include "platform/unique_fd.h"

namespace {

struct KindName {
  mode_t kind;
  const char* words;
};

// The kinds listed get a name; any other kind gets the plain words.
constexpr KindName kKinds[] = {
    {S_IFDIR, "a folder"},       {S_IFIFO, "a FIFO"},    {S_IFCHR, "a character device"},
    {S_IFBLK, "a block device"}, {S_IFSOCK, "a socket"},
};

std::string NotRegular(mode_t mode) {
  for (const KindName& kind : kKinds)
    if ((mode & S_IFMT) == kind.kind) return std::string(kind.words) + ", not a regular file";
  return "not a regular file";
}

FileText Failed(int error) {
  FileText file;
  // ENOTDIR means part of the path is a file, which counts as missing too.
  file.missing = error == ENOENT || error == ENOTDIR;
  // The same words for a missing file on every system.
  file.reason = file.missing ? "no such file" : std::strerror(error);
  return file;
}

}  // namespace

FileText ReadBoundedFile(const std::string& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  posix::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return Failed(errno);
  struct stat info;
  if (fstat(fd.Get(), &info) != 0) return Failed(errno);
  FileText file;
  if (!S_ISREG(info.st_mode)) {
    file.reason = NotRegular(info.st_mode);
    return file;
  }
  if (static_cast<unsigned long long>(info.st_size) > limit) {
    file.reason = "larger than " + std::to_string(limit / (1024 * 1024)) + " MB";
    return file;
  }
  // The file may grow while it is read: one byte past the bound tells.
  std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    // A full buffer that is already past `limit` means limit+1 bytes were read. Otherwise the
    // buffer doubles, capped at limit+1: 1, 2, 4 and so on for a file that had size 0 at fstat.
    if (size == text.size()) {
      if (text.size() > limit) {
        file.reason = "larger than " + std::to_string(limit / (1024 * 1024)) + " MB";
        return file;
      }
      text.resize(std::min(limit + 1, text.size() * 2));
    }
    const ssize_t got = read(fd.Get(), &text[size], text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(errno);
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  // Trims the unused spare bytes.
  text.resize(size);
  file.text = std::move(text);
  return file;
}
