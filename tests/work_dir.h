// A temporary directory that is the current directory for one test, since
// the program reads its two files from the current directory.
#pragma once

#include <filesystem>

#include "temp_dir.h"

class WorkDir : public TempDir {
 public:
  WorkDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(Path()); }
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};
