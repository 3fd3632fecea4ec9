// korvalin-check's chain from one of the extension's names to the browser,
// on planted trees: a scratch folder holds /proc, the home, the
// configuration home and the system's folders, and each case plants the
// processes and files of one state and expects its "why:" line, word for
// word. The cases alike on Windows come from browser_chain_cases.h; the
// rest are Linux's own (sandboxes, helper processes, files that would hang
// or exhaust a careless reader).
#include "browser_chain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "browser_chain_cases.h"
#include "chain_system_posix.h"
#include "temp_dir.h"

namespace {

using chain_cases::Manifest;
using chain_cases::Profile;
using chain_cases::Runs;

constexpr const char* kFirefoxExe = "/usr/lib/firefox-esr/firefox-esr";
constexpr const char* kChromiumExe = "/usr/lib/chromium/chromium";
constexpr const char* kFirefoxId = "page-watch@korvalin.invalid";
constexpr const char* kChromiumId = "mjnnghkcflnidaciebebciknmdcjcjbl";

// A whole system in a scratch folder, and the chain run on it.
class PlantedTree {
 public:
  PlantedTree() {
    roots_.proc = dir_.Path("proc");
    roots_.home = dir_.Path("home");
    roots_.config_home = dir_.Path("home/.config");
    roots_.system = dir_.Path("sys");
    roots_.user = getuid();
    std::filesystem::create_directories(roots_.proc);
    values_ = {{"home", roots_.home},
               {"config", roots_.config_home},
               {"sys", roots_.system},
               {"host", Host()},
               {"sep", "/"},
               {"no_file", "No such file or directory"},
               {"no_manifest", "no host manifest korvalin.browser_host.json is where it looks"},
               {"reinstall",
                "install Korvalin again (the package, or cmake --install with a prefix under your "
                "home), then quit the browser and start it again"}};
  }

  PosixChainRoots& Roots() { return roots_; }
  std::string Path(const std::string& below) const { return dir_.Path(below); }
  std::map<std::string, std::string>& Values() { return values_; }

  // A process of this user: /proc/PID/exe names `exe`, cmdline holds it
  // and `args`, NUL after each.
  void Process(int pid, const std::string& exe, const std::vector<std::string>& args = {}) {
    const std::string folder = roots_.proc + "/" + std::to_string(pid);
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(exe, folder + "/exe");
    std::string cmdline = exe + '\0';
    for (const std::string& arg : args) cmdline += arg + '\0';
    Write(folder + "/cmdline", cmdline);
  }

  // `bytes` in the file at `path`, its folders made.
  std::string Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }

  std::string Host() const { return dir_.Path("host/korvalin-browser-host"); }
  void MakeHost() {
    Write(Host(), "#!/bin/sh\n");
    chmod(Host().c_str(), 0755);
  }

  // The chain's finding for `service`; a reader that hangs fails the test
  // at once instead of holding the whole suite.
  std::optional<ChainFinding> Follow(const std::string& service) {
    auto system = PosixChain(roots_);
    auto finding = std::async(std::launch::async, [&] { return FollowChain(service, *system); });
    if (finding.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the chain hangs";
      std::fflush(nullptr);
      _exit(1);
    }
    return finding.get();
  }

 private:
  TempDir dir_;
  PosixChainRoots roots_;
  std::map<std::string, std::string> values_;
};

std::string FirefoxManifest(const std::string& host, const std::string& id) {
  return "{\"name\": \"korvalin.browser_host\", \"path\": \"" + host +
         "\", \"type\": \"stdio\", \"allowed_extensions\": [\"" + id + "\"]}";
}

std::string ChromiumManifest(const std::string& host, const std::string& id) {
  return "{\"name\": \"korvalin.browser_host\", \"path\": \"" + host +
         "\", \"type\": \"stdio\", \"allowed_origins\": [\"chrome-extension://" + id + "/\"]}";
}

std::string FirefoxAddons(const std::string& id, bool active) {
  return "{\"schemaVersion\": 36, \"addons\": [{\"id\": \"" + id +
         "\", \"active\": " + (active ? "true" : "false") + "}]}";
}

std::string ChromiumPrefs(const std::string& id, const std::string& settings) {
  return "{\"extensions\": {\"settings\": {\"" + id + "\": " + settings + "}}}";
}

