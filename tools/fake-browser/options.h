// fake-browser's command line and the reply it gives, the same on every
// system.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flag_reader.h"

struct Options {
  std::string service;
  std::string reply;
  std::optional<std::string> reply_file;
  std::optional<std::string> after_nul;
  unsigned delay_ms = 0;
  bool refuse = false;
  bool hang = false;
};

// The --help text: the usage line, `about`, the options, then `note` (may
// be empty).
std::string Usage(const char* about, const char* note);

// Reads the command line (without the program's name); it prints nothing
// and never exits: main does, through flags::Respond.
flags::CommandLine<Options> ParseOptions(const std::vector<std::string>& args);

// The reply as it stands now; nothing when the reply file cannot be read.
std::optional<std::string> CurrentReply(const Options& options);
