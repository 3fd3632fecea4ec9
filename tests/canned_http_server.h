// A tiny HTTP server on 127.0.0.1 for tests: it answers every request with
// one canned response (or holds the connection and never answers), and
// notes the head of each request it got.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

class CannedHttpServer {
 public:
  CannedHttpServer() {
    listener_.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_.Get(), 16) != 0 ||
        getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    wake_reader_.Reset(wake[0]);
    wake_writer_.Reset(wake[1]);
    thread_ = std::thread([this] { Serve(); });
  }

  ~CannedHttpServer() {
    (void)!write(wake_writer_.Get(), "x", 1);
    thread_.join();
  }
  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;

  unsigned Port() const { return port_; }

  // Every request from now on gets `body` with `status` (and any further
  // header lines, each ending in CRLF).
  void Answer(const std::string& body, int status = 200, const std::string& headers = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = true;
    response_ = "HTTP/1.1 " + std::to_string(status) + " Canned\r\n" +
                "Content-Type: application/json; charset=UTF-8\r\n" +
                "Content-Length: " + std::to_string(body.size()) + "\r\n" +
                "Connection: close\r\n" + headers + "\r\n" + body;
  }

  // Every request from now on is read and never answered.
  void NeverAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = false;
  }

  // The head (request line and headers) of every request so far.
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      pollfd fds[] = {{listener_.Get(), POLLIN, 0}, {wake_reader_.Get(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      posix::UniqueFd client(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client.Valid()) continue;
      std::string head = ReadHead(client.Get());
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(head);
      if (!answer_) {
        held_.push_back(std::move(client));
        continue;
      }
      // The client may stop reading (a body it finds too large): no SIGPIPE.
      for (std::size_t sent = 0; sent < response_.size();) {
        ssize_t n =
            send(client.Get(), response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
  }

  // Reads up to the empty line that ends the head (2 s at most).
  static std::string ReadHead(int client) {
    std::string head;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry = {client, POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      ssize_t n = read(client, buffer, sizeof(buffer));
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    return head;
  }

  posix::UniqueFd listener_;
  posix::UniqueFd wake_reader_;
  posix::UniqueFd wake_writer_;
  unsigned port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  bool answer_ = true;
  std::string response_ = "HTTP/1.1 404 Canned\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  std::vector<std::string> requests_;
  // The connections held open unanswered, closed when the server goes.
  std::vector<posix::UniqueFd> held_;
};
