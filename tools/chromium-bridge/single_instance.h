// One bridge per user: a lock held for the whole life of the process on a
// file in the user's DDE rendezvous directory.
#pragma once

#include <string>

namespace bridge {

class SingleInstance {
 public:
  enum class State { kFirst, kAnotherRuns, kFailed };

  // Takes the lock on DIR/NAME.lock without waiting.
  SingleInstance(const std::string& dir, const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::kFailed;
};

}  // namespace bridge
