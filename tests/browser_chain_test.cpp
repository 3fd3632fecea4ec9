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
  chain_cases::ExpectFinding(tree.Follow(c.service), c.link, c.why, tree.Values());
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedChainCase, ::testing::ValuesIn(chain_cases::kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Linux's own cases: each plants on top of a shared case's tree (the
// browser running, a good manifest, the profile with the extension) and
// changes what it is about.
struct LinuxCase {
  const char* name;
  const char* base;  // the shared case planted first
  void (*change)(PlantedTree&);
  ChainLink link;
  const char* why;
};

void Fifo(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

void Symlink(const std::string& target, const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::create_symlink(target, path);
}

void Rerun(PlantedTree& tree, const std::string& exe, const std::vector<std::string>& args) {
  std::filesystem::remove_all(tree.Roots().proc + "/4242");
  tree.Process(4242, exe, args);
  tree.Values()["exe"] = exe;
}

std::string FirefoxProfiles(PlantedTree& tree) { return tree.Roots().home + "/.mozilla/firefox"; }
std::string Chromium(PlantedTree& tree) { return tree.Roots().config_home + "/chromium"; }

const LinuxCase kLinuxCases[] = {
    {"Snap", "FirefoxAllInPlace",
     [](PlantedTree& tree) { Rerun(tree, "/snap/firefox/4242/usr/lib/firefox/firefox", {}); },
     ChainLink::kSandboxed,
     "Firefox runs as a Snap ({exe}), which cannot start a host installed in the normal places: "
     "use the browser of Debian's own package (firefox-esr, chromium)."},
    {"Flatpak", "ChromiumAllInPlace",
     [](PlantedTree& tree) { tree.Write(tree.Roots().proc + "/4242/root/.flatpak-info", ""); },
     ChainLink::kSandboxed,
     "Chromium runs as a Flatpak ({exe}), which cannot start a host installed in the normal "
     "places: use the browser of Debian's own package (firefox-esr, chromium)."},
    {"HelpersAloneAreNoBrowser", "ChromiumAllInPlace",
     [](PlantedTree& tree) { Rerun(tree, kChromiumExe, {"--type=renderer"}); },
     ChainLink::kBrowserNotRunning,
     "no Chromium-family browser (Chromium, Chrome, Edge, Brave) runs for this user: start it; "
     "it starts the extension's host itself."},
    {"AnotherUsersBrowser", "FirefoxAllInPlace",
     [](PlantedTree& tree) { tree.Roots().user = getuid() + 1; }, ChainLink::kBrowserNotRunning,
     "no Firefox runs for this user: start it; it starts the extension's host itself."},
    {"ManifestIsAFifo", "ChromiumAllInPlace",
     [](PlantedTree& tree) { Fifo(tree.Values()["manifest"]); }, ChainLink::kManifestUnreadable,
     "Chromium finds the host manifest {manifest}, but cannot read it (a FIFO, not a regular "
     "file): {reinstall}."},
    {"ManifestIsDevZero", "ChromiumAllInPlace",
     [](PlantedTree& tree) { Symlink("/dev/zero", tree.Values()["manifest"]); },
     ChainLink::kManifestUnreadable,
     "Chromium finds the host manifest {manifest}, but cannot read it (a character device, not "
     "a regular file): {reinstall}."},
    {"ManifestTooLarge", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       std::filesystem::resize_file(tree.Values()["manifest"], 40 * 1024 * 1024);
     },
     ChainLink::kManifestUnreadable,
     "Chromium finds the host manifest {manifest}, but cannot read it (larger than 32 MB): "
     "{reinstall}."},
    {"ProfilesIniIsAFifo", "FirefoxAllInPlace",
     [](PlantedTree& tree) { Fifo(FirefoxProfiles(tree) + "/profiles.ini"); },
     ChainLink::kProfileUnreadable,
     "Firefox's profiles.ini {home}/.mozilla/firefox/profiles.ini cannot be read (a FIFO, not a "
     "regular file), so whether the running profile has the extension cannot be told: quit "
     "Firefox and start it again, which writes it anew."},
    {"ProfilesIniNotUtf8", "FirefoxAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(FirefoxProfiles(tree) + "/profiles.ini",
                  "[Profile0]\nName=d\xE9\x66\x61ut\nPath=abc.default-esr\nDefault=1\n");
     },
     ChainLink::kProfileUnreadable,
     "Firefox's profiles.ini {home}/.mozilla/firefox/profiles.ini cannot be read (not UTF-8 "
     "text), so whether the running profile has the extension cannot be told: quit Firefox and "
     "start it again, which writes it anew."},
    {"ExtensionsJsonIsAFifo", "FirefoxAllInPlace",
     [](PlantedTree& tree) { Fifo(tree.Values()["profile"] + "/extensions.json"); },
     ChainLink::kProfileUnreadable,
     "Firefox's extensions.json {profile}/extensions.json cannot be read (a FIFO, not a regular "
     "file), so whether the running profile has the extension cannot be told: quit Firefox and "
     "start it again, which writes it anew."},
    {"ExtensionsJsonNotUtf8", "FirefoxAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(tree.Values()["profile"] + "/extensions.json", "{\"addons\": [\"\xFF\"]}");
     },
     ChainLink::kProfileUnreadable,
     "Firefox's extensions.json {profile}/extensions.json cannot be read (not valid JSON (at byte "
     "14)), so whether the running profile has the extension cannot be told: quit Firefox and "
     "start it again, which writes it anew."},
    {"PreferencesInASymlinkLoop", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       const std::string prefs = tree.Values()["profile"] + "/Preferences";
       Symlink(prefs + ".loop", prefs);
       Symlink(prefs, prefs + ".loop");
     },
     ChainLink::kProfileUnreadable,
     "Chromium's Preferences {profile}/Preferences cannot be read (Too many levels of symbolic "
     "links), so whether the running profile has the extension cannot be told: quit Chromium and "
     "start it again, which writes it anew."},
    {"FirefoxGoesOnPastAManifestItCannotUse", "FirefoxAllInPlace",
     [](PlantedTree& tree) {
       const std::string manifest = tree.Values()["manifest"];
       tree.Write(tree.Roots().system + "/usr/lib/mozilla/native-messaging-hosts/" +
                      browsers::kHostManifestFile,
                  FirefoxManifest(tree.Host(), kFirefoxId));
       tree.Write(manifest, FirefoxManifest(tree.Host(), "someone-else"));
     },
     ChainLink::kAllInPlace,
     "Firefox runs with the extension and a host manifest that names the host, yet no host "
     "offers the name: quit Firefox and start it again; should that not help, its browser "
     "console tells why the host did not start."},
    {"ChromiumTakesTheFirstManifest", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(tree.Roots().system + "/etc/chromium/native-messaging-hosts/" +
                      browsers::kHostManifestFile,
                  ChromiumManifest(tree.Host(), kChromiumId));
       tree.Write(tree.Values()["manifest"], ChromiumManifest(tree.Host(), "someone-else"));
     },
     ChainLink::kNotAllowed,
     "Chromium finds the host manifest {manifest}, but it does not allow the extension "
     "mjnnghkcflnidaciebebciknmdcjcjbl or coedinmoocgblnabbnicomnaomghefll to use the host: "
     "{reinstall}."},
    {"RelativeHostPath", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(tree.Values()["manifest"],
                  ChromiumManifest("korvalin-browser-host", kChromiumId));
       tree.Values()["host"] = "korvalin-browser-host";
     },
     ChainLink::kHostMissing,
     "Chromium finds the host manifest {manifest}, but the host it names, \"{host}\", is missing "
     "or no program it can run: {reinstall}."},
    {"ChromiumUserDataAndProfileFromItsCommandLine", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       const std::string data = tree.Path("data");
       Rerun(tree, kChromiumExe, {"--user-data-dir=" + data, "--profile-directory", "Work"});
       tree.Write(data + "/NativeMessagingHosts/" + browsers::kHostManifestFile,
                  ChromiumManifest(tree.Host(), kChromiumId));
       tree.Write(data + "/Work/Preferences",
                  ChromiumPrefs(kChromiumId, "{\"disable_reasons\": [1]}"));
       tree.Values()["profile"] = data + "/Work";
     },
     ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Chromium's profile {profile}: switch it on in its "
     "extensions page."},
    {"ChromiumCommandLineWrittenOverItsFirstArgument", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       const std::string data = tree.Path("data");
       std::filesystem::remove_all(tree.Roots().proc + "/4242");
       std::filesystem::create_directories(tree.Roots().proc + "/4242");
       std::filesystem::create_symlink(kChromiumExe, tree.Roots().proc + "/4242/exe");
       tree.Write(tree.Roots().proc + "/4242/cmdline",
                  std::string(kChromiumExe) + " --user-data-dir=" + data + " --no-first-run" +
                      std::string(1, '\0') + std::string(1, '\0'));
       tree.Values()["looked"] = data + "/NativeMessagingHosts/, " + tree.Roots().system +
                                 "/etc/chromium/native-messaging-hosts/";
     },
     ChainLink::kNoManifest, "Chromium runs ({exe}), but {no_manifest} ({looked}): {reinstall}."},
    {"ChromiumLastUsedProfile", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(Chromium(tree) + "/Local State", "{\"profile\": {\"last_used\": \"Profile 2\"}}");
       tree.Write(Chromium(tree) + "/Profile 2/Preferences",
                  ChromiumPrefs(kChromiumId, "{\"disable_reasons\": [1]}"));
       tree.Values()["profile"] = Chromium(tree) + "/Profile 2";
     },
     ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Chromium's profile {profile}: switch it on in its "
     "extensions page."},
    {"ChromiumOffInTheOlderForms", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(tree.Values()["profile"] + "/Secure Preferences",
                  ChromiumPrefs(kChromiumId, "{\"state\": 0, \"disable_reasons\": 1}"));
     },
     ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Chromium's profile {profile}: switch it on in its "
     "extensions page."},
    {"ChromiumOnWithNoReasons", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(tree.Values()["profile"] + "/Secure Preferences",
                  ChromiumPrefs(kChromiumId, "{\"state\": 1, \"disable_reasons\": []}"));
     },
     ChainLink::kAllInPlace, chain_cases::kChromiumAllInPlace},
    {"FirefoxProfileFromItsCommandLine", "FirefoxAllInPlace",
     [](PlantedTree& tree) {
       Rerun(tree, kFirefoxExe, {"--headless", "--profile", tree.Path("elsewhere")});
       tree.Write(tree.Path("elsewhere/extensions.json"), FirefoxAddons("other@x", true));
       tree.Values()["profile"] = tree.Path("elsewhere");
     },
     ChainLink::kExtensionMissing,
     "Firefox's running profile {profile} has no extension \"Korvalin page watch\": {add}."},
    {"FirefoxProfileByName", "FirefoxAllInPlace",
     [](PlantedTree& tree) {
       Rerun(tree, kFirefoxExe, {"-P", "work"});
       tree.Write(FirefoxProfiles(tree) + "/profiles.ini",
                  "[Profile1]\nName=work\nIsRelative=0\nPath=" + tree.Path("work") +
                      "\n\n[Profile0]\nName=default-esr\nPath=abc.default-esr\nDefault=1\n");
       tree.Write(tree.Path("work/extensions.json"), FirefoxAddons(kFirefoxId, false));
       tree.Values()["profile"] = tree.Path("work");
     },
     ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Firefox's profile {profile}: switch it on in "
     "about:addons."},
    {"FirefoxInstallDefaultWins", "FirefoxAllInPlace",
     [](PlantedTree& tree) {
       tree.Write(FirefoxProfiles(tree) + "/profiles.ini",
                  "[Profile1]\nName=other\nPath=other.profile\nDefault=1\n\n"
                  "[Install4F96D1932A9F858E]\nDefault=inst.profile\nLocked=1\n");
       tree.Write(FirefoxProfiles(tree) + "/inst.profile/extensions.json",
                  FirefoxAddons(kFirefoxId, false));
       tree.Values()["profile"] = FirefoxProfiles(tree) + "/inst.profile";
     },
     ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Firefox's profile {profile}: switch it on in "
     "about:addons."},
    {"ChromeBetaByItsFolder", "ChromiumAllInPlace",
     [](PlantedTree& tree) {
       Rerun(tree, "/opt/google/chrome-beta/chrome", {});
       tree.Values()["looked"] = tree.Roots().config_home +
                                 "/google-chrome-beta/NativeMessagingHosts/, " +
                                 tree.Roots().system + "/etc/opt/chrome/native-messaging-hosts/";
     },
     ChainLink::kNoManifest,
     "Google Chrome Beta runs ({exe}), but {no_manifest} ({looked}): {reinstall}."},
};

void PrintTo(const LinuxCase& c, std::ostream* out) { *out << c.name; }

class LinuxChainCase : public ::testing::TestWithParam<LinuxCase> {};

TEST_P(LinuxChainCase, GivesItsWhyLine) {
  const LinuxCase& c = GetParam();
  const chain_cases::Case& base = chain_cases::Named(c.base);
  PlantedTree tree;
  Plant(tree, base);
  c.change(tree);
  chain_cases::ExpectFinding(tree.Follow(base.service), c.link, c.why, tree.Values());
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxChainCase, ::testing::ValuesIn(kLinuxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserChain, OtherNamesHaveNoChain) {
  PlantedTree tree;
  tree.Process(10, kFirefoxExe);
  for (const char* name : {"Firefox", "Korvalin.Chrome", " Korvalin.Firefox", "Netscape"})
    EXPECT_FALSE(tree.Follow(name).has_value()) << name;
}

}  // namespace
