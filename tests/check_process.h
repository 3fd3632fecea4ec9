// Runs korvalin-check as a child process in the current directory, its
// stdout on a pipe.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

class CheckProcess : public ChildProcess {
 public:
  explicit CheckProcess(std::vector<std::string> args)
      : ChildProcess(KORVALIN_CHECK_PATH, std::move(args), {{}, Stdin::kNull, Output::kPipe}) {}

  // All its output until it ends and its exit code; -1 when it did not end
  // by itself within `seconds`.
  std::pair<std::string, int> Finish(int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string all = ReadAllOutput(seconds);
    // What is left of the time for it to end after closing its output; a
    // program still running then is ended by the destructor.
    auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline -
                                                                 std::chrono::steady_clock::now());
    std::optional<int> status = WaitExit(std::max(0, static_cast<int>(left.count())));
    return {all, status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1};
  }
};
