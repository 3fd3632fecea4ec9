// What every tool's main prints for a command line that asks for no run,
// the same on either system and written as terminal.h writes for a person.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "flag_reader.h"

namespace flags {

// For the help, `help` on `out`; for the version, "PROGRAM VERSION" and a
// line end on `out` (the project's version); each gives the exit code 0.
// For a refused command line, "PROGRAM: REFUSAL (try PROGRAM --help)" and a
// line end on `err`, one line, and the exit code 2. For a good command line
// asking for a run, nothing: main goes on.
std::optional<int> Respond(const char* program, Request request, const std::string& refusal,
                           const std::string& help, std::FILE* out = stdout,
                           std::FILE* err = stderr);

template <typename Options>
std::optional<int> Respond(const char* program, const CommandLine<Options>& line,
                           const std::string& help) {
  return Respond(program, line.request, line.refusal, help);
}

}  // namespace flags
