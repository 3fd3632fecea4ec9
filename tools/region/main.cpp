// korvalin-region: a range file for Korvalin of at most 50 blocks, the best
// those blocks can hold, from an office's list or a registry's file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>
#include <variant>

#include "flag_answer.h"
#include "output_file.h"
#include "quoted_piece.h"
#include "region_file.h"
#include "region_input.h"
#include "region_options.h"
#include "region_outcome.h"
#include "region_report.h"
#include "terminal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

enum ExitCode { kExact = 0, kApproximation = 1, kBadInput = 2 };

constexpr char kStandardInput[] = "(standard input)";

constexpr char kProgram[] = "korvalin-region";

// Messages are for a person: written as terminal.h says (on Windows a
// console gets them as wide characters).
void Tell(const std::string& text) { Terminal(stderr).Write(text); }

int Fail(const std::string& message) {
  Tell(std::string(kProgram) + ": " + message + "\n");
  return kBadInput;
}

// The inputs, "-" for standard input, as they are read.
std::vector<std::string> Inputs(const RegionOptions& options) {
  if (options.files.empty()) return {"-"};
  return options.files;
}

// Why the run must not start because an input is the output, which it
// would destroy: by the output's file identity, which a file that does not
// yet exist lacks.
std::optional<std::string> InputIsOutput(const RegionOptions& options) {
  const std::optional<FileIdentity> output =
      options.output ? IdentityOfPath(*options.output) : IdentityOfStandardOutput();
  if (!output) return std::nullopt;
  for (const std::string& file : Inputs(options)) {
    const bool standard = file == "-";
    if (!((standard ? IdentityOfStandardInput() : IdentityOfPath(file)) == output)) continue;
    const std::string input = standard ? "standard input" : ShownName(file);
    if (options.output)
      return input + " is also the output " + ShownName(*options.output) +
             ": the range file would replace the list it is made from; write it to another "
             "file";
    return input +
           " is also standard output: the range file would overwrite the list it is read from "
           "(a shell's \"> FILE\" empties it before korvalin-region starts); write the range "
           "file to another file, with --output";
  }
  return std::nullopt;
}

std::optional<InputError> ReadAll(const RegionOptions& options, RegionInput& input) {
  for (const std::string& file : Inputs(options)) {
    if (file == "-") {
      if (std::optional<InputError> error = input.Read(std::cin, kStandardInput)) return error;
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return InputError{ShownName(file), 0, "cannot be opened"};
    if (std::optional<InputError> error = input.Read(in, ShownName(file))) return error;
  }
  return std::nullopt;
}

// Writes `text` where the options say; a message's end when it cannot,
// and then the file to replace is as it was.
std::optional<std::string> Put(const RegionOptions& options,
                               std::optional<ReplacingFile>& replacing, const std::string& text) {
  if (!replacing) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) return std::string("standard output could not be written");
    return std::nullopt;
  }
  const std::string name = ShownName(*options.output);
  if (std::optional<std::string> error = replacing->Write(text))
    return name + ": " + *error + "; it is left as it was";
  if (std::optional<std::string> error = replacing->Commit())
    return name + ": " + *error + "; it is left as it was";
  return std::nullopt;
}

int Run(const RegionOptions& options) {
  if (std::optional<std::string> error = InputIsOutput(options))
    return Fail(*error + "; nothing written");
  // Made before the reading, so that an output that cannot be written
  // stops the run at once; dropped unwritten on every way out but the end.
  std::optional<ReplacingFile> replacing;
  if (options.output) {
    auto opened = ReplacingFile::Open(*options.output);
    if (const std::string* error = std::get_if<std::string>(&opened))
      return Fail(ShownName(*options.output) + ": " + *error + "; nothing written");
    replacing.emplace(std::move(std::get<ReplacingFile>(opened)));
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

  const RegionOutcome outcome = MakeRegionOutcome(
      input.TakeRuns(), input.RangesRead(), input.PassedOver(), options.blocks, options.weights);
  if (std::optional<std::string> error =
          Put(options, replacing, RangeFileText(outcome.written.blocks)))
    return Fail(*error);
  if (!options.quiet) Tell(RegionReportText(outcome));
  return outcome.Exact() ? kExact : kApproximation;
}

}  // namespace

int main(int argc, char** argv) {
  const auto command_line = ParseRegionOptions(flags::Arguments(argc, argv));
  if (std::optional<int> exit_code = flags::Respond(kProgram, command_line, RegionUsage()))
    return *exit_code;
  const RegionOptions& options = command_line.options;
#ifdef _WIN32
  // The range file's lines end in LF alone, and CR LF input reads alike.
  // (The help above is text for a person, with the system's line ends.)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  // A region of millions of separate runs can ask for more memory than the
  // machine gives; the output is then left as it was.
  try {
    return Run(options);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory for this region; nothing written");
  }
}
