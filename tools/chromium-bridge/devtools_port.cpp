#include "devtools_port.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "browser_facts.h"
#include "decimal_text.h"

namespace bridge {
namespace {

// The first line of a port file is short; anything longer is not a port.
constexpr std::size_t kMaxPortLine = 16;

std::optional<timespec> ModifiedAt(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info.st_mtim;
}

}  // namespace

std::optional<unsigned> ReadActivePort(const std::string& profile_dir) {
  std::string path = profile_dir + "/" + kActivePortFile;
  if (!ModifiedAt(path)) return std::nullopt;  // a directory or device there is no port file
  std::ifstream file(path, std::ios::binary);
  std::string line;
  char c;
  while (file.get(c) && c != '\n') {
    if (line.size() == kMaxPortLine) return std::nullopt;
    line.push_back(c);
  }
  const std::optional<std::uint64_t> port = ParseDecimal(line, 1, 65535);
  if (!port) return std::nullopt;
  return static_cast<unsigned>(*port);
}

std::vector<std::string> UsualProfileDirs(const std::string& config_home) {
  std::vector<std::string> dirs;
  for (const browsers::Browser& browser : browsers::kBrowsers)
    if (browser.family == browsers::Family::kChromium)
      dirs.push_back(config_home + "/" + browser.linux_profiles);
  return dirs;
}

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

std::vector<unsigned> ActivePortsNewestFirst(const std::vector<std::string>& profile_dirs) {
  struct Written {
    timespec at;
    unsigned port;
  };
  std::vector<Written> found;
  for (const std::string& dir : profile_dirs) {
    std::optional<timespec> at = ModifiedAt(dir + "/" + kActivePortFile);
    std::optional<unsigned> port = ReadActivePort(dir);
    if (at && port) found.push_back({*at, *port});
  }
  std::stable_sort(found.begin(), found.end(), [](const Written& a, const Written& b) {
    return std::tie(a.at.tv_sec, a.at.tv_nsec) > std::tie(b.at.tv_sec, b.at.tv_nsec);
  });
  std::vector<unsigned> ports;
  for (const Written& written : found)
    if (std::find(ports.begin(), ports.end(), written.port) == ports.end())
      ports.push_back(written.port);
  return ports;
}

}  // namespace bridge
