// Runs korvalin-check as a child process in the current directory.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "output_process.h"

class CheckProcess : public OutputProcess {
 public:
  explicit CheckProcess(std::vector<std::string> args)
      : OutputProcess(KORVALIN_CHECK_PATH, std::move(args)) {}

  // All its output until it ends and its exit code; -1 when it did not end
  // by itself within `seconds`.
  std::pair<std::string, int> Finish(int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string all = ReadAllOutput(seconds);
    // Signal 0 only waits; a program still running then is ended.
    int status = Stop(std::chrono::steady_clock::now() < deadline ? 0 : SIGKILL);
    return {all, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
};
