// korvalin-region's command line, read without printing or exiting: the
// options, or what is wrong with them. main prints and exits.
#pragma once

#include <optional>
#include <string>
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
flags::CommandLine<RegionOptions> ParseRegionOptions(const std::vector<std::string>& args);

// The text of --help.
std::string RegionUsage();
