#include "host_command_line.h"

#include <optional>

#include "service_name.h"

flags::CommandLine<HostCommandLine> ReadHostCommandLine(const std::vector<std::string>& args) {
  flags::CommandLine<HostCommandLine> line;
  if (args == std::vector<std::string>{"--help"}) {
    line.request = flags::Request::kHelp;
  } else if (args == std::vector<std::string>{"--version"}) {
    line.request = flags::Request::kVersion;
  } else if (std::optional<std::string> service = ServiceNameFor(args)) {
    line.options.service = *service;
  } else {
    line.refusal = "started by no browser it knows";
  }
  return line;
}
