#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "browser_chain.h"
#include "platform/ascii.h"

namespace {

constexpr const char* kManifestName = "korvalin.browser_host.json";
constexpr const char* kFirefoxId = "page-watch@korvalin.invalid";
constexpr const char* kChromiumId = "mjnnghkcflnidaciebebciknmdcjcjbl";

enum class Family { kFirefox, kChromium };

// One browser program as it runs: its name in /proc/PID/exe, what a person
// calls it, where it keeps its profiles (below the home directory, or the
// config home for the Chromium family) and the system folder it reads host
// manifests from.
struct Browser {
  Family family;
  const char* program;
  const char* name;
  const char* profiles;
  const char* system_manifests;
};

constexpr Browser kBrowsers[] = {
    {Family::kFirefox, "firefox-esr", "Firefox", ".mozilla/firefox",
     "/usr/lib/mozilla/native-messaging-hosts"},
    {Family::kFirefox, "firefox", "Firefox", ".mozilla/firefox",
     "/usr/lib/mozilla/native-messaging-hosts"},
    {Family::kFirefox, "firefox-bin", "Firefox", ".mozilla/firefox",
     "/usr/lib/mozilla/native-messaging-hosts"},
    {Family::kChromium, "chromium", "Chromium", "chromium", "/etc/chromium/native-messaging-hosts"},
    {Family::kChromium, "chrome", "Google Chrome", "google-chrome",
     "/etc/opt/chrome/native-messaging-hosts"},
    {Family::kChromium, "msedge", "Microsoft Edge", "microsoft-edge",
     "/etc/opt/edge/native-messaging-hosts"},
    {Family::kChromium, "brave", "Brave", "BraveSoftware/Brave-Browser",
     "/etc/opt/brave/native-messaging-hosts"},
};

struct Service {
  const char* name;
  Family family;
  const char* family_name;
};

constexpr Service kServices[] = {
    {"Korvalin.Firefox", Family::kFirefox, "Firefox"},
    {"Korvalin.Chromium", Family::kChromium,
     "Chromium-family browser (Chromium, Chrome, Edge, Brave)"},
};

struct Running {
  const Browser* browser = nullptr;
  std::string exe;
  std::vector<std::string> args;
  const char* sandbox = nullptr;  // "Snap", "Flatpak" or none
};

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? home : "";
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config && *config == '/' ? config : Home() + "/.config";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

nlohmann::json ReadJson(const std::string& path) {
  return nlohmann::json::parse(ReadFile(path), nullptr, /*allow_exceptions=*/false);
}

std::vector<std::string> Arguments(const std::string& pid) {
  std::vector<std::string> args;
  const std::string all = ReadFile("/proc/" + pid + "/cmdline");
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
  return args;
}

bool Helper(const std::vector<std::string>& args) {
  // Chromium's renderers and the like, Firefox's content processes.
  for (const std::string& arg : args)
    if (ascii::StartsWith(arg, "--type=") || arg == "-contentproc") return true;
  return false;
}

// The browser processes of `family` this user runs, the main ones alone.
std::vector<Running> RunningBrowsers(Family family) {
  std::vector<Running> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat info;
    if (stat(("/proc/" + pid).c_str(), &info) != 0 || info.st_uid != getuid()) continue;
    char target[4096];
    ssize_t size = readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
    if (size <= 0) continue;
    Running running;
    running.exe.assign(target, static_cast<std::size_t>(size));
    const std::string program = running.exe.substr(running.exe.find_last_of('/') + 1);
    for (const Browser& browser : kBrowsers)
      if (browser.family == family && program == browser.program) running.browser = &browser;
    if (running.browser == nullptr) continue;
    running.args = Arguments(pid);
    if (Helper(running.args)) continue;
    if (ascii::StartsWith(running.exe, "/snap/"))
      running.sandbox = "Snap";
    else if (ascii::StartsWith(running.exe, "/app/") ||
             access(("/proc/" + pid + "/root/.flatpak-info").c_str(), F_OK) == 0)
      running.sandbox = "Flatpak";
    found.push_back(running);
  }
  closedir(proc);
  return found;
}

