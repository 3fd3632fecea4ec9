// korvalin-region's command line, read without printing or exiting: the
// options, or what is wrong with them. main prints and exits.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "block_optimiser.h"
#include "flag_reader.h"

// A false "inside" is the worse mistake for a person asking whether a
// server is inside: it lets an outside server pass for an inside one,
// while a false "outside" only asks for a caution that was not needed.
// Ten to one writes a block only where more than ten of every eleven
// addresses it holds are the region's.
constexpr std::uint64_t kDefaultFalseInsideWeight = 10;
constexpr std::uint64_t kDefaultFalseOutsideWeight = 1;

struct RegionOptions {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  int blocks = kMostBlocks;
  std::optional<std::string> country;  // two letters, upper case
  Weights weights{kDefaultFalseInsideWeight, kDefaultFalseOutsideWeight};
  bool quiet = false;
  // The range file to replace once the new one is whole; none (or "-"):
  // standard output.
  std::optional<std::string> output;
  std::vector<std::string> files;  // none, or "-", for standard input
};

// `args` without the program's name.
std::variant<RegionOptions, flags::FlagError> ParseRegionOptions(
    const std::vector<std::string>& args);

// The text of --help.
std::string RegionUsage();
