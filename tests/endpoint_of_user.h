// An HTTP endpoint on 127.0.0.1 owned by another user, for tests of whom
// the bridge trusts.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "other_user.h"
#include "platform/unique_fd.h"

// An HTTP endpoint on 127.0.0.1 in a child that became `uid` before it made
// its socket (a socket is its maker's). It answers every request with a
// canned page and tells how many requests reached it.
class EndpointOfUser {
 public:
  EndpointOfUser(uid_t uid, const std::string& body) {
    std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Only system calls from here: the parent may run threads.
      close(report[0]);
      if (!BecomeUser(uid)) _exit(1);
      int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
          listen(listener, 16) != 0 ||
          getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        _exit(1);
      std::uint16_t port = ntohs(address.sin_port);
      if (write(report[1], &port, sizeof port) != sizeof port) _exit(1);
      for (;;) {
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        char head[4096];
        if (read(client, head, sizeof head) > 0) {
          if (write(report[1], "R", 1) != 1) _exit(1);
          if (send(client, response.data(), response.size(), MSG_NOSIGNAL) < 0) _exit(1);
        }
        close(client);
      }
    }
    close(report[1]);
    report_.Reset(report[0]);
    std::uint16_t port = 0;
    if (pid_ > 0 && read(report_.Get(), &port, sizeof port) == sizeof port) port_ = port;
  }
  ~EndpointOfUser() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  EndpointOfUser(const EndpointOfUser&) = delete;
  EndpointOfUser& operator=(const EndpointOfUser&) = delete;

  // 0 when the child could not listen.
  unsigned Port() const { return port_; }

  // The requests that reached it so far.
  int Requests() {
    pollfd entry = {report_.Get(), POLLIN, 0};
    char noted[64];
    while (poll(&entry, 1, 0) == 1) {
      ssize_t got = read(report_.Get(), noted, sizeof noted);
      if (got <= 0) break;
      requests_ += static_cast<int>(got);
    }
    return requests_;
  }

 private:
  pid_t pid_ = -1;
  posix::UniqueFd report_;
  unsigned port_ = 0;
  int requests_ = 0;
};
