// A tool's command line, read against the tool's table of options. A parser
// built on it gives what the command line asks for and neither prints nor
// exits: only main does, through flags::Respond (flag_answer.h), so that a
// test can read every command line in-process and every tool and system
// prints the same texts.
//
// The rules, the same for every tool:
// - Arguments are read front to back; the first refusal ends the reading.
// - "--help" or "-h" asks for the help, "--version" for the version; the
//   reading stops there, whatever follows.
// - An argument that starts with "-" (but "-" alone) is an option. Its name
//   is what stands before the first "=", and must be in the table under its
//   long or short name: else "unknown option NAME".
// - A switch takes no value: "--quiet=yes" is "--quiet takes no value".
// - An option with a value takes what follows its "=" ("--blocks=7", and
//   "--blocks=" for the empty value), or else the next argument whatever it
//   looks like ("--reply --help" replies "--help"): "NAME needs a value"
//   when the command line ends first.
// - "--" ends the options: every argument after it is an operand, as "-"
//   and every argument not starting with "-" are. An operand goes to the
//   tool's operand reader; a tool without one refuses it as "unknown
//   argument X".
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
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

// argv[1] to argv[argc - 1]; none when the system gave no argv[0] either.
std::vector<std::string> Arguments(int argc, char** argv);

// What a command line asks of main.
enum class Request {
  kRun,      // do the tool's work with the options
  kHelp,     // print the help, exit 0
  kVersion,  // print the version, exit 0
};

// What an option's or operand's reader says: nothing when it took it, else
// why not, as main prints it after the program's name.
using Refusal = std::optional<std::string>;

enum class Takes { kNothing, kValue };

// One line of a tool's table: an option, the names it goes by, and what it
// sets in the tool's `Options`. `take` is given the value ("" for a switch)
// and refuses a value that is wrong, or an option that does not go with one
// given before it.
template <typename Options>
struct Option {
  const char* name;        // "--blocks"
  const char* short_name;  // "-b", or nullptr
  Takes takes;
  Refusal (*take)(Options& options, const std::string& value);
};

// A command line read: what it asks for, the options it set (from the
// tool's defaults), or why it is refused (then `request` is kRun).
template <typename Options>
struct CommandLine {
  Request request = Request::kRun;
  Options options;
  std::string refusal;  // empty when the command line is good

  bool Refused() const { return !refusal.empty(); }
};

// The reading itself, for any table: each option found is handed to
// `take_option` with its index in `names` and its value, each operand to
// `take_operand` (null: none is taken). Gives the request; a refusal goes
// to `refusal`.
struct OptionName {
  const char* name;
  const char* short_name;
  Takes takes;
};
Request ReadArguments(const std::vector<std::string>& args, const std::vector<OptionName>& names,
                      const std::function<Refusal(std::size_t, const std::string&)>& take_option,
                      const std::function<Refusal(const std::string&)>& take_operand,
                      std::string& refusal);

// `args` (without the program's name) read against `table`, from the
// tool's `defaults`; `take_operand` reads what is no option (null: the tool
// takes none).
template <typename Options, std::size_t N>
CommandLine<Options> Read(const std::vector<std::string>& args, const Option<Options> (&table)[N],
                          Options defaults = Options(),
                          Refusal (*take_operand)(Options&, const std::string&) = nullptr) {
  CommandLine<Options> line;
  line.options = std::move(defaults);
  std::vector<OptionName> names;
  for (const Option<Options>& option : table)
    names.push_back({option.name, option.short_name, option.takes});
  std::function<Refusal(const std::string&)> operand;
  if (take_operand != nullptr)
    operand = [&](const std::string& text) { return take_operand(line.options, text); };
  line.request = ReadArguments(
      args, names,
      [&](std::size_t index, const std::string& value) {
        return table[index].take(line.options, value);
      },
      operand, line.refusal);
  return line;
}

}  // namespace flags
