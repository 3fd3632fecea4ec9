// The floors of the page query: what the same exchange costs over a plain
// Unix socket with nothing of the local DDE around it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// A server in a child process of its own, as a browser is, that takes one
// connection after another, reads `request_size` bytes, writes
// `reply_size` bytes and closes. It listens once the constructor returns.
class SocketFloorServer {
 public:
  SocketFloorServer(std::string path, std::size_t request_size, std::size_t reply_size);
  ~SocketFloorServer();
  SocketFloorServer(const SocketFloorServer&) = delete;
  SocketFloorServer& operator=(const SocketFloorServer&) = delete;

  bool Listening() const { return pid_ > 0; }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

// Connect, send `request_size` bytes, receive `reply_size` bytes, close;
// false on any failure.
bool SocketRoundTrip(const std::string& path, std::size_t request_size, std::size_t reply_size);

// A connect to `path`, where nobody listens; true when it failed so.
bool FailedConnect(const std::string& path);
