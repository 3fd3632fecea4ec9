// The owner of one POSIX file descriptor: it closes the descriptor when it
// goes, on every path out of a scope. Moving hands the descriptor over and
// leaves the source empty; a copy would close one descriptor twice, so there
// is none. Header only, with the run-time library; POSIX systems alone.
#pragma once

#include <unistd.h>

namespace posix {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd`, which may be -1 (as a failed open() gives it): then empty.
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it; the owner is empty after.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor held, if any, and takes `fd`. close()'s result is
  // not looked at: after a failed close the descriptor is gone all the same.
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace posix
