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

LaunchOptions ParseLaunchOptions(int argc, char** argv, bool with_autostart) {
  LaunchOptions options;
  flags::FlagReader reader(argc, argv);
  if (reader.Done()) return options;
  const std::string flag = reader.Take();
  if (flag == "--help") {
    options.mode = LaunchOptions::Mode::kHelp;
  } else if (flag == "--version") {
    options.mode = LaunchOptions::Mode::kVersion;
  } else if (flag == "--where") {
    options.mode = LaunchOptions::Mode::kWhere;
  } else if (flag == "--autostart" && with_autostart) {
    const flags::FlagValue value = reader.ValueOf(flag);
    if (const auto* error = std::get_if<flags::FlagError>(&value)) {
      options.error = error->message;
      return options;
    }
    const std::string& turn = std::get<std::string>(value);
    if (turn == "on") {
      options.mode = LaunchOptions::Mode::kAutostartOn;
    } else if (turn == "off") {
      options.mode = LaunchOptions::Mode::kAutostartOff;
    } else {
      options.error = "--autostart takes on or off, not \"" + turn + "\"";
      return options;
    }
  } else {
    options.error = "unknown option " + flag;
    return options;
  }
  // Each option stands alone.
  if (!reader.Done()) options.error = "nothing goes after " + flag;
  return options;
}
