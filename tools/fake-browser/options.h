// fake-browser's command line and the reply it gives, the same on every
// system.
#pragma once

#include <optional>
#include <string>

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

// What the command line asks for: options, the help text, or a usage error.
struct ParsedCommandLine {
  Options options;
  bool help = false;  // --help came before anything wrong
  std::string error;  // empty when the command line is good
};

// Reads the command line; it prints nothing and never exits, main does:
// the help text with exit 0, an error and the usage on stderr with exit 2.
ParsedCommandLine ParseOptions(int argc, char** argv);

// The reply as it stands now; nothing when the reply file cannot be read.
std::optional<std::string> CurrentReply(const Options& options);
