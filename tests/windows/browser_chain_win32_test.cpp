// korvalin-check.exe's chain from one of the extension's names to the
// browser, under the system's own means: stand-in processes with the
// browsers' program names (copies of wintool.exe holding a file open),
// host keys planted in the registry's views, manifests and profiles in a
// scratch folder that stands for %APPDATA% and %LOCALAPPDATA%. The cases
// alike on Linux come from browser_chain_cases.h; the registry's own
// follow.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "browser_chain.h"
#include "browser_chain_cases.h"
#include "chain_system_win32.h"
#include "temp_dir.h"

namespace {

using chain_cases::Manifest;
using chain_cases::Profile;
using chain_cases::Runs;

constexpr const char* kFirefoxId = "page-watch@korvalin.invalid";
constexpr const char* kChromiumId = "mjnnghkcflnidaciebebciknmdcjcjbl";
constexpr const char* kFirefoxKey =
    "Software\\Mozilla\\NativeMessagingHosts\\korvalin.browser_host";
constexpr const char* kChromiumKey =
    "Software\\Chromium\\NativeMessagingHosts\\korvalin.browser_host";
constexpr const char* kChromeKey =
    "Software\\Google\\Chrome\\NativeMessagingHosts\\korvalin.browser_host";

std::wstring Wide(const std::string& utf8) { return std::filesystem::u8path(utf8).wstring(); }

struct PlantedKey {
  HKEY root;
  REGSAM view;
  std::string key;
};

// A scratch system: processes, registry keys and files, all taken away at
// the end.
class WinTree {
 public:
  WinTree() : base_(std::filesystem::path(dir_.Path()).make_preferred().string()) {
    roots_ = {base_ + "\\Roaming", base_ + "\\Local"};
    values_ = {
        {"sep", "\\"},
        {"no_manifest", "no registry key names a host manifest where it looks"},
        {"reinstall", "run Korvalin's installer again, then quit the browser and start it again"}};
  }
  ~WinTree() {
    for (PROCESS_INFORMATION& process : processes_) {
      TerminateProcess(process.hProcess, 0);
      WaitForSingleObject(process.hProcess, 5000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    for (const PlantedKey& planted : keys_)
      RegDeleteKeyExW(planted.root, Wide(planted.key).c_str(), planted.view, 0);
  }

  const std::string& Base() const { return base_; }
  std::map<std::string, std::string>& Values() { return values_; }

  std::string Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
    out << bytes;
    return path;
  }

  // A process whose program is `exe` and whose command line holds `args`:
  // a copy of wintool.exe that waits until it is ended.
  void Process(const std::string& exe, const std::vector<std::string>& args = {}) {
    std::filesystem::create_directories(std::filesystem::u8path(exe).parent_path());
    std::filesystem::copy_file(Wintool(), std::filesystem::u8path(exe));
    std::wstring command = L"\"" + Wide(exe) + L"\" wait";
    for (const std::string& arg : args) command += L" \"" + Wide(arg) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    processes_.push_back(process);
    values_["exe"] = exe;
  }

  // The host's key below `root` in `view`, naming `manifest`.
  void Key(HKEY root, REGSAM view, const std::string& key, const std::string& manifest) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr,
                              &created, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = Wide(manifest);
    RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(created);
    keys_.push_back({root, view, key});
  }

  std::optional<ChainFinding> Follow(const std::string& service) {
    auto system = WindowsChain(roots_);
    std::optional<ChainFinding> finding = FollowChain(service, *system);
    // The stand-ins ran all the while.
    for (const PROCESS_INFORMATION& process : processes_)
      EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    return finding;
  }

 private:
  static std::filesystem::path Wintool() {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(own).parent_path() / L"wintool.exe";
  }

