#include "system_proxy_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/ascii.h"

extern char** environ;

namespace system_proxy {

namespace {

// The browser reads each name and then the other case of it.
constexpr const char* kProxyVariables[] = {"auto_proxy",  "all_proxy", "http_proxy",
                                           "https_proxy", "ftp_proxy", "SOCKS_SERVER"};

// Each name is all of one case.
std::string OtherCase(const std::string& name) {
  const std::string upper = ascii::Upper(name);
  return upper == name ? ascii::Lower(name) : upper;
}

// The first variable that names a proxy: auto_proxy counts when set at all
// (empty asks the browser to look for a proxy on the network), the others
// when not empty.
std::optional<std::string> ProxyVariable() {
  for (const char* name : kProxyVariables) {
    for (const std::string& variant : {std::string(name), OtherCase(name)}) {
      const char* value = std::getenv(variant.c_str());
      if (value && (*value != '\0' || ascii::EqualNoCase(variant, "auto_proxy"))) return variant;
    }
  }
  return std::nullopt;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value != '\0';
}

struct RunResult {
  bool ran = false;
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `argv` (found on PATH) with stdin closed and stdout and stderr read,
// for at most `wait_ms`; a program that is not done by then is killed.
RunResult Run(std::vector<std::string> argv, int wait_ms) {
  RunResult result;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The host blocks its stop signals outside its wait and may ignore
  // SIGPIPE; the program starts with neither.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const bool spawned =
      posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || poll(fds, 2, static_cast<int>(left)) <= 0) break;
      for (pollfd& fd : fds) {
        if (fd.fd < 0 || fd.revents == 0) continue;
        char buffer[512];
        const ssize_t got = read(fd.fd, buffer, sizeof buffer);
        if (got > 0 && (fd.fd == out[0] ? result.out : result.err).size() < 4096) {
          (fd.fd == out[0] ? result.out : result.err).append(buffer, static_cast<size_t>(got));
        } else if (got <= 0) {
          fd.fd = -1;
          --open_fds;
        }
      }
    }
    if (open_fds > 0) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ran = open_fds == 0;
    result.status = status;
  }
  close(out[0]);
  close(err[0]);
  return result;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void ReadGnomeMode(DesktopFacts& facts) {
  const RunResult run =
      Run({"gsettings", "get", "org.gnome.system.proxy", "mode"}, kGsettingsWaitMs);
  if (!run.ran) return;
  if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
    facts.gnome_mode = Trimmed(run.out);
  else if (WIFEXITED(run.status) && run.err.find("No such schema") != std::string::npos)
    facts.gnome_schema_missing = true;
}

void ReadKioslaverc(DesktopFacts& facts) {
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::vector<std::string> files;
  if (config && *config == '/') files.push_back(std::string(config) + "/kioslaverc");
  if (home && *home == '/') {
    files.push_back(std::string(home) + "/.config/kioslaverc");
    files.push_back(std::string(home) + "/.kde/share/config/kioslaverc");
    files.push_back(std::string(home) + "/.kde4/share/config/kioslaverc");
  }
  for (const std::string& file : files) {
    std::ifstream in(file);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    if (std::optional<std::string> type = KioslavercProxyType(text.str())) {
      facts.kde_proxy_type = type;
      facts.kde_file = file;
      return;
    }
  }
}

}  // namespace

SystemProxy Judge(const DesktopFacts& facts) {
  if (facts.variable) return {true, "the browser's environment sets " + *facts.variable};
  if (facts.gnome_mode && *facts.gnome_mode != "'none'")
    return {true,
            "the desktop's proxy setting (org.gnome.system.proxy mode) is " + *facts.gnome_mode};
  if (!facts.gnome_mode && !facts.gnome_schema_missing && facts.desktop_named)
    return {true, "the desktop's proxy setting could not be read with gsettings"};
  if (facts.kde_proxy_type && *facts.kde_proxy_type != "0")
    return {true, "KDE's proxy setting (ProxyType in " + facts.kde_file + ") is " +
                      *facts.kde_proxy_type};
  return {false, "they name no proxy"};
}

std::optional<std::string> KioslavercProxyType(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  bool in_group = false;
  while (std::getline(lines, line)) {
    line = Trimmed(line);
    if (!line.empty() && line[0] == '[') {
      in_group = line == "[Proxy Settings]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (in_group && equals != std::string::npos && Trimmed(line.substr(0, equals)) == "ProxyType")
      return Trimmed(line.substr(equals + 1));
  }
  return std::nullopt;
}

}  // namespace system_proxy

SystemProxy BrowserSystemProxy() {
  system_proxy::DesktopFacts facts;
  facts.variable = system_proxy::ProxyVariable();
  facts.desktop_named =
      system_proxy::Named("XDG_CURRENT_DESKTOP") || system_proxy::Named("DESKTOP_SESSION");
  if (!facts.variable) system_proxy::ReadGnomeMode(facts);
  system_proxy::ReadKioslaverc(facts);
  return system_proxy::Judge(facts);
}
