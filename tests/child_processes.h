// What /proc says about the children of this process, and PATH changes
// for tests that start programs.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ChildState {
  int pid;
  char state;  // 'Z' for a zombie
};

// Every process whose parent is this one.
inline std::vector<ChildState> Children() {
  std::vector<ChildState> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    int pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
    std::string line;
    char state = '?';
    int parent = -1;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0 && line.size() > 7) state = line[7];
      if (line.rfind("PPid:", 0) == 0) parent = atoi(line.c_str() + 5);
    }
    if (parent == getpid()) children.push_back({pid, state});
  }
  closedir(proc);
  return children;
}

inline int ZombieChildren() {
  int zombies = 0;
  for (const ChildState& child : Children()) zombies += child.state == 'Z';
  return zombies;
}

// Waits until no child is still running (all have ended, reaped or not);
// false when some still run after `seconds`.
inline bool WaitUntilChildrenEnded(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    bool running = false;
    for (const ChildState& child : Children()) running = running || child.state != 'Z';
    if (!running) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Waits until `path` holds a line equal to `marker`; gives the lines read.
inline std::optional<std::vector<std::string>> WaitForMarkerLine(const std::string& path,
                                                                 const std::string& marker,
                                                                 int seconds = 10) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const std::string& line : lines)
      if (line == marker) return lines;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Puts a directory first on PATH for the life of the object.
class PathPrefix {
 public:
  explicit PathPrefix(const std::string& dir) {
    const char* old = getenv("PATH");
    saved_ = old != nullptr ? old : "/usr/bin:/bin";
    setenv("PATH", (dir + ":" + saved_).c_str(), 1);
  }
  ~PathPrefix() { setenv("PATH", saved_.c_str(), 1); }
  PathPrefix(const PathPrefix&) = delete;
  PathPrefix& operator=(const PathPrefix&) = delete;

 private:
  std::string saved_;
};

// Writes an executable shell script NAME into `dir` and gives its path.
inline std::string WriteScript(const std::string& dir, const std::string& name,
                               const std::string& body) {
  std::string path = dir + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}
