// The places on Linux: the XDG config folder, /etc/korvalin, and the
// samples installed beside the program in the data folder of its prefix.
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "file_places.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMachineFolder[] = "/etc/korvalin";

bool IsSet(const char* variable) { return variable != nullptr && *variable != '\0'; }

// The XDG rules: a relative XDG_CONFIG_HOME is invalid and ignored.
fs::path OwnFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (IsSet(config) && config[0] == '/') return fs::path(config) / "korvalin";
  const char* home = std::getenv("HOME");
  if (!IsSet(home)) return {};
  return fs::path(home) / ".config" / "korvalin";
}

// Beside the program's real place, so that an install into any prefix, or
// a package unpacked anywhere, finds its own samples.
fs::path SampleFolder() {
  const fs::path program = ThisProgram();
  if (program.empty()) return {};
  return (program.parent_path() / KORVALIN_SAMPLES_FROM_BIN).lexically_normal();
}

}  // namespace

fs::path ThisProgram() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program;
}

FilePlaces ThisSystemsPlaces() {
  return {OwnFolder(), kMachineFolder, SampleFolder(), "korvalin-launch"};
}