// Plants one shared case the Linux way.
void Plant(PlantedTree& tree, const chain_cases::Case& c) {
  auto& values = tree.Values();
  const bool firefox = std::string(c.service).find("irefox") != std::string::npos;
  const std::string home = tree.Roots().home, config = tree.Roots().config_home,
                    sys = tree.Roots().system;
  std::string manifest, profile;
  if (firefox) {
    values["exe"] = kFirefoxExe;
    values["browser"] = "Firefox";
    manifest = home + "/.mozilla/native-messaging-hosts/korvalin.browser_host.json";
    values["looked"] = home + "/.mozilla/native-messaging-hosts/, " + sys +
                       "/usr/lib/mozilla/native-messaging-hosts/, " + sys +
                       "/usr/lib64/mozilla/native-messaging-hosts/";
    profile = home + "/.mozilla/firefox/abc.default-esr";
    tree.Write(home + "/.mozilla/firefox/profiles.ini",
               "[Profile0]\nName=default-esr\nIsRelative=1\nPath=abc.default-esr\nDefault=1\n\n"
               "[General]\nStartWithLastProfile=1\nVersion=2\n");
    values["add"] =
        "add it as the README's Browsers section says, or, with the package, quit Firefox and "
        "start it again";
  } else {
    values["exe"] = kChromiumExe;
    values["browser"] = "Chromium";
    values["profiles"] = config + "/chromium";
    manifest = config + "/chromium/NativeMessagingHosts/korvalin.browser_host.json";
    values["looked"] = config + "/chromium/NativeMessagingHosts/, " + sys +
                       "/etc/chromium/native-messaging-hosts/";
    profile = config + "/chromium/Default";
    values["add"] =
        "add it as the README's Browsers section says, or, with the package, quit Chromium and "
        "start it again";
  }
  values["manifest"] = manifest;
  values["profile"] = profile;
  if (c.runs == Runs::kFirefox) tree.Process(4242, kFirefoxExe);
  if (c.runs == Runs::kChromium) tree.Process(4242, kChromiumExe);

  const std::string host =
      c.manifest == Manifest::kHostMissing ? tree.Path("nowhere/host") : tree.Host();
  if (c.manifest == Manifest::kHostMissing) values["host"] = host;
  tree.MakeHost();
  const std::string id =
      c.manifest == Manifest::kNotAllowed ? "someone-else" : (firefox ? kFirefoxId : kChromiumId);
  switch (c.manifest) {
    case Manifest::kNone:
      break;
    case Manifest::kNotJson:
      tree.Write(manifest, "{ not json");
      break;
    default:
      tree.Write(manifest, firefox ? FirefoxManifest(host, id) : ChromiumManifest(host, id));
  }

  if (c.profile == Profile::kFileMissing) {
    std::filesystem::create_directories(profile);
    return;
  }
  const bool has = c.profile != Profile::kWithout;
  const bool on = c.profile == Profile::kWithExtension;
  if (firefox)
    tree.Write(profile + "/extensions.json",
               FirefoxAddons(has ? kFirefoxId : "other@example.invalid", on));
  else
    tree.Write(profile + "/Preferences",
               ChromiumPrefs(has ? kChromiumId : "abcdefghijklmnopabcdefghijklmnop",
                             on ? "{\"location\": 4}" : "{\"disable_reasons\": [1]}"));
}

class SharedChainCase : public ::testing::TestWithParam<chain_cases::Case> {};

TEST_P(SharedChainCase, GivesItsWhyLine) {
  const chain_cases::Case& c = GetParam();
  PlantedTree tree;
  Plant(tree, c);
  const std::optional<ChainFinding> finding = tree.Follow(c.service);
  ASSERT_TRUE(finding.has_value());
  EXPECT_EQ(finding->text, chain_cases::Filled(c.why, tree.Values()));
  EXPECT_EQ(finding->link, c.link);
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedChainCase, ::testing::ValuesIn(chain_cases::kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserChain, OtherNamesHaveNoChain) {
  PlantedTree tree;
  tree.Process(10, kFirefoxExe);
  for (const char* name : {"Firefox", "Korvalin.Chrome", " Korvalin.Firefox", "Netscape"})
    EXPECT_FALSE(tree.Follow(name).has_value()) << name;
}

}  // namespace
