// The browsers' table against what the install really writes: the install
// script of the host manifests, run as `cmake --install` runs it, for a
// home install and for the system's, must write a manifest in every place
// the table says a browser looks first, and nowhere else; each allows
// exactly the table's extension ids.
#include "browser_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "child_process.h"
#include "temp_dir.h"

namespace {

using browsers::Family;

constexpr const char* kHome = "/home/person";

struct Install {
  std::set<std::string> folders;  // where a manifest was written, without DESTDIR
  std::set<std::string> problems;
};

// The ids as CMake reads a list: separated by ";" where the build gave ",".
std::string CMakeList(std::string ids) {
  std::replace(ids.begin(), ids.end(), ',', ';');
  return ids;
}

// Runs the install script into a scratch DESTDIR and gives the folders
// that got a manifest.
Install RunInstallScript(const char* where, const TempDir& scratch) {
  const std::string destdir = scratch.Path("root");
  ChildProcess cmake(
      KORVALIN_CMAKE,
      {"-DCMAKE_INSTALL_PREFIX=/usr", "-DKORVALIN_MANIFEST_TEMPLATES=" KORVALIN_MANIFEST_TEMPLATES,
       "-DKORVALIN_HOST_DESTINATION=/usr/libexec/korvalin",
       std::string("-DKORVALIN_HOST_NAME=") + browsers::kHostName,
       "-DKORVALIN_FIREFOX_EXTENSION_ID=" KORVALIN_FIREFOX_ID,
       "-DKORVALIN_CHROMIUM_EXTENSION_IDS=" + CMakeList(KORVALIN_CHROMIUM_IDS),
       std::string("-DKORVALIN_BROWSER_MANIFESTS=") + where, "-P", KORVALIN_INSTALL_SCRIPT},
      {{{"DESTDIR", destdir}, {"HOME", kHome}, {"XDG_CONFIG_HOME", std::nullopt}}});
  Install install;
  if (cmake.WaitExit(60) != 0) {
    install.problems.insert("the script failed: " + cmake.StandardError());
    return install;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(destdir)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string().substr(destdir.size());
    const std::filesystem::path file(path);
    if (file.filename() != browsers::kHostManifestFile)
      install.problems.insert("an unexpected file " + path);
    install.folders.insert(file.parent_path().string());
  }
  return install;
}

std::set<std::string> UserPlaces() {
  std::set<std::string> places;
  for (const browsers::Browser& browser : browsers::kBrowsers)
    places.insert(browser.family == Family::kFirefox
                      ? std::string(kHome) + "/" + browser.linux_user_manifests
                      : std::string(kHome) + "/.config/" + browser.linux_profiles + "/" +
                            browsers::kChromiumUserManifests);
  return places;
}

std::set<std::string> SystemPlaces() {
  std::set<std::string> places;
  for (const browsers::Browser& browser : browsers::kBrowsers)
    places.insert(browser.linux_system_manifests[0]);
  return places;
}

std::string Listed(const std::set<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += "\n  " + item;
  return text;
}

struct InstallCase {
  const char* where;
  std::set<std::string> (*places)();
};

void PrintTo(const InstallCase& install, std::ostream* out) { *out << install.where; }

class BrowserFactsInstall : public ::testing::TestWithParam<InstallCase> {};

TEST_P(BrowserFactsInstall, WritesAManifestWhereTheTableSaysEachBrowserLooks) {
  TempDir scratch;
  const Install install = RunInstallScript(GetParam().where, scratch);
  EXPECT_EQ(install.problems, std::set<std::string>{});
  const std::set<std::string> expected = GetParam().places();
  EXPECT_EQ(install.folders, expected)
      << "written:" << Listed(install.folders) << "\nthe table's:" << Listed(expected);
}

INSTANTIATE_TEST_SUITE_P(Places, BrowserFactsInstall,
                         ::testing::Values(InstallCase{"USER", UserPlaces},
                                           InstallCase{"SYSTEM", SystemPlaces}),
                         [](const auto& info) { return std::string(info.param.where); });

// The ids each written manifest allows, as the browser reads them.
std::set<std::string> Allowed(const std::string& path, const browsers::FamilyFacts& facts) {
  std::ifstream in(path);
  const nlohmann::json manifest = nlohmann::json::parse(in);
  std::set<std::string> allowed;
  for (const auto& item : manifest.at(facts.allowed_key)) allowed.insert(item.get<std::string>());
  return allowed;
}

std::set<std::string> TableIds(const browsers::FamilyFacts& facts) {
  std::set<std::string> ids;
  const std::string form = facts.allowed_form;
  for (const char* id : browsers::Present(facts.extension_ids)) {
    std::string allowed = form;
    allowed.replace(allowed.find("%s"), 2, id);
    ids.insert(allowed);
  }
  return ids;
}

TEST(BrowserFacts, EachManifestAllowsTheTableIdsOfItsFamily) {
  TempDir scratch;
  const Install install = RunInstallScript("SYSTEM", scratch);
  ASSERT_EQ(install.problems, std::set<std::string>{});
  const auto& firefox = browsers::FactsOf(Family::kFirefox);
  const auto& chromium = browsers::FactsOf(Family::kChromium);
  EXPECT_EQ(Allowed(scratch.Path("root/usr/lib/mozilla/native-messaging-hosts/") +
                        browsers::kHostManifestFile,
                    firefox),
            TableIds(firefox));
  EXPECT_EQ(Allowed(scratch.Path("root/etc/chromium/native-messaging-hosts/") +
                        browsers::kHostManifestFile,
                    chromium),
            TableIds(chromium));
  // The ids come from the extension's own manifests, and the CRX's from the
  // key it is signed with.
  EXPECT_EQ(TableIds(firefox), std::set<std::string>{"page-watch@korvalin.invalid"});
  EXPECT_EQ(TableIds(chromium),
            (std::set<std::string>{"chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/",
                                   "chrome-extension://coedinmoocgblnabbnicomnaomghefll/"}));
}

// The Windows installer registers the host under every key the table says
// a browser reads, and under no other.
TEST(BrowserFacts, TheInstallerWritesTheTablesRegistryKeys) {
  std::ifstream in(KORVALIN_INSTALLER_SCRIPT);
  std::stringstream script;
  script << in.rdbuf();
  // Each key ends in NativeMessagingHosts and begins at "Software\".
  std::set<std::string> written;
  const std::string text = script.str(), ending = "\\NativeMessagingHosts";
  for (std::size_t at = text.find(ending); at != std::string::npos;
       at = text.find(ending, at + 1)) {
    const std::size_t start = text.rfind("Software\\", at);
    if (start != std::string::npos && text.find('\n', start) > at)
      written.insert(text.substr(start, at + ending.size() - start));
  }
  std::set<std::string> read;
  for (const browsers::Browser& browser : browsers::kBrowsers)
    for (const char* name : browsers::Present(browser.windows_host_keys)) read.insert(name);
  EXPECT_EQ(written, read);
}

TEST(BrowserFacts, ServicesAreFoundAsDdeNamesAreCompared) {
  EXPECT_EQ(browsers::FamilyOfService("Korvalin.Firefox")->family, Family::kFirefox);
  EXPECT_EQ(browsers::FamilyOfService("korvalin.CHROMIUM")->family, Family::kChromium);
  EXPECT_EQ(browsers::FamilyOfService("Korvalin.Chrome"), nullptr);
  EXPECT_EQ(browsers::FamilyOfService(" Korvalin.Firefox"), nullptr);
}

}  // namespace
