// Runs tools/fake-browser as a child process: started with its arguments,
// ready once it printed "ready", stopped with a signal and reaped.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

class FakeBrowserProcess {
 public:
  explicit FakeBrowserProcess(std::vector<std::string> args) {
    args.insert(args.begin(), FAKE_BROWSER_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    stdout_ = out[0];
  }

  ~FakeBrowserProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  FakeBrowserProcess(const FakeBrowserProcess&) = delete;
  FakeBrowserProcess& operator=(const FakeBrowserProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Reads stdout until the line "ready"; false when the program ended or
  // said something else first, or nothing came within 10 s.
  bool WaitReady() {
    std::string line = ReadLine(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    return more_ && line == "ready";
  }

  // Everything the program writes to stdout until it closes it (10 s at
  // most).
  std::string ReadAllOutput() {
    std::string all;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::string line = ReadLine(deadline);
      if (line.empty() && !more_) return all;
      all += line + (more_ ? "\n" : "");
    }
  }

  // Sends `signal` and gives the exit status as waitpid reports it.
  int Stop(int signal = SIGTERM) {
    kill(pid_, signal);
    return Wait();
  }

  int Wait() {
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  // One line without its end; more_ tells whether it ended with a line end
  // (false at the end of the output or at the deadline).
  std::string ReadLine(std::chrono::steady_clock::time_point deadline) {
    std::string line;
    more_ = false;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry = {stdout_, POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return line;
      char c;
      if (read(stdout_, &c, 1) != 1) return line;
      if (c == '\n') {
        more_ = true;
        return line;
      }
      line.push_back(c);
    }
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  bool more_ = false;
};
