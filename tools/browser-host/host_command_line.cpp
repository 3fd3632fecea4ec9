#include "host_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "host_usage.h"
#include "service_name.h"

std::string ServiceForCommandLine(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kHostUsage, stdout);
    std::exit(0);
  }
  std::optional<std::string> service = ServiceNameFor(args);
  if (!service) {
    std::fprintf(stderr, "korvalin-browser-host: started by no browser it knows\n%s", kHostUsage);
    std::exit(2);
  }
  return *service;
}
