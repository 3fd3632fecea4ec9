// The host's command line, read the same way on either system. The browser
// gives it (service_name.h), so it follows the browser's rules, not those of
// an option table: only "--help" or "--version" alone asks for the help or
// the version, and beside a browser's arguments either is the browser's.
// It prints nothing and never exits: each system's main prints through
// flags::Respond, as every tool does.
#pragma once

#include <string>
#include <vector>

#include "flag_reader.h"

struct HostCommandLine {
  std::string service;  // the DDE service for the browser that started the host
};

// What `args` (without the program's name) asks for; the refusal "started
// by no browser it knows" for a command line of no browser the host knows.
flags::CommandLine<HostCommandLine> ReadHostCommandLine(const std::vector<std::string>& args);
