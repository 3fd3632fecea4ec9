// korvalin-launch's command line, the same on both systems (Windows has no
// --autostart: its installer writes the sign-in entry).
#pragma once

#include <string>

struct LaunchOptions {
  enum class Mode {
    kStart,         // start Korvalin on the chosen files
    kWhere,         // say which files, and why, and start nothing
    kAutostartOn,   // start at login from now on
    kAutostartOff,  // no longer
    kHelp,
    kVersion,
  };
  Mode mode = Mode::kStart;
  std::string error;  // a command line that is refused: why
};

// `with_autostart`: whether --autostart is offered.
LaunchOptions ParseLaunchOptions(int argc, char** argv, bool with_autostart);

std::string LaunchUsage(bool with_autostart);
