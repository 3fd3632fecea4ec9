#include "platform/dde/dde_names_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dde/dde_rendezvous.h"

namespace dde {
namespace {

constexpr const char* kTemporarySuffix = ".tmp";

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The whole content of the regular file `path` when it is at most `limit`
// bytes long.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  // No FIFO or device can make the reader wait, no symlink lead elsewhere.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::size_t>(info.st_size) <= limit) {
    // Room for one byte more than the file holds, so that a file that grew
    // meanwhile fills it (and is not taken). A client reads one of these
    // for every server on every connect: the buffer is no larger, and as a
    // regular file reads short only at its end, one call tells all.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    ssize_t n;
    do n = read(fd, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<std::size_t>(n) < bytes.size()) content = bytes.substr(0, n);
  }
  close(fd);
  return content;
}

}  // namespace

std::string NamesPathOf(const std::string& socket_path) {
  std::string base = socket_path;
  const std::string suffix = kSocketSuffix;
  if (base.size() >= suffix.size() &&
      base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
    base.resize(base.size() - suffix.size());
  return base + kNamesSuffix;
}

bool PublishNames(const std::string& socket_path, const std::vector<std::string>& names) {
  const std::string path = NamesPathOf(socket_path);
  const std::string temporary = path + kTemporarySuffix;
  std::string content;
  bool listable = true;
  for (const std::string& name : names) {
    listable = listable && name.find('\n') == std::string::npos;
    content += name + '\n';
  }
  if (listable && content.size() <= kMaxNamesFileSize) {
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      bool written = WriteAll(fd, content);
      if (close(fd) == 0 && written && rename(temporary.c_str(), path.c_str()) == 0) return true;
    }
    unlink(temporary.c_str());
  }
  unlink(path.c_str());
  return false;
}

std::optional<std::vector<std::string>> PublishedNames(const std::string& socket_path) {
  std::optional<std::string> content = ReadSmallFile(NamesPathOf(socket_path), kMaxNamesFileSize);
  // A list that does not end with a line end is not one a server wrote.
  if (!content || (!content->empty() && content->back() != '\n')) return std::nullopt;
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t end; (end = content->find('\n', start)) != std::string::npos; start = end + 1)
    names.push_back(content->substr(start, end - start));
  return names;
}

void RemoveInstance(const std::string& socket_path) {
  unlink(socket_path.c_str());
  unlink(NamesPathOf(socket_path).c_str());
}

}  // namespace dde
