// Runs a program as a child process of a test: its arguments, some variables
// of the environment changed, its stdin from /dev/null, written by the test
// or closed, its output kept in files, read from a pipe or lost in a pipe
// nobody reads; stopped and reaped at the end. Every wait is bounded, a
// write to its stdin too, so that a child that hangs fails its test instead
// of holding it until the test's time-out. It starts with every signal's
// default action and none blocked, as from a shell, whatever the test
// process itself ignores or blocks.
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

#include "platform/unique_fd.h"
#include "temp_dir.h"

extern char** environ;

// Variables to add or change; a value of nullopt removes one.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
 public:
  // kNonBlockingPipe: a pipe whose reading end the program gets with
  // O_NONBLOCK set, as some parents hand it over. kClosed: no descriptor 0
  // at all.
  enum class Stdin { kNull, kPipe, kNonBlockingPipe, kClosed };
  // kFiles: stdout and stderr into files (StandardOutput, StandardError).
  // kPipe: stdout on a pipe (ReadLine, ReadAllOutput); stderr stays the
  // test's, so that it shows in the test's log. kClosedPipe: stdout and
  // stderr on a pipe whose reading end is closed, as when the reader of a
  // program's output has gone: a write there fails with EPIPE, or the
  // program dies of SIGPIPE.
  enum class Output { kFiles, kPipe, kClosedPipe };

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

    // The ends the program gets close once it has its copies.
    posix::UniqueFd program_stdin;
    posix::UniqueFd program_stdout;
    const bool piped =
        options.stdin_from == Stdin::kPipe || options.stdin_from == Stdin::kNonBlockingPipe;
    if (piped) {
      // A write to a program that has ended then fails with EPIPE instead
      // of ending the test; the program itself starts with the default.
      signal(SIGPIPE, SIG_IGN);
      int in[2];
      if (pipe2(in, O_CLOEXEC) != 0) return;
      program_stdin.Reset(in[0]);
      stdin_.Reset(in[1]);
      // The test's end never blocks, so that WriteStdin can keep its time.
      fcntl(stdin_.Get(), F_SETFL, O_NONBLOCK);
      // The flag belongs to the pipe's open end, which the program shares.
      if (options.stdin_from == Stdin::kNonBlockingPipe)
        fcntl(program_stdin.Get(), F_SETFL, O_NONBLOCK);
    }
    if (options.output != Output::kFiles) {
      int out[2];
      if (pipe2(out, O_CLOEXEC) != 0) {
        stdin_.Reset();
        return;
      }
      stdout_.Reset(out[0]);
      program_stdout.Reset(out[1]);
      // Nobody reads it, from before the program starts.
      if (options.output == Output::kClosedPipe) stdout_.Reset();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (piped)
      posix_spawn_file_actions_adddup2(&actions, program_stdin.Get(), STDIN_FILENO);
    else if (options.stdin_from == Stdin::kClosed)
      posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.output == Output::kPipe) {
      posix_spawn_file_actions_adddup2(&actions, program_stdout.Get(), STDOUT_FILENO);
    } else if (options.output == Output::kClosedPipe) {
      posix_spawn_file_actions_adddup2(&actions, program_stdout.Get(), STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, program_stdout.Get(), STDERR_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, OutputPath().c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ErrorsPath().c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // Every signal's default action and an empty mask, as a shell gives a
    // program: what the test ignores (SIGPIPE above) or blocks is its own.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t every;
    sigfillset(&every);
    sigdelset(&every, SIGKILL);
    sigdelset(&every, SIGSTOP);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &every);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~ChildProcess() {
    CloseStdin();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Writes all of `bytes` to the program's stdin within `seconds`; false
  // when the pipe is closed, or the program has stopped reading or reads
  // too slowly.
  bool WriteStdin(const std::string& bytes, int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (std::size_t sent = 0; sent < bytes.size();) {
      ssize_t wrote = write(stdin_.Get(), bytes.data() + sent, bytes.size() - sent);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0 && errno == EAGAIN) {
        // The pipe is full: wait for room until the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry = {stdin_.Get(), POLLOUT, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) == 0) return false;
        continue;
      }
      if (wrote <= 0) return false;
      sent += static_cast<std::size_t>(wrote);
    }
    return true;
  }

  // Closes the program's stdin: it reads the end of the stream.
  void CloseStdin() { stdin_.Reset(); }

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
      pollfd entry = {stdout_.Get(), POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
        return std::nullopt;
      char buffer[4096];
      ssize_t got = read(stdout_.Get(), buffer, sizeof buffer);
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
  posix::UniqueFd stdin_;
  posix::UniqueFd stdout_;
  std::string pending_;
};

// A normal exit with `code`.
inline bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}
