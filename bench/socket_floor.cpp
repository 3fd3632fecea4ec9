#include "socket_floor.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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

constexpr std::size_t kLargestMessage = 4096;

// The child's whole life: only system calls, as befits a child forked
// from a process that may have threads.
[[noreturn]] void Serve(int listener, const std::vector<SocketExchange>& exchanges) {
  char buffer[kLargestMessage] = {};
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    for (const SocketExchange& exchange : exchanges)
      if (!ReadExactly(fd, buffer, exchange.request) || !WriteExactly(fd, buffer, exchange.reply))
        break;
    close(fd);
  }
}

bool Fits(const std::vector<SocketExchange>& exchanges) {
  for (const SocketExchange& exchange : exchanges)
    if (exchange.request > kLargestMessage || exchange.reply > kLargestMessage) return false;
  return true;
}

}  // namespace

SocketFloorServer::SocketFloorServer(std::string path, std::vector<SocketExchange> exchanges)
    : path_(std::move(path)) {
  if (!Fits(exchanges)) return;
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = AddressOf(path_);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    if (listener >= 0) close(listener);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) Serve(listener, exchanges);
  close(listener);
}

SocketFloorServer::~SocketFloorServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(path_.c_str());
}

bool SocketRoundTrips(const std::string& path, const std::vector<SocketExchange>& exchanges) {
  char buffer[kLargestMessage] = {};
  if (!Fits(exchanges)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = AddressOf(path);
  bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  for (const SocketExchange& exchange : exchanges)
    ok =
        ok && WriteExactly(fd, buffer, exchange.request) && ReadExactly(fd, buffer, exchange.reply);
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
