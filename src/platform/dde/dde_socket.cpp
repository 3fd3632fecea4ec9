#include "platform/dde/dde_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace dde {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

UniqueFd NewSocket() {
  return UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// Waits until `fd` is ready for `events`; false on time-out or error.
bool WaitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd entry = {fd, events, 0};
    int ready = poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

Deadline DeadlineIn(unsigned milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds);
}

int MillisecondsLeft(Deadline deadline) {
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

bool PeerIsSameUser(int fd) {
  ucred credentials = {};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return size == sizeof credentials && credentials.uid == geteuid();
}

UniqueFd ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return UniqueFd();
  UniqueFd fd = NewSocket();
  if (!fd.Valid()) return fd;
  // A Unix stream connect completes at once or fails with EAGAIN when the
  // listener's backlog is full; it never stays in progress.
  int rc;
  do {
    rc = connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) fd.Reset();
  return fd;
}

UniqueFd ListenAt(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return UniqueFd();
  UniqueFd fd = NewSocket();
  if (!fd.Valid()) return fd;
  if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd.Get(), SOMAXCONN) != 0) {
    int saved = errno;
    fd.Reset();
    errno = saved;
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool SendSome(int fd, std::string& pending) {
  while (!pending.empty()) {
    ssize_t sent = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      pending.erase(0, static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

bool ReceiveSome(int fd, std::string& buffer) {
  char chunk[kReadChunk];
  for (;;) {
    ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      buffer.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

ReceiveStatus ReceiveMessage(int fd, std::string& buffer, Deadline deadline, Message& message) {
  for (;;) {
    DecodeResult decoded = DecodeMessage(buffer);
    if (decoded.status == DecodeStatus::kMalformed) return ReceiveStatus::kFailure;
    if (decoded.status == DecodeStatus::kComplete) {
      buffer.erase(0, decoded.consumed);
      message = std::move(decoded.message);
      return ReceiveStatus::kMessage;
    }
    // No read once the deadline has passed: a poll with no time left still
    // reports a peer that keeps sending, which would hold the caller for as
    // long as the peer streams.
    if (MillisecondsLeft(deadline) == 0) return ReceiveStatus::kTimeout;
    if (!WaitFor(fd, POLLIN, deadline)) return ReceiveStatus::kTimeout;
    if (!ReceiveSome(fd, buffer)) return ReceiveStatus::kFailure;
  }
}

}  // namespace dde