// The value of `--name=VALUE` or `-name VALUE` / `--name VALUE`.
std::string Option(const std::vector<std::string>& args, const std::string& name) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    for (const std::string dashes : {"-", "--"}) {
      if (args[i] == dashes + name && i + 1 < args.size()) return args[i + 1];
      if (ascii::StartsWith(args[i], dashes + name + "="))
        return args[i].substr(dashes.size() + name.size() + 1);
    }
  }
  return "";
}

// The Chromium family's user data folder, or Firefox's profile folder, of
// the running browser; empty when it cannot be told.
std::string ProfileOf(const Running& running) {
  if (running.browser->family == Family::kChromium) {
    std::string data = Option(running.args, "user-data-dir");
    return data.empty() ? ConfigHome() + "/" + running.browser->profiles : data;
  }
  std::string profile = Option(running.args, "profile");
  if (!profile.empty()) return profile;
  // The default profile that profiles.ini names (a relative path is below
  // the folder of profiles.ini).
  const std::string folder = Home() + "/" + running.browser->profiles;
  std::ifstream ini(folder + "/profiles.ini");
  std::string path, line, chosen;
  bool relative = true;
  for (std::string section; std::getline(ini, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ascii::StartsWith(line, "[")) {
      section = line;
    } else if (ascii::StartsWith(line, "Path=")) {
      path = line.substr(5);
    } else if (ascii::StartsWith(line, "IsRelative=")) {
      relative = line.substr(11) != "0";
    } else if (ascii::StartsWith(line, "Default=") && ascii::StartsWith(section, "[Install")) {
      chosen = line.substr(8);
      relative = !ascii::StartsWith(chosen, "/");
      break;
    } else if (line == "Default=1") {
      chosen = path;
    }
  }
  if (chosen.empty()) return "";
  return relative ? folder + "/" + chosen : chosen;
}

// Where the running browser looks for our host's manifest, in its order:
// the user's place first, then the system's.
std::vector<std::string> ManifestFolders(const Running& running) {
  if (running.browser->family == Family::kFirefox)
    return {Home() + "/.mozilla/native-messaging-hosts", running.browser->system_manifests,
            "/usr/lib64/mozilla/native-messaging-hosts"};
  return {ProfileOf(running) + "/NativeMessagingHosts", running.browser->system_manifests};
}

std::string Joined(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) text += (text.empty() ? "" : ", ") + folder + "/";
  return text;
}

bool Allows(const nlohmann::json& manifest, Family family) {
  const char* key = family == Family::kFirefox ? "allowed_extensions" : "allowed_origins";
  const std::string ours = family == Family::kFirefox
                               ? std::string(kFirefoxId)
                               : std::string("chrome-extension://") + kChromiumId + "/";
  auto list = manifest.find(key);
  if (list == manifest.end() || !list->is_array()) return false;
  for (const auto& item : *list)
    if (item.is_string() && item.get<std::string>() == ours) return true;
  return false;
}

const char* kReinstall =
    "install Korvalin again (the package, or cmake --install with a prefix under your home), "
    "then quit the browser and start it again";

// The manifest link: nothing when the manifest the browser finds first is
// in place.
std::optional<ChainFinding> ManifestProblem(const Running& running) {
  const std::vector<std::string> folders = ManifestFolders(running);
  const std::string name = running.browser->name;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + kManifestName;
    if (access(path.c_str(), F_OK) != 0) continue;
    const nlohmann::json manifest = ReadJson(path);
    auto host = manifest.is_object() ? manifest.find("path") : manifest.end();
    const std::string program =
        host != manifest.end() && host->is_string() ? host->get<std::string>() : "";
    struct stat info;
    if (program.empty() || stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(program.c_str(), X_OK) != 0)
      return ChainFinding{ChainLink::kHostMissing,
                          name + " finds the host manifest " + path +
                              ", but the host it names, \"" + program +
                              "\", is missing or no program it can run: " + kReinstall + "."};
    if (!Allows(manifest, running.browser->family))
      return ChainFinding{
          ChainLink::kNotAllowed,
          name + " finds the host manifest " + path + ", but it does not allow the extension " +
              (running.browser->family == Family::kFirefox ? kFirefoxId : kChromiumId) +
              " to use the host: " + kReinstall + "."};
    return std::nullopt;
  }
  return ChainFinding{ChainLink::kNoManifest,
                      name + " runs (" + running.exe + "), but no host manifest " + kManifestName +
                          " is where it looks (" + Joined(folders) + "): " + kReinstall + "."};
}

