// A temporary directory that is the current directory for one test, since
// the program reads its two files from the current directory.
#pragma once

#include <unistd.h>

#include <string>

#include "temp_dir.h"

class WorkDir : public TempDir {
 public:
  WorkDir() {
    char* previous = getcwd(nullptr, 0);
    previous_ = previous;
    free(previous);
    if (chdir(Path().c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  ~WorkDir() { (void)!chdir(previous_.c_str()); }

 private:
  std::string previous_;
};
