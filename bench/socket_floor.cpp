#include "socket_floor.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

bool ReadExactly(int fd, char* buffer, std::size_t size) {
  while (size > 0) {
    ssize_t got = read(fd, buffer, size);
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteExactly(int fd, const char* buffer, std::size_t size) {
  while (size > 0) {
    ssize_t sent = send(fd, buffer, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    buffer += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The child's whole life: only system calls, as befits a child forked
// from a process that may have threads.
[[noreturn]] void Serve(int listener, char* buffer, std::size_t request_size,
                        std::size_t reply_size) {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (ReadExactly(fd, buffer, request_size)) WriteExactly(fd, buffer, reply_size);
    close(fd);
  }
}

}  // namespace

SocketFloorServer::SocketFloorServer(std::string path, std::size_t request_size,
                                     std::size_t reply_size)
    : path_(std::move(path)) {
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = AddressOf(path_);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    if (listener >= 0) close(listener);
    return;
  }
  // Made before the fork: the child must not allocate.
  std::vector<char> buffer(std::max(request_size, reply_size), 'x');
  pid_ = fork();
  if (pid_ == 0) Serve(listener, buffer.data(), request_size, reply_size);
  close(listener);
}

SocketFloorServer::~SocketFloorServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(path_.c_str());
}

bool SocketRoundTrip(const std::string& path, std::size_t request_size, std::size_t reply_size) {
  char buffer[4096];
  if (request_size > sizeof buffer || reply_size > sizeof buffer) return false;
  std::memset(buffer, 'x', request_size);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = AddressOf(path);
  bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            WriteExactly(fd, buffer, request_size) && ReadExactly(fd, buffer, reply_size);
  if (fd >= 0) close(fd);
  return ok;
}

bool FailedConnect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address = AddressOf(path);
  bool failed = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
  close(fd);
  return failed;
}
