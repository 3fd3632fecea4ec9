#include "options.h"

#include <cstring>
#include <variant>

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

CheckOptions ParseCheckOptions(int argc, char** argv) {
  CheckOptions options;
  bool mode_given = false;
  auto set_mode = [&](CheckOptions::Mode mode, const std::string& flag) {
    if (mode_given && options.error.empty())
      options.error = flag + " does not go with --address, --host or --watch";
    mode_given = true;
    options.mode = mode;
  };
  flags::FlagReader reader(argc, argv);
  while (!reader.Done() && options.error.empty()) {
    const std::string flag = reader.Take();
    if (flag == "--help" || flag == "-h") {
      options.mode = CheckOptions::Mode::kHelp;
      return options;
    } else if (flag == "--version") {
      options.mode = CheckOptions::Mode::kVersion;
      return options;
    } else if (flag == "--quiet" || flag == "-q") {
      options.quiet = true;
    } else if (flag == "--start") {
      options.start = true;
    } else if (flag == "--watch") {
      set_mode(CheckOptions::Mode::kWatch, flag);
    } else if (flag == "--address" || flag == "--host") {
      set_mode(flag == "--address" ? CheckOptions::Mode::kAddress : CheckOptions::Mode::kHost,
               flag);
      flags::FlagValue value = reader.ValueOf(flag);
      if (const auto* error = std::get_if<flags::FlagError>(&value)) {
        options.error = error->message;
      } else {
        options.argument = std::get<std::string>(value);
        if (flag == "--address" && !IsDottedQuad(options.argument))
          options.error =
              "--address needs a dotted quad such as 10.0.0.1, not \"" + options.argument + "\"";
      }
    } else {
      options.error = "unknown option " + flag;
    }
  }
  if (options.error.empty() && options.quiet && options.mode == CheckOptions::Mode::kWatch)
    options.error = "--quiet does not go with --watch, which only prints";
  return options;
}
