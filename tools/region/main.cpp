// korvalin-region: a range file for Korvalin of at most 50 blocks, the best
// those blocks can hold, from an office's list or a registry's file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <variant>

#include "region_file.h"
#include "region_input.h"
#include "region_options.h"
#include "region_outcome.h"
#include "region_report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

enum ExitCode { kExact = 0, kApproximation = 1, kBadInput = 2 };

constexpr char kStandardInput[] = "(standard input)";

int Fail(const std::string& message) {
  std::fputs(("korvalin-region: " + message + "\n").c_str(), stderr);
  return kBadInput;
}

std::optional<InputError> ReadAll(const RegionOptions& options, RegionInput& input) {
  if (options.files.empty()) return input.Read(std::cin, kStandardInput);
  for (const std::string& file : options.files) {
    if (file == "-") {
      if (std::optional<InputError> error = input.Read(std::cin, kStandardInput)) return error;
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return InputError{file, 0, "cannot be opened"};
    if (std::optional<InputError> error = input.Read(in, file)) return error;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The range file's lines end in LF alone, and CR LF input reads alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  const auto parsed = ParseRegionOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const flags::FlagError* error = std::get_if<flags::FlagError>(&parsed))
    return Fail(error->message + " (korvalin-region --help tells the options)");
  const RegionOptions& options = std::get<RegionOptions>(parsed);
  if (options.action == RegionOptions::Action::kHelp) {
    std::fputs(RegionUsage().c_str(), stdout);
    return kExact;
  }
  if (options.action == RegionOptions::Action::kVersion) {
    std::fputs("korvalin-region " KORVALIN_VERSION "\n", stdout);
    return kExact;
  }

  RegionInput input(options.country);
  if (std::optional<InputError> error = ReadAll(options, input))
    return Fail(error->file + (error->line > 0 ? ":" + std::to_string(error->line) : "") + ": " +
                error->message + "; nothing written");
  // An empty range file would make every address outside: never what a
  // list meant, often a misspelt country.
  if (input.Runs().empty())
    return Fail(std::string("no block, range or address in the input") +
                (options.country
                     ? " and no allocated or assigned ipv4 record of country " + *options.country
                     : "") +
                "; nothing written");

  const RegionOutcome outcome =
      MakeRegionOutcome(input.TakeRuns(), input.RangesRead(), input.PassedOver(), options.blocks,
                        options.weights);
  const std::string file = RangeFileText(outcome.written.blocks);
  std::fwrite(file.data(), 1, file.size(), stdout);
  if (std::fflush(stdout) != 0) return Fail("standard output could not be written");
  if (!options.quiet) std::fputs(RegionReportText(outcome).c_str(), stderr);
  return outcome.Exact() ? kExact : kApproximation;
}
