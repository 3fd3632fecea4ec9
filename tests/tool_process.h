// Runs one of the tools as a child process with some variables of the
// environment changed, its stdin from /dev/null or written by the test, its
// output kept in files, stopped and reaped at the end.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

extern char** environ;

class ToolProcess {
 public:
  // kNonBlockingPipe: a pipe whose reading end the program gets with
  // O_NONBLOCK set, as some parents hand it over.
  enum class Stdin { kNull, kPipe, kNonBlockingPipe };

  // Runs `program` with `args`. `environment` adds or changes variables; a
  // value of nullopt removes one. With Stdin::kPipe the test writes the
  // program's stdin (WriteStdin, CloseStdin); else it reads /dev/null.
  ToolProcess(const std::string& program, std::vector<std::string> args,
              const std::map<std::string, std::optional<std::string>>& environment = {},
              Stdin stdin_from = Stdin::kNull) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string variable = *entry;
      if (environment.count(variable.substr(0, variable.find('='))) == 0)
        variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
      if (value) variables.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    int in[2] = {-1, -1};
    const bool piped = stdin_from != Stdin::kNull;
    if (piped) {
      // A write to a program that has ended then fails with EPIPE instead
      // of ending the test.
      signal(SIGPIPE, SIG_IGN);
      if (pipe2(in, O_CLOEXEC) != 0) return;
      // The flag belongs to the pipe's open end, which the program shares.
      if (stdin_from == Stdin::kNonBlockingPipe) fcntl(in[0], F_SETFL, O_NONBLOCK);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (piped)
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Output().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Errors().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (piped) {
      close(in[0]);
      stdin_ = in[1];
    }
  }

  ~ToolProcess() {
    CloseStdin();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Writes all of `bytes` to the program's stdin; false when the pipe is
  // closed or the program has stopped reading.
  bool WriteStdin(const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      ssize_t wrote = write(stdin_, bytes.data() + sent, bytes.size() - sent);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      sent += static_cast<std::size_t>(wrote);
    }
    return true;
  }

  // Closes the program's stdin: it reads the end of the stream.
  void CloseStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

  // The exit status as waitpid gives it, once the process ended within
  // `seconds`; nothing while it still runs.
  std::optional<int> WaitExit(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int status = 0;
      if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (pid_ <= 0 || std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Sends SIGTERM and gives the exit status.
  std::optional<int> Stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return WaitExit(10);
  }

  std::string StandardOutput() const { return Read(Output()); }
  std::string StandardError() const { return Read(Errors()); }

 private:
  std::string Output() const { return files_.Path("stdout"); }
  std::string Errors() const { return files_.Path("stderr"); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir files_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

// A normal exit with `code`.
inline bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}
