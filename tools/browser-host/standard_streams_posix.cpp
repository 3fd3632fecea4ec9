#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "standard_streams.h"

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

std::optional<std::string> TakeStandardStreams() {
  signal(SIGPIPE, SIG_IGN);
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (IsOpen(fd)) continue;
    // open() takes the lowest free number, which is this one.
    const int null = open("/dev/null", O_WRONLY);
    if (null != fd && null >= 0) close(null);
  }
  if (!IsOpen(STDIN_FILENO))
    return std::string(
        "standard input is closed: a browser starts the host with its messages on standard "
        "input");
  return std::nullopt;
}
