// korvalin-launch's command line, the same on both systems (Windows has no
// --autostart: its installer writes the sign-in entry).
#pragma once

#include <string>
#include <vector>

#include "flag_reader.h"

struct LaunchOptions {
  enum class Mode {
    kStart,         // start Korvalin on the chosen files
    kWhere,         // say which files, and why, and start nothing
    kAutostartOn,   // start at login from now on
    kAutostartOff,  // no longer
  };
  Mode mode = Mode::kStart;
};

// `args` without the program's name; `with_autostart`: whether --autostart
// is offered.
flags::CommandLine<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args,
                                                     bool with_autostart);

std::string LaunchUsage(bool with_autostart);
