#include "options.h"

#include "flag_reader.h"
#include "ipv4_text.h"

std::string CheckUsage() {
  return "usage: korvalin-check [--address A | --host NAME | --watch] [--start] [--quiet]\n"
         "\n"
         "Checks Korvalin's two files as Korvalin reads them: those of the current\n"
         "directory where it holds either, else those Korvalin started from the menu\n"
         "reads (yours, the machine's or the sample, as korvalin-launch --where says):\n"
         "every line of the range file Korvalin.txt with its block or its error, every\n"
         "line of the browser list browsers.txt, then one tick told step by step: what\n"
         "each listed browser answered, the page host, its address and the verdict the\n"
         "window shows.\n"
         "\n"
         "It changes nothing: where the window would start a program for a listed name\n"
         "that no server offers, it says what that would run and what it does.\n"
         "\n"
         "  --address A   test the address A against the region; ask no browser\n"
         "  --host NAME   look NAME up and test its address; ask no browser\n"
         "  --watch       a tick every second; a line each time its outcome changes\n"
         "  --start       run those start attempts as the window does\n"
         "  --quiet, -q   print nothing; the exit code tells\n"
         "  --help, -h    show this text\n"
         "  --version     show the version\n"
         "\n"
         "Exit codes: 0 all fine; 1 a problem Korvalin would show as an error box or\n"
         "an empty window; 2 a bad command line.\n";
}

bool IsDottedQuad(const std::string& text) { return ParseDottedQuad(text).has_value(); }

namespace {

using flags::Refusal;
using Mode = CheckOptions::Mode;

// --address, --host and --watch each choose what the check does: one alone.
Refusal Choose(CheckOptions& options, Mode mode, const char* flag, const std::string& argument) {
  if (options.mode != Mode::kReport)
    return std::string(flag) + " does not go with --address, --host or --watch";
  options.mode = mode;
  options.argument = argument;
  return std::nullopt;
}

// One line an option; a new option is a new line.
const flags::Option<CheckOptions> kOptions[] = {
    {"--address", nullptr, flags::Takes::kValue,
     [](CheckOptions& options, const std::string& address) -> Refusal {
       if (!IsDottedQuad(address))
         return "--address needs a dotted quad such as 10.0.0.1, not \"" + address + "\"";
       return Choose(options, Mode::kAddress, "--address", address);
     }},
    {"--host", nullptr, flags::Takes::kValue,
     [](CheckOptions& options, const std::string& host) {
       return Choose(options, Mode::kHost, "--host", host);
     }},
    {"--watch", nullptr, flags::Takes::kNothing,
     [](CheckOptions& options, const std::string&) {
       return Choose(options, Mode::kWatch, "--watch", "");
     }},
    {"--start", nullptr, flags::Takes::kNothing,
     [](CheckOptions& options, const std::string&) -> Refusal {
       options.start = true;
       return std::nullopt;
     }},
    {"--quiet", "-q", flags::Takes::kNothing,
     [](CheckOptions& options, const std::string&) -> Refusal {
       options.quiet = true;
       return std::nullopt;
     }},
};

}  // namespace

flags::CommandLine<CheckOptions> ParseCheckOptions(const std::vector<std::string>& args) {
  flags::CommandLine<CheckOptions> line = flags::Read(args, kOptions);
  if (line.request == flags::Request::kRun && !line.Refused() && line.options.quiet &&
      line.options.mode == Mode::kWatch)
    line.refusal = "--quiet does not go with --watch, which only prints";
  return line;
}
