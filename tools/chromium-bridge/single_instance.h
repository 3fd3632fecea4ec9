// One bridge per user: a lock held for the whole life of the process on a
// file in the user's DDE rendezvous directory.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace bridge {

class SingleInstance {
 public:
  enum class State { kFirst, kAnotherRuns, kFailed };

  // Takes the lock on DIR/NAME.lock without waiting.
  SingleInstance(const std::string& dir, const std::string& name);

  State state() const { return state_; }

 private:
  // Closing it gives the lock back.
  posix::UniqueFd lock_file_;
  State state_ = State::kFailed;
};

}  // namespace bridge
