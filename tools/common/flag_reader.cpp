#include "flag_reader.h"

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

}  // namespace flags
