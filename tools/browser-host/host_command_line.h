// The host's command line, read the same way on either system. It prints
// nothing and never exits: each system's main prints the usage with exit 0
// for --help, and the error and the usage on stderr with exit 2.
#pragma once

#include <string>
#include <variant>

#include "flag_reader.h"

struct HostCommandLine {
  bool help = false;    // --help alone
  std::string service;  // else the DDE service for the browser that started the host
};

// What `argv` asks for; "started by no browser it knows" for a command line
// of no browser the host knows.
std::variant<HostCommandLine, flags::FlagError> ReadHostCommandLine(int argc, char** argv);
