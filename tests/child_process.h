// Runs a program as a child process of a test: its arguments, some variables
// of the environment changed, its stdin from /dev/null or written by the
// test, its output kept in files or read from a pipe; stopped and reaped at
// the end. Every wait is bounded, so that a child that hangs fails its test
// instead of holding it until the test's time-out.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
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

// Variables to add or change; a value of nullopt removes one.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
 public:
  // kNonBlockingPipe: a pipe whose reading end the program gets with
  // O_NONBLOCK set, as some parents hand it over.
  enum class Stdin { kNull, kPipe, kNonBlockingPipe };
  // kFiles: stdout and stderr into files (StandardOutput, StandardError).
  // kPipe: stdout on a pipe (ReadLine, ReadAllOutput); stderr stays the
  // test's, so that it shows in the test's log.
  enum class Output { kFiles, kPipe };

  struct Options {
    EnvironmentChanges environment;
    Stdin stdin_from = Stdin::kNull;
    Output output = Output::kFiles;
  };

  // Runs `program` with `args`. With Stdin::kPipe the test writes the
  // program's stdin (WriteStdin, CloseStdin).
  ChildProcess(const std::string& program, std::vector<std::string> args, Options options) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string variable = *entry;
      if (options.environment.count(variable.substr(0, variable.find('='))) == 0)
        variables.push_back(variable);
    }
    for (const auto& [name, value] : options.environment)
      if (value) variables.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    int in[2] = {-1, -1};
    const bool piped = options.stdin_from != Stdin::kNull;
    if (piped) {
      // A write to a program that has ended then fails with EPIPE instead
      // of ending the test.
      signal(SIGPIPE, SIG_IGN);
      if (pipe2(in, O_CLOEXEC) != 0) return;
      // The flag belongs to the pipe's open end, which the program shares.
      if (options.stdin_from == Stdin::kNonBlockingPipe) fcntl(in[0], F_SETFL, O_NONBLOCK);
    }
    int out[2] = {-1, -1};
    if (options.output == Output::kPipe && pipe2(out, O_CLOEXEC) != 0) {
      if (in[0] >= 0) close(in[0]);
      if (in[1] >= 0) close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (piped)
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.output == Output::kPipe) {
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, OutputPath().c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ErrorsPath().c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (piped) {
      close(in[0]);
      stdin_ = in[1];
    }
    if (options.output == Output::kPipe) {
      close(out[1]);
      stdout_ = out[0];
    }
  }

  ~ChildProcess() {
    CloseStdin();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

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

  // Output::kPipe: the next line of its output, without its end; none when
  // the output ended or no whole line came before `deadline` (what came of
  // a line so far stays for the next read).
  std::optional<std::string> ReadLine(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry = {stdout_, POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
        return std::nullopt;
      char buffer[4096];
      ssize_t got = read(stdout_, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Output::kPipe: everything it writes to stdout until it closes it
  // (`seconds` at most).
  std::string ReadAllOutput(int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string all;
    while (auto line = ReadLine(deadline)) all += *line + "\n";
    all += pending_;
    pending_.clear();
    return all;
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

  // Sends `signal` and gives the exit status, once the process ended within
  // `seconds`.
  std::optional<int> Stop(int signal = SIGTERM, int seconds = 10) {
    if (pid_ > 0) kill(pid_, signal);
    return WaitExit(seconds);
  }

  // Output::kFiles: what it wrote so far.
  std::string StandardOutput() const { return Read(OutputPath()); }
  std::string StandardError() const { return Read(ErrorsPath()); }

 private:
  std::string OutputPath() const { return files_.Path("stdout"); }
  std::string ErrorsPath() const { return files_.Path("stderr"); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir files_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string pending_;
};

// A normal exit with `code`.
inline bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}