// The extension link, where the profile can be read: nothing when the
// extension is there and on, or when the profile does not tell.
std::optional<ChainFinding> ExtensionProblem(const Running& running) {
  const std::string profile = ProfileOf(running);
  if (profile.empty()) return std::nullopt;
  const std::string name = running.browser->name;
  const std::string missing = name + "'s running profile " + profile +
                              " has no extension \"Korvalin page watch\": add it as the README's "
                              "Browsers section says, or, with the package, quit " +
                              name + " and start it again.";
  if (running.browser->family == Family::kFirefox) {
    const nlohmann::json known = ReadJson(profile + "/extensions.json");
    if (!known.is_object() || !known.contains("addons") || !known["addons"].is_array())
      return std::nullopt;
    for (const auto& addon : known["addons"]) {
      if (!addon.is_object() || addon.value("id", "") != kFirefoxId) continue;
      if (addon.value("active", false)) return std::nullopt;
      return ChainFinding{ChainLink::kExtensionOff, "\"Korvalin page watch\" is switched off in " +
                                                        name + "'s profile " + profile +
                                                        ": switch it on in about:addons."};
    }
    return ChainFinding{ChainLink::kExtensionMissing, missing};
  }
  // The Chromium family keeps each extension's state in the profile's
  // preferences, in one file or the other.
  std::string folder = Option(running.args, "profile-directory");
  folder = profile + "/" + (folder.empty() ? "Default" : folder);
  bool readable = false;
  for (const char* file : {"Secure Preferences", "Preferences"}) {
    const nlohmann::json prefs = ReadJson(folder + "/" + file);
    if (!prefs.is_object()) continue;
    readable = true;
    const nlohmann::json settings =
        prefs.value("extensions", nlohmann::json::object()).value("settings", nlohmann::json());
    if (!settings.is_object() || !settings.contains(kChromiumId)) continue;
    const nlohmann::json& ours = settings[kChromiumId];
    const bool off =
        ours.is_object() && ((ours.contains("disable_reasons") &&
                              !ours["disable_reasons"].empty() && ours["disable_reasons"] != 0) ||
                             (ours.contains("state") && ours["state"] == 0));
    if (!off) return std::nullopt;
    return ChainFinding{ChainLink::kExtensionOff, "\"Korvalin page watch\" is switched off in " +
                                                      name + "'s profile " + folder +
                                                      ": switch it on in its extensions page."};
  }
  if (!readable) return std::nullopt;
  return ChainFinding{ChainLink::kExtensionMissing, missing};
}

}  // namespace

std::optional<ChainFinding> FollowChain(const std::string& service) {
  const Service* ours = nullptr;
  for (const Service& known : kServices)
    if (service == known.name) ours = &known;
  if (ours == nullptr) return std::nullopt;
  const std::vector<Running> running = RunningBrowsers(ours->family);
  if (running.empty())
    return ChainFinding{
        ChainLink::kBrowserNotRunning,
        std::string("no ") + ours->family_name +
            " runs for this user: start it; it starts the extension's host itself."};
  for (const Running& browser : running)
    if (browser.sandbox)
      return ChainFinding{ChainLink::kSandboxed,
                          std::string(browser.browser->name) + " runs as a " + browser.sandbox +
                              " (" + browser.exe +
                              "), which cannot start a host installed in the normal places: use "
                              "the browser of Debian's own package (firefox-esr, chromium)."};
  // The first running browser's chain: with several, each has its own.
  const Running& first = running.front();
  if (auto problem = ManifestProblem(first)) return problem;
  if (auto problem = ExtensionProblem(first)) return problem;
  return ChainFinding{
      ChainLink::kAllInPlace,
      std::string(first.browser->name) +
          " runs with the extension and a host manifest that names the host, yet no host offers "
          "the name: quit " +
          first.browser->name +
          " and start it again; should that not help, its browser console tells why the host "
          "did not start."};
}
