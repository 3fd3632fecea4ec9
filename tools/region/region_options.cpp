#include "region_options.h"

#include <functional>

#include "decimal_text.h"

namespace {

// A whole number from `least` to `most`, in decimal digits alone.
std::optional<std::uint64_t> Number(const std::string& text, std::uint64_t least,
                                    std::uint64_t most) {
  const std::optional<std::uint64_t> value = ParseDecimal(text, 10);
  if (!value || *value < least || *value > most) return std::nullopt;
  return value;
}

std::optional<std::string> CountryCode(const std::string& text) {
  if (text.size() != 2) return std::nullopt;
  std::string code;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return std::nullopt;
    code += c;
  }
  return code;
}

// An option that takes a value: what it stores, or why the value is wrong.
struct ValueOption {
  const char* name;
  std::function<std::optional<std::string>(const std::string&, RegionOptions&)> take;
};

std::optional<std::string> Output(const std::string& name, const std::string& text,
                                  RegionOptions& options) {
  if (text.empty()) return name + " takes the name of the range file to write";
  options.output = text == "-" ? std::nullopt : std::optional<std::string>(text);
  return std::nullopt;
}

std::optional<std::string> Weight(const std::string& name, const std::string& text,
                                  std::uint64_t& weight) {
  const std::optional<std::uint64_t> value = Number(text, 1, kMostWeight);
  if (!value)
    return name + " takes a whole number from 1 to " + std::to_string(kMostWeight) + ", not \"" +
           text + "\"";
  weight = *value;
  return std::nullopt;
}

const ValueOption kValueOptions[] = {
    {"--blocks",
     [](const std::string& text, RegionOptions& options) -> std::optional<std::string> {
       const std::optional<std::uint64_t> value = Number(text, 1, kMostBlocks);
       if (!value)
         return "--blocks takes a number from 1 to " + std::to_string(kMostBlocks) +
                " (Korvalin reads at most " + std::to_string(kMostBlocks) + " blocks), not \"" +
                text + "\"";
       options.blocks = static_cast<int>(*value);
       return std::nullopt;
     }},
    {"--country",
     [](const std::string& text, RegionOptions& options) -> std::optional<std::string> {
       options.country = CountryCode(text);
       if (!options.country)
         return "--country takes a two-letter country code such as SE, not \"" + text + "\"";
       return std::nullopt;
     }},
    {"--output", [](const std::string& text,
                    RegionOptions& options) { return Output("--output", text, options); }},
    {"-o",
     [](const std::string& text, RegionOptions& options) { return Output("-o", text, options); }},
    {"--false-inside-weight",
     [](const std::string& text, RegionOptions& options) {
       return Weight("--false-inside-weight", text, options.weights.false_inside);
     }},
    {"--false-outside-weight",
     [](const std::string& text, RegionOptions& options) {
       return Weight("--false-outside-weight", text, options.weights.false_outside);
     }},
};

}  // namespace

std::variant<RegionOptions, flags::FlagError> ParseRegionOptions(
    const std::vector<std::string>& args) {
  RegionOptions options;
  bool files_only = false;
  flags::FlagReader reader(args);
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    if (files_only || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      files_only = true;
    } else if (arg == "--help" || arg == "-h") {
      options.action = RegionOptions::Action::kHelp;
      return options;
    } else if (arg == "--version") {
      options.action = RegionOptions::Action::kVersion;
      return options;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else {
      const std::string name = arg.substr(0, arg.find('='));
      const ValueOption* option = nullptr;
      for (const ValueOption& candidate : kValueOptions)
        if (name == candidate.name) option = &candidate;
      if (!option) return flags::FlagError{"unknown option " + arg};
      // --name=value, or the value as the next argument.
      flags::FlagValue value =
          name.size() < arg.size() ? arg.substr(name.size() + 1) : reader.ValueOf(name);
      if (const flags::FlagError* error = std::get_if<flags::FlagError>(&value)) return *error;
      if (std::optional<std::string> error = option->take(std::get<std::string>(value), options))
        return flags::FlagError{*error};
    }
  }
  return options;
}

std::string RegionUsage() {
  return "usage: korvalin-region [--blocks N] [--country CC] [--false-inside-weight A]\n"
         "                       [--false-outside-weight B] [--output OUT] [--quiet]\n"
         "                       [FILE...]\n"
         "\n"
         "Writes a range file for Korvalin (Korvalin.txt) of at most N blocks for the\n"
         "region that the FILEs (or standard input, also as \"-\") list: blocks\n"
         "(10.0.0.0/8), ranges (10.0.0.0-10.0.3.255), single addresses, and the lines of\n"
         "a registry's delegated statistics file, of which the ipv4 records of country\n"
         "CC that are allocated or assigned are taken. \"#\" starts a comment.\n"
         "When the region needs more than N blocks, the N written are those of least\n"
         "cost A x (addresses outside it called inside) + B x (addresses of it left\n"
         "outside). A report goes to standard error.\n"
         "The file goes to OUT, which is replaced only once the new file is whole (a\n"
         "failed run leaves it as it was), or to standard output.\n"
         "\n"
         "  --blocks N                 at most N blocks, 1 to 50 (default 50)\n"
         "  --country CC               the country of a delegated statistics file's\n"
         "                             records (needed for such a file)\n"
         "  --false-inside-weight A    the cost of an address wrongly called inside,\n"
         "                             1 to 1000000 (default 10)\n"
         "  --false-outside-weight B   the cost of an address wrongly left outside,\n"
         "                             1 to 1000000 (default 1)\n"
         "  --output OUT, -o OUT       the range file to replace (default: standard\n"
         "                             output); no FILE may be it\n"
         "  --quiet, -q                no report; errors are still told\n"
         "  --help, -h                 show this text\n"
         "  --version                  show the version\n"
         "\n"
         "Exit codes: 0 the file is exactly the region; 1 it is the best approximation\n"
         "that N blocks hold; 2 bad input or options, and nothing is written (OUT is\n"
         "left as it was).\n";
}
