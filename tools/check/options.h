// korvalin-check's command line.
#pragma once

#include <string>
#include <vector>

#include "flag_reader.h"

struct CheckOptions {
  enum class Mode {
    kReport,   // both files and one tick
    kAddress,  // one address against the region
    kHost,     // one host name, looked up, against the region
    kWatch,    // a tick every second, a line on every change
  };
  Mode mode = Mode::kReport;
  std::string argument;  // the address or the host name
  bool quiet = false;
  // Run the start attempts the window makes; by default they are told, not run.
  bool start = false;
};

// `args` without the program's name.
flags::CommandLine<CheckOptions> ParseCheckOptions(const std::vector<std::string>& args);

// The text of --help.
std::string CheckUsage();

// Whether `text` is a dotted quad as the window shows one: four decimal
// numbers from 0 to 255, without signs, blanks or leading zeros.
bool IsDottedQuad(const std::string& text);
