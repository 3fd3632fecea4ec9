#include "flag_answer.h"

#include "terminal.h"

namespace flags {

std::optional<int> Respond(const char* program, Request request, const std::string& refusal,
                           const std::string& help, std::FILE* out, std::FILE* err) {
  const std::string name = program;
  if (!refusal.empty()) {
    Terminal(err).Write(name + ": " + refusal + " (try " + name + " --help)\n");
    return 2;
  }
  switch (request) {
    case Request::kHelp:
      Terminal(out).Write(help);
      return 0;
    case Request::kVersion:
      Terminal(out).Write(name + " " KORVALIN_VERSION "\n");
      return 0;
    case Request::kRun:
      break;
  }
  return std::nullopt;
}

}  // namespace flags
