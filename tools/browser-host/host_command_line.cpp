#include "host_command_line.h"

#include <optional>
#include <vector>

#include "service_name.h"

std::variant<HostCommandLine, flags::FlagError> ReadHostCommandLine(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  HostCommandLine command_line;
  if (args.size() == 1 && args[0] == "--help") {
    command_line.help = true;
    return command_line;
  }
  std::optional<std::string> service = ServiceNameFor(args);
  if (!service) return flags::FlagError{"started by no browser it knows"};
  command_line.service = *service;
  return command_line;
}