  TempDir dir_;
  std::string base_;
  WindowsChainRoots roots_;
  std::map<std::string, std::string> values_;
  std::vector<PROCESS_INFORMATION> processes_;
  std::vector<PlantedKey> keys_;
};

std::string Manifest(const char* allowed_key, const std::string& allowed, const std::string& host) {
  return std::string("{\"name\": \"korvalin.browser_host\", \"path\": \"") + host +
         "\", \"type\": \"stdio\", \"" + allowed_key + "\": [\"" + allowed + "\"]}";
}

std::string Looked(const std::vector<const char*>& keys) {
  std::string text;
  for (const char* view : {"", " (32-bit view)", " (64-bit view)"})
    for (const char* key : keys)
      text += std::string(text.empty() ? "" : ", ") +
              (*view ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") + key + view;
  return text;
}

// Plants one shared case the Windows way; gives the manifest's path.
std::string Plant(WinTree& tree, const chain_cases::Case& c) {
  auto& values = tree.Values();
  const std::string base = tree.Base();
  const bool firefox = std::string(c.service).find("irefox") != std::string::npos;
  const std::string manifest =
      base + "\\Korvalin\\korvalin.browser_host." + (firefox ? "firefox" : "chromium") + ".json";
  const char* key = firefox ? kFirefoxKey : kChromiumKey;
  values["manifest"] = manifest + " (named by HKEY_CURRENT_USER\\" + key + ")";
  values["host"] = base + "\\Korvalin\\korvalin-browser-host.exe";
  tree.Write(values["host"], "MZ");
  std::string profile;
  if (firefox) {
    values["browser"] = "Firefox";
    values["looked"] = Looked({kFirefoxKey});
    profile = base + "\\Roaming\\Mozilla\\Firefox\\Profiles\\abc.default-release";
    tree.Write(base + "\\Roaming\\Mozilla\\Firefox\\profiles.ini",
               "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\n"
               "Path=Profiles/abc.default-release\r\nDefault=1\r\n");
    values["add"] =
        "add it as the README's Browsers section says, then quit Firefox and start it again";
    if (c.runs == Runs::kFirefox) tree.Process(base + "\\Programs\\Mozilla Firefox\\firefox.exe");
  } else {
    values["browser"] = "Chromium";
    values["looked"] = Looked({kChromiumKey, kChromeKey});
    values["profiles"] = base + "\\Local\\Chromium\\User Data";
    profile = values["profiles"] + "\\Default";
    values["add"] =
        "add it as the README's Browsers section says, then quit Chromium and start it again";
    if (c.runs == Runs::kChromium)
      tree.Process(base + "\\Local\\Chromium\\Application\\chrome.exe");
  }
  values["profile"] = profile;

  const char* allowed_key = firefox ? "allowed_extensions" : "allowed_origins";
  const std::string ours =
      firefox ? kFirefoxId : std::string("chrome-extension://") + kChromiumId + "/";
  std::string host = "korvalin-browser-host.exe";
  if (c.manifest == Manifest::kHostMissing) {
    host = "gone.exe";
    values["host"] = base + "\\Korvalin\\gone.exe";
  }
  switch (c.manifest) {
    case Manifest::kNone:
      break;
    case Manifest::kNotJson:
      tree.Write(manifest, "{ not json");
      tree.Key(HKEY_CURRENT_USER, 0, key, manifest);
      break;
    default:
      tree.Write(
          manifest,
          Manifest(allowed_key, c.manifest == Manifest::kNotAllowed ? "someone-else" : ours, host));
      tree.Key(HKEY_CURRENT_USER, 0, key, manifest);
  }

  if (c.profile == Profile::kFileMissing) {
    std::filesystem::create_directories(std::filesystem::u8path(profile));
    return manifest;
  }
  const bool has = c.profile != Profile::kWithout;
  const bool on = c.profile == Profile::kWithExtension;
  if (firefox)
    tree.Write(profile + "\\extensions.json",
               std::string("{\"addons\": [{\"id\": \"") + (has ? kFirefoxId : "other@x") +
                   "\", \"active\": " + (on ? "true" : "false") + "}]}");
  else
    tree.Write(profile + "\\Secure Preferences",
               std::string("{\"extensions\": {\"settings\": {\"") +
                   (has ? kChromiumId : "abcdefghijklmnopabcdefghijklmnop") +
                   "\": " + (on ? "{}" : "{\"disable_reasons\": [1]}") + "}}}");
  return manifest;
}

class SharedChainCase : public ::testing::TestWithParam<chain_cases::Case> {};

TEST_P(SharedChainCase, GivesItsWhyLine) {
  const chain_cases::Case& c = GetParam();
  WinTree tree;
  Plant(tree, c);
  chain_cases::ExpectFinding(tree.Follow(c.service), c.link, c.why, tree.Values());
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedChainCase, ::testing::ValuesIn(chain_cases::kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The registry's own cases, each on top of a shared one.
struct RegistryCase {
  const char* name;
  const char* base;
  void (*change)(WinTree&, const std::string& manifest);
  ChainLink link;
  const char* why;
};

std::string Good(WinTree& tree, const std::string& name, bool firefox) {
  return tree.Write(
      tree.Base() + "\\Machine\\" + name,
      firefox ? Manifest("allowed_extensions", kFirefoxId, "korvalin-browser-host.exe")
              : Manifest("allowed_origins", std::string("chrome-extension://") + kChromiumId + "/",
                         "korvalin-browser-host.exe"));
}

std::string Refused(WinTree& tree, const std::string& name, bool firefox) {
  return tree.Write(tree.Base() + "\\Machine\\" + name,
                    Manifest(firefox ? "allowed_extensions" : "allowed_origins", "someone-else",
                             "korvalin-browser-host.exe"));
}

const RegistryCase kRegistryCases[] = {
    // The user's key wins over the machine's, in both families.
    {"UsersKeyShadowsTheMachines", "ChromiumNotAllowed",
     [](WinTree& tree, const std::string&) {
       const std::string good = Good(tree, "good.json", false);
       tree.Key(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kChromiumKey, good);
       tree.Key(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kChromiumKey, good);
       tree.Write(tree.Base() + "\\Machine\\korvalin-browser-host.exe", "MZ");
     },
     ChainLink::kNotAllowed,
     "Chromium finds the host manifest {manifest}, but it does not allow the extension "
     "mjnnghkcflnidaciebebciknmdcjcjbl or coedinmoocgblnabbnicomnaomghefll to use the host: "
     "{reinstall}."},
    {"FirefoxUsersKeyShadowsTheMachines", "FirefoxNotAllowed",
     [](WinTree& tree, const std::string&) {
       tree.Key(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kFirefoxKey, Good(tree, "good.json", true));
       tree.Write(tree.Base() + "\\Machine\\korvalin-browser-host.exe", "MZ");
     },
     ChainLink::kNotAllowed,
     "Firefox finds the host manifest {manifest}, but it does not allow the extension "
     "page-watch@korvalin.invalid to use the host: {reinstall}."},
    {"KeyNamesAMissingManifest", "ChromiumAllInPlace",
     [](WinTree&, const std::string& manifest) {
       std::filesystem::remove(std::filesystem::u8path(manifest));
     },
     ChainLink::kManifestUnreadable,
     "Chromium finds the host manifest {manifest}, but cannot read it (no such file): "
     "{reinstall}."},
    // The machine's 32-bit view is read before its 64-bit one.
    {"MachinesThirtyTwoBitViewFirst", "FirefoxNoManifest",
     [](WinTree& tree, const std::string&) {
       const std::string refused = Refused(tree, "refused.json", true);
       tree.Key(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kFirefoxKey, refused);
       tree.Key(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kFirefoxKey, Good(tree, "good.json", true));
       tree.Values()["manifest"] = refused + " (named by HKEY_LOCAL_MACHINE\\" +
                                   std::string(kFirefoxKey) + " (32-bit view))";
     },
     ChainLink::kNotAllowed,
     "Firefox finds the host manifest {manifest}, but it does not allow the extension "
     "page-watch@korvalin.invalid to use the host: {reinstall}."},
    {"MachinesSixtyFourBitViewAlone", "ChromiumNoManifest",
     [](WinTree& tree, const std::string&) {
       tree.Key(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kChromeKey, Good(tree, "good.json", false));
       tree.Write(tree.Base() + "\\Machine\\korvalin-browser-host.exe", "MZ");
       tree.Write(tree.Base() + "\\Local\\Chromium\\User Data\\Default\\Secure Preferences",
                  std::string("{\"extensions\": {\"settings\": {\"") + kChromiumId + "\": {}}}}");
     },
     ChainLink::kAllInPlace, chain_cases::kChromiumAllInPlace},
    // The user data folder and the profile as the command line names them.
    {"ProfileFromTheCommandLine", "ChromiumNotRunning",
     [](WinTree& tree, const std::string&) {
       const std::string data = tree.Base() + "\\Data";
       tree.Process(tree.Base() + "\\Programs\\Microsoft\\Edge\\Application\\msedge.exe",
                    {"--user-data-dir=" + data, "--profile-directory=Work Profile"});
       tree.Write(data + "\\Work Profile\\Preferences",
                  std::string("{\"extensions\": {\"settings\": {\"") + kChromiumId +
                      "\": {\"disable_reasons\": [1]}}}}");
       tree.Values()["profile"] = data + "\\Work Profile";
     },
     ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Microsoft Edge's profile {profile}: switch it on "
     "in its extensions page."},
    // Edge reads Chromium's and Chrome's keys after its own.
    {"EdgeFallsBackToChromesKey", "ChromiumNotRunning",
     [](WinTree& tree, const std::string&) {
       RegDeleteKeyExW(HKEY_CURRENT_USER, Wide(kChromiumKey).c_str(), 0, 0);
       tree.Process(tree.Base() + "\\Programs\\Microsoft\\Edge\\Application\\msedge.exe");
       const std::string manifest = Refused(tree, "chrome.json", false);
       tree.Key(HKEY_CURRENT_USER, 0, kChromeKey, manifest);
       tree.Values()["manifest"] =
           manifest + " (named by HKEY_CURRENT_USER\\" + std::string(kChromeKey) + ")";
     },
     ChainLink::kNotAllowed,
     "Microsoft Edge finds the host manifest {manifest}, but it does not allow the extension "
     "mjnnghkcflnidaciebebciknmdcjcjbl or coedinmoocgblnabbnicomnaomghefll to use the host: "
     "{reinstall}."},
    {"EdgeLooksInThreeKeys", "ChromiumNotRunning",
     [](WinTree& tree, const std::string&) {
       RegDeleteKeyExW(HKEY_CURRENT_USER, Wide(kChromiumKey).c_str(), 0, 0);
       tree.Process(tree.Base() + "\\Programs\\Microsoft\\Edge\\Application\\msedge.exe");
       tree.Values()["looked"] =
           Looked({"Software\\Microsoft\\Edge\\NativeMessagingHosts\\korvalin.browser_host",
                   kChromiumKey, kChromeKey});
     },
     ChainLink::kNoManifest,
     "Microsoft Edge runs ({exe}), but {no_manifest} ({looked}): {reinstall}."},
};

void PrintTo(const RegistryCase& c, std::ostream* out) { *out << c.name; }

class RegistryChainCase : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryChainCase, GivesItsWhyLine) {
  const RegistryCase& c = GetParam();
  WinTree tree;
  const chain_cases::Case& base = chain_cases::Named(c.base);
  const std::string manifest = Plant(tree, base);
  c.change(tree, manifest);
  chain_cases::ExpectFinding(tree.Follow(base.service), c.link, c.why, tree.Values());
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryChainCase, ::testing::ValuesIn(kRegistryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
