#include "flag_reader.h"

#include <utility>

namespace flags {

FlagReader::FlagReader(std::vector<std::string> args) : args_(std::move(args)) {}

FlagReader::FlagReader(int argc, char** argv) : FlagReader(Arguments(argc, argv)) {}

const std::string& FlagReader::Take() { return args_[next_++]; }

FlagValue FlagReader::ValueOf(const std::string& flag) {
  if (Done()) return FlagError{flag + " needs a value"};
  return Take();
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

namespace {

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The index in `names` of the option called `name`, or nothing.
std::optional<std::size_t> Find(const std::vector<OptionName>& names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (name == names[i].name || (names[i].short_name != nullptr && name == names[i].short_name))
      return i;
  return std::nullopt;
}

}  // namespace

Request ReadArguments(const std::vector<std::string>& args, const std::vector<OptionName>& names,
                      const std::function<Refusal(std::size_t, const std::string&)>& take_option,
                      const std::function<Refusal(const std::string&)>& take_operand,
                      std::string& refusal) {
  FlagReader reader(args);
  bool operands_only = false;
  auto refuse = [&refusal](std::string why) {
    refusal = std::move(why);
    return Request::kRun;
  };
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    if (operands_only || !IsOption(arg)) {
      if (!take_operand) return refuse("unknown argument " + arg);
      if (Refusal why = take_operand(arg)) return refuse(std::move(*why));
      continue;
    }
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool inline_value = equals != std::string::npos;
    if (name == "--help" || name == "-h" || name == "--version") {
      if (inline_value) return refuse(name + " takes no value");
      return name == "--version" ? Request::kVersion : Request::kHelp;
    }
    const std::optional<std::size_t> index = Find(names, name);
    if (!index) return refuse("unknown option " + name);
    std::string value;
    if (names[*index].takes == Takes::kNothing) {
      if (inline_value) return refuse(name + " takes no value");
    } else if (inline_value) {
      value = arg.substr(equals + 1);
    } else {
      FlagValue next = reader.ValueOf(name);
      if (const FlagError* error = std::get_if<FlagError>(&next)) return refuse(error->message);
      value = std::get<std::string>(std::move(next));
    }
    if (Refusal why = take_option(*index, value)) return refuse(std::move(*why));
  }
  return Request::kRun;
}

}  // namespace flags
