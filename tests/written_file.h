// A scratch file a test hands to code that writes to a FILE*, and what was
// written to it, byte for byte.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

class WrittenFile {
 public:
  WrittenFile() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("no temporary file");
  }
  ~WrittenFile() { std::fclose(file_); }
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;

  std::FILE* get() const { return file_; }

  // Everything written so far.
  std::string Text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string read;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
      read.append(buffer, got);
    return read;
  }

 private:
  std::FILE* file_;
};
