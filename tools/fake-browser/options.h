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
// and never exits.
flags::CommandLine<Options> ParseOptions(const std::vector<std::string>& args);

// What each system's main does first: reads argv into `options`, or prints
// what the command line asks for instead of a run (the help from `about`
// and `note`, the version, or the refusal) and gives main's exit code.
std::optional<int> TakeCommandLine(int argc, char** argv, const char* about, const char* note,
                                   Options& options);

// The reply as it stands now; nothing when the reply file cannot be read.
std::optional<std::string> CurrentReply(const Options& options);
