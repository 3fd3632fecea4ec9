#include "chain_system_posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/ascii.h"

namespace {

using ascii::StartsWith;
using browsers::Family;

// The words after the program of a /proc/PID/cmdline.
std::vector<std::string> Arguments(const std::string& all) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  // Chromium writes its whole command line over its first argument, blanks
  // between the words (a word with a blank in it cannot be told then).
  if (!args.empty() && args[0].find(" -") != std::string::npos &&
      (args.size() == 1 || (args.size() == 2 && args[1].empty()))) {
    std::istringstream words(args[0]);
    args.clear();
    for (std::string word; words >> word;) args.push_back(word);
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

bool Helper(const std::vector<std::string>& args) {
  // Chromium's renderers and the like, Firefox's content processes.
  for (const std::string& arg : args)
    if (StartsWith(arg, "--type=") || arg == "-contentproc") return true;
  return false;
}

const browsers::Browser* BrowserOf(const std::string& exe, Family family) {
  const std::string program = exe.substr(exe.find_last_of('/') + 1);
  for (const browsers::Browser& browser : browsers::kBrowsers) {
    if (browser.family != family) continue;
    if (browser.linux_install_folder && exe.find(browser.linux_install_folder) == std::string::npos)
      continue;
    for (const char* name : browsers::Present(browser.linux_programs))
      if (program == name) return &browser;
  }
  return nullptr;
}

class PosixChainSystem : public ChainSystem {
 public:
  explicit PosixChainSystem(const PosixChainRoots& roots) : roots_(roots) {}

  std::vector<RunningBrowser> Running(Family family) override {
    std::vector<long> pids;
    if (DIR* proc = opendir(roots_.proc.c_str())) {
      while (dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
          pids.push_back(std::atol(name.c_str()));
      }
      closedir(proc);
    }
    // The oldest process (the lowest number, as a rule) first.
    std::sort(pids.begin(), pids.end());
    std::vector<RunningBrowser> found;
    for (long pid : pids) {
      const std::string dir = roots_.proc + "/" + std::to_string(pid);
      struct stat info;
      if (stat(dir.c_str(), &info) != 0 || info.st_uid != roots_.user) continue;
      char target[4096];
      const ssize_t size = readlink((dir + "/exe").c_str(), target, sizeof target - 1);
      if (size <= 0) continue;
      RunningBrowser running;
      running.exe.assign(target, static_cast<std::size_t>(size));
      running.browser = BrowserOf(running.exe, family);
      if (running.browser == nullptr) continue;
      const FileText cmdline = ReadBoundedFile(dir + "/cmdline", 1024 * 1024);
      running.args = Arguments(cmdline.text.value_or(""));
      if (Helper(running.args)) continue;
      if (StartsWith(running.exe, "/snap/"))
        running.sandbox = "Snap";
      else if (StartsWith(running.exe, "/app/") ||
               access((dir + "/root/.flatpak-info").c_str(), F_OK) == 0)
        running.sandbox = "Flatpak";
      found.push_back(std::move(running));
    }
    return found;
  }

  std::vector<ManifestPlace> ManifestPlaces(const RunningBrowser& running,
                                            const std::string& user_data) override {
    std::vector<std::string> folders;
    const browsers::Browser& browser = *running.browser;
    if (browser.family == Family::kFirefox)
      folders.push_back(roots_.home + "/" + browser.linux_user_manifests);
    else
      folders.push_back(user_data + "/" + browsers::kChromiumUserManifests);
    for (const char* folder : browsers::Present(browser.linux_system_manifests))
      folders.push_back(roots_.system + folder);
    std::vector<ManifestPlace> places;
    for (const std::string& folder : folders) {
      ManifestPlace place;
      place.where = folder + "/";
      const std::string path = folder + "/" + browsers::kHostManifestFile;
      struct stat info;
      // Whatever is there, the browser takes as the manifest.
      if (lstat(path.c_str(), &info) == 0) place.manifest = path;
      // Firefox goes on past a manifest it cannot use; Chromium does not.
      place.next_when_refused = browser.family == Family::kFirefox;
      places.push_back(std::move(place));
    }
    return places;
  }

  const Words& Wording() const override {
    static const Words kWords = {
        "no host manifest korvalin.browser_host.json is where it looks",
        "install Korvalin again (the package, or cmake --install with a prefix under your home), "
        "then quit the browser and start it again",
        "add it as the README's Browsers section says, or, with the package, quit %s and start "
        "it again"};
    return kWords;
  }

  // On Linux both families take an absolute path only.
  std::string HostProgram(const std::string&, const std::string& path) override {
    return StartsWith(path, "/") ? path : "";
  }

  bool IsProgram(const std::string& path) override {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
  }

  std::string DefaultProfiles(const browsers::Browser& browser) override {
    return browser.family == Family::kFirefox ? roots_.home + "/" + browser.linux_profiles
                                              : roots_.config_home + "/" + browser.linux_profiles;
  }

  std::string Join(const std::string& folder, const std::string& name) const override {
    return folder + "/" + name;
  }

 private:
  const PosixChainRoots roots_;
};

}  // namespace

PosixChainRoots PosixRootsOfThisProcess() {
  PosixChainRoots roots;
  const char* home = std::getenv("HOME");
  roots.home = home && *home == '/' ? home : "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  roots.config_home = config && *config == '/' ? config : roots.home + "/.config";
  roots.user = getuid();
  return roots;
}

std::unique_ptr<ChainSystem> PosixChain(const PosixChainRoots& roots) {
  return std::make_unique<PosixChainSystem>(roots);
}

std::unique_ptr<ChainSystem> SystemChain() { return PosixChain(PosixRootsOfThisProcess()); }
