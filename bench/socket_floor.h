// The floors of the page query: what the same exchange costs over a plain
// Unix socket with nothing of the local DDE around it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// One request of `request` bytes and its reply of `reply` bytes.
struct SocketExchange {
  std::size_t request;
  std::size_t reply;
};

// A server in a child process of its own, as a browser is, that takes one
// connection after another and, for each exchange in turn, reads the
// request's bytes and writes the reply's, then closes. It listens once the
// constructor returns.
class SocketFloorServer {
 public:
  SocketFloorServer(std::string path, std::vector<SocketExchange> exchanges);
  ~SocketFloorServer();
  SocketFloorServer(const SocketFloorServer&) = delete;
  SocketFloorServer& operator=(const SocketFloorServer&) = delete;

  bool Listening() const { return pid_ > 0; }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

// Connect, then for each exchange send its request and receive its reply,
// then close; false on any failure.
bool SocketRoundTrips(const std::string& path, const std::vector<SocketExchange>& exchanges);

// A connect to `path`, where nobody listens; true when it failed so.
bool FailedConnect(const std::string& path);
