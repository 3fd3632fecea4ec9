// Runs tools/fake-browser as a child process: started with its arguments,
// ready once it printed "ready", stopped with a signal and reaped.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

class FakeBrowserProcess : public ChildProcess {
 public:
  explicit FakeBrowserProcess(std::vector<std::string> args)
      : ChildProcess(FAKE_BROWSER_PATH, std::move(args), {{}, Stdin::kNull, Output::kPipe}) {}

  // Reads stdout until the line "ready"; false when the program ended or
  // said something else first, or nothing came within 10 s.
  bool WaitReady() {
    auto line = ReadLine(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    return line == "ready";
  }
};
