// The arguments of a tool's command line, read front to back. A parser built
// on it returns its options or an error and neither prints nor exits: only
// main does, so that a test can read every command line in-process and each
// system's main prints the same texts.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace flags {

// Why a command line cannot be read, as main prints it.
struct FlagError {
  std::string message;
};

// A flag's value, or why there is none.
using FlagValue = std::variant<std::string, FlagError>;

class FlagReader {
 public:
  // `args` without the program's name.
  explicit FlagReader(std::vector<std::string> args);
  // argv[1] to argv[argc - 1].
  FlagReader(int argc, char** argv);

  // True once every argument has been taken.
  bool Done() const { return next_ == args_.size(); }

  // Takes the next argument. Only while !Done().
  const std::string& Take();

  // Takes the argument after `flag` as its value, whatever it looks like
  // (a value may start with "-"); "FLAG needs a value" when the command
  // line ends first. The one text of every tool for a missing value.
  FlagValue ValueOf(const std::string& flag);

 private:
  std::vector<std::string> args_;
  std::size_t next_ = 0;
};

// What main prints for a command line its parser refused, the same on
// either system: "PROGRAM: MESSAGE", a line end and the usage, on stderr.
// Gives the exit code for it, 2.
int ShowCommandLineError(const char* program, const std::string& message, const std::string& usage);

}  // namespace flags
