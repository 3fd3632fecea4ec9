#include "flag_reader.h"

#include <cstdio>
#include <utility>

namespace flags {

FlagReader::FlagReader(std::vector<std::string> args) : args_(std::move(args)) {}

FlagReader::FlagReader(int argc, char** argv)
    : FlagReader(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                          : std::vector<std::string>()) {}

const std::string& FlagReader::Take() { return args_[next_++]; }

FlagValue FlagReader::ValueOf(const std::string& flag) {
  if (Done()) return FlagError{flag + " needs a value"};
  return Take();
}

int ShowCommandLineError(const char* program, const std::string& message,
                         const std::string& usage) {
  std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), usage.c_str());
  return 2;
}

}  // namespace flags
