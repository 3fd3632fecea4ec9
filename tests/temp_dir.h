// A temporary directory for one test, removed with everything in it, and
// the files a test writes in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

class TempDir {
 public:
  TempDir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = base / ("korvalin-" + std::to_string(entropy()));
      // create_directory is false when the name is taken: try another.
      if (!std::filesystem::create_directory(candidate)) continue;
      // Closed to others, as mkdtemp makes it.
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
      path_ = candidate.string();
    }
    if (path_.empty()) throw std::runtime_error("no temporary directory");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  // Writes `bytes` into NAME and gives its path. Whole or not at all: the
  // bytes go to a file beside it, which then takes its place (with its
  // permissions), so that a program reading NAME as a test changes it (a
  // stand-in browser's reply file, read for every request) sees the old
  // bytes or the new, never an emptied or half-written file. (On Windows an
  // open at the very moment of the replacement may fail instead.)
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    const std::string writing = path + ".writing";
    {
      std::ofstream out(writing, std::ios::binary);
      out << bytes;
    }
    std::error_code none;
    if (std::filesystem::exists(path, none))
      std::filesystem::permissions(writing, std::filesystem::status(path).permissions());
    // Windows refuses to replace a file that a reader holds open; readers
    // hold it for a moment only.
    for (int attempt = 0; attempt < 200; ++attempt) {
      std::error_code busy;
      std::filesystem::rename(writing, path, busy);
      if (!busy) return path;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::filesystem::rename(writing, path);
    return path;
  }

 private:
  std::string path_;
};
