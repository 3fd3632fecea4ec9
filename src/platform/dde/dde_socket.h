// Descriptors, deadlines and message transfer over Unix stream sockets for
// the local DDE. Every descriptor is close-on-exec and non-blocking; every
// wait is a poll() bounded by a deadline; no write can raise SIGPIPE.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/dde/dde_frame.h"

namespace dde {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

Deadline DeadlineIn(unsigned milliseconds);
// Milliseconds until `deadline` for poll(), rounded up, 0 once it passed.
int MillisecondsLeft(Deadline deadline);

// Owns one descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// True when the process at the other end of the connected socket `fd` runs
// under our effective uid (SO_PEERCRED).
bool PeerIsSameUser(int fd);

// A connected socket to the listening socket at `path`, or an invalid one
// with errno set (ECONNREFUSED: nobody listens there).
UniqueFd ConnectTo(const std::string& path);

// A listening socket bound at `path`, or an invalid one with errno set.
UniqueFd ListenAt(const std::string& path);

// Writes all of `bytes` before `deadline`; false on time-out or error.
bool SendAll(int fd, std::string_view bytes, Deadline deadline);

// Writes what the socket takes now without waiting; false on error. The
// written bytes leave `pending`.
bool SendSome(int fd, std::string& pending);

enum class ReceiveStatus {
  kMessage,  // `message` holds the next message
  kTimeout,  // nothing whole arrived before the deadline
  kFailure,  // the peer closed, an error occurred or the bytes are malformed
};

// The next message from `fd`: from the bytes `buffer` already holds, or
// from what arrives before `deadline`; nothing is read once it has passed,
// however much keeps coming. `buffer` keeps bytes that arrived beyond the
// message for the next call.
ReceiveStatus ReceiveMessage(int fd, std::string& buffer, Deadline deadline, Message& message);

// Reads what `fd` holds now into `buffer` without waiting; false when the
// peer closed or an error occurred.
bool ReceiveSome(int fd, std::string& buffer);

}  // namespace dde
