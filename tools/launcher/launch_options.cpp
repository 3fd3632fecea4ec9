/*
 * Builds the launcher's help text and reads its command line from one of two option tables, chosen
 * by whether this system offers --autostart. Each option sets the launcher's mode through Choose,
 * which refuses a second one, so a command line asks for one thing at most.
 */
#include "launch_options.h"

#include "flag_reader.h"

std::string LaunchUsage(bool with_autostart) {
  std::string usage =
      with_autostart
          ? "usage: korvalin-launch [--where | --autostart on|off | --help | --version]\n"
          : "usage: korvalin-launch [--where | --help | --version]\n";
  usage +=
      "\n"
      "Without an option: starts Korvalin on its two files, Korvalin.txt (the region)\n"
      "and browsers.txt (the browsers to ask), each chosen on its own: yours where you\n"
      "have one, else the machine's, else a copy of the sample made in your folder\n"
      "(a file of yours is never changed). A second start on the same desktop brings\n"
      "the running window to the front instead of opening another.\n"
      "\n"
      "  --where           say which files Korvalin reads, and why; start nothing\n";
  if (with_autostart)
    usage +=
        "  --autostart on    start Korvalin at login (writes\n"
        "                    ${XDG_CONFIG_HOME:-~/.config}/autostart/korvalin.desktop)\n"
        "  --autostart off   no longer start it at login (removes that file)\n";
  usage +=
      "  --help            this text\n"
      "  --version         the version\n";
  return usage;
}

namespace {

using flags::Refusal;
using Mode = LaunchOptions::Mode;

// Each option is the whole of what is asked: one of them at most.
Refusal Choose(LaunchOptions& options, Mode mode, const char* flag) {
  // Any mode but kStart means an option was already taken, so "--where --where" is refused as
  // well.
  if (options.mode != Mode::kStart) return std::string(flag) + " goes alone";
  options.mode = mode;
  return std::nullopt;
}

Refusal TakeWhere(LaunchOptions& options, const std::string&) {
  return Choose(options, Mode::kWhere, "--where");
}

Refusal TakeAutostart(LaunchOptions& options, const std::string& turn) {
  // Only the exact words "on" and "off" are taken; "On" is refused.
  if (turn != "on" && turn != "off") return "--autostart takes on or off, not \"" + turn + "\"";
  return Choose(options, turn == "on" ? Mode::kAutostartOn : Mode::kAutostartOff, "--autostart");
}

// One line an option; a new option is a new line (in both tables where it
// is offered on both systems).
const flags::Option<LaunchOptions> kWithAutostart[] = {
    {"--where", nullptr, flags::Takes::kNothing, TakeWhere},
    {"--autostart", nullptr, flags::Takes::kValue, TakeAutostart},
};
// Without --autostart in the table, flags::Read handles "--autostart" as it handles any option it
// does not know.
const flags::Option<LaunchOptions> kWithoutAutostart[] = {
    {"--where", nullptr, flags::Takes::kNothing, TakeWhere},
};

}  // namespace

flags::CommandLine<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args,
                                                     bool with_autostart) {
  // The same with_autostart must be given to LaunchUsage, so the help shows only the options this
  // table reads.
  return with_autostart ? flags::Read(args, kWithAutostart) : flags::Read(args, kWithoutAutostart);
}
