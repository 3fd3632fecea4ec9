// Runs korvalin-chromium as a child process with some variables of the
// environment changed, its output kept in files, stopped and reaped at the
// end; and a DDE client that asks it the page query.
#pragma once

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

#include "platform/ddeml.h"
#include "temp_dir.h"

extern char** environ;

constexpr const char* kBridgeService = "korvalin-chromium";
constexpr const char* kBridgeTopic = "WWW_GetWindowInfo";
constexpr const char* kMostRecentWindow = "0xFFFFFFFF";

// The page query over the local DDE, for one thread.
class PageQueryClient {
 public:
  PageQueryClient() { DdeInitialize(&inst_, nullptr, 0); }
  ~PageQueryClient() { DdeUninitialize(inst_); }
  PageQueryClient(const PageQueryClient&) = delete;
  PageQueryClient& operator=(const PageQueryClient&) = delete;

  // True when the bridge takes a conversation now.
  bool Answers() {
    DdeConvHandle conv = Connect();
    if (conv == nullptr) return false;
    DdeDisconnect(conv);
    return true;
  }

  // Waits (10 s at most) until the bridge takes conversations.
  bool WaitUntilAnswering() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Answers()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // One conversation, one request: the reply's bytes, or nothing; then
  // LastError() tells why (DMLERR_NOTPROCESSED: the bridge refused).
  std::optional<std::string> Query(const std::string& item = kMostRecentWindow,
                                   unsigned format = CF_TEXT, unsigned timeout_ms = 10000) {
    last_error_ = DMLERR_NO_ERROR;
    DdeConvHandle conv = Connect();
    if (conv == nullptr) {
      last_error_ = DdeGetLastError(inst_);
      return std::nullopt;
    }
    auto reply = DdeClientTransaction(conv, Name(item), format, XTYP_REQUEST, timeout_ms);
    if (!reply) last_error_ = DdeGetLastError(inst_);
    DdeDisconnect(conv);
    if (!reply) return std::nullopt;
    return std::string(reply->begin(), reply->end() - 1);
  }

  unsigned LastError() const { return last_error_; }

  DdeConvHandle Connect(const std::string& topic = kBridgeTopic) {
    return DdeConnect(inst_, Name(kBridgeService), Name(topic), nullptr);
  }

 private:
  DdeStringHandle Name(const std::string& text) {
    return DdeCreateStringHandle(inst_, text.c_str(), CP_WINANSI);
  }
  DdeInstId inst_ = 0;
  unsigned last_error_ = DMLERR_NO_ERROR;
};

class BridgeProcess {
 public:
  // `environment` adds or changes variables; a value of nullopt removes one.
  explicit BridgeProcess(
      std::vector<std::string> args,
      const std::map<std::string, std::optional<std::string>>& environment = {}) {
    args.insert(args.begin(), BRIDGE_PATH);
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Output().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Errors().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  ~BridgeProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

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
};

// A normal exit with `code`.
inline bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}
