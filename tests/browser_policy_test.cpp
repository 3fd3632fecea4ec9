// Korvalin's browser policy put in force and taken away below a scratch
// root, as an administrator's command does it on the machine: what each
// browser's file holds after each step, and that a refused step changes
// nothing.
#include "browser_policy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "policy_merge.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFirefoxEntries[] = R"({"policies": {
  "ExtensionSettings": {"a@b": {"installation_mode": "force_installed", "install_url": "file:///x"}},
  "Preferences": {"p": {"Value": false, "Status": "locked"}}}}
)";
constexpr char kChromiumFile[] = R"({"ExtensionSettings": {"id": {"installation_mode": "blocked"}}}
)";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

PolicyJson ReadJson(const std::string& path) { return PolicyJson::parse(Read(path)); }

mode_t Mode(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class BrowserPolicy : public ::testing::Test {
 protected:
  BrowserPolicy() {
    fs::create_directories(templates_ + "/chromium");
    fs::create_directories(templates_ + "/firefox");
    dir_.Write("templates/chromium/korvalin.json", kChromiumFile);
    dir_.Write("templates/firefox/policies.json", kFirefoxEntries);
  }

  const PolicyPlace& Place(const char* browser) { return *FindPolicyPlace(browser); }
  std::string Path(const char* browser) { return root_ + Place(browser).path; }
  PolicyStep On(const char* browser) { return PutInForce(Place(browser), root_, templates_); }
  PolicyStep Off(const char* browser) { return TakeAway(Place(browser), root_, templates_); }

  // Puts `bytes` at the browser's place, as an administrator left it.
  void Lay(const char* browser, const std::string& bytes, mode_t mode = 0644) {
    fs::create_directories(fs::path(Path(browser)).parent_path());
    std::ofstream(Path(browser), std::ios::binary) << bytes;
    chmod(Path(browser).c_str(), mode);
  }

  TempDir dir_;
  const std::string root_ = dir_.Path("root");
  const std::string templates_ = dir_.Path("templates");
};

TEST_F(BrowserPolicy, FirefoxFileMadeForOurEntriesAloneGoesWithThem) {
  const PolicyStep on = On("firefox");
  EXPECT_TRUE(on.done) << on.message;
  EXPECT_EQ(ReadJson(Path("firefox")), PolicyJson::parse(kFirefoxEntries));
  EXPECT_EQ(Mode(Path("firefox")), 0644u);
  // Its cost for every other add-on is said each time, not only in the manual.
  EXPECT_NE(on.message.find("installs every add-on that Mozilla has not signed"), std::string::npos)
      << on.message;
  EXPECT_NE(On("firefox").message.find("in force already"), std::string::npos);

  const PolicyStep off = Off("firefox");
  EXPECT_TRUE(off.done) << off.message;
  EXPECT_FALSE(fs::exists(Path("firefox")));
  EXPECT_NE(Off("firefox").message.find("not in force"), std::string::npos);
}

TEST_F(BrowserPolicy, FirefoxFileOfTheAdministratorKeepsItsEntriesAndItsMode) {
  const std::string theirs = R"({"policies": {"DisableTelemetry": true,
    "ExtensionSettings": {"*": {"installation_mode": "allowed"}}}})";
  Lay("firefox", theirs, 0640);
  ASSERT_TRUE(On("firefox").done);
  PolicyJson merged = ReadJson(Path("firefox"));
  EXPECT_TRUE(HoldsPolicy(merged, PolicyJson::parse(kFirefoxEntries)));
  EXPECT_TRUE(HoldsPolicy(merged, PolicyJson::parse(theirs)));
  EXPECT_EQ(Mode(Path("firefox")), 0640u);

  const PolicyStep off = Off("firefox");
  EXPECT_TRUE(off.done) << off.message;
  EXPECT_EQ(ReadJson(Path("firefox")), PolicyJson::parse(theirs));
  EXPECT_EQ(Mode(Path("firefox")), 0640u);
  // Nothing but the file itself in the folder: no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(Path("firefox")).parent_path()),
                          fs::directory_iterator()),
            1);
}

TEST_F(BrowserPolicy, FirefoxFileThatCannotBeTakenIsLeftAsItWas) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* said;
  } const cases[] = {
      {"not JSON", "{\"policies\": {", "not JSON"},
      {"no object", "[]", "not a JSON object"},
      {"the administrator's own value where ours goes",
       R"({"policies": {"Preferences": {"p": {"Value": true, "Status": "locked"}}}})",
       "/policies/Preferences/p/Value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay("firefox", c.bytes);
    const PolicyStep on = On("firefox");
    EXPECT_FALSE(on.done);
    EXPECT_NE(on.message.find(c.said), std::string::npos) << on.message;
    EXPECT_EQ(Read(Path("firefox")), c.bytes);
  }
  // Taking away from a file that is not JSON changes nothing either.
  Lay("firefox", "{nope");
  EXPECT_FALSE(Off("firefox").done);
  EXPECT_EQ(Read(Path("firefox")), "{nope");
}

TEST_F(BrowserPolicy, FirefoxFileChangedSinceKeepsTheChangedEntry) {
  ASSERT_TRUE(On("firefox").done);
  PolicyJson changed = ReadJson(Path("firefox"));
  changed["policies"]["Preferences"]["p"]["Value"] = true;
  Lay("firefox", changed.dump());
  ASSERT_TRUE(Off("firefox").done);
  EXPECT_EQ(ReadJson(Path("firefox")),
            PolicyJson::parse(R"({"policies": {"Preferences": {"p": {"Value": true,
                                  "Status": "locked"}}}})"));
}

TEST_F(BrowserPolicy, FirefoxFileThatIsALinkIsWrittenThroughAndTheLinkStays) {
  const std::string kept = dir_.Write("kept-elsewhere.json", R"({"policies": {"X": 1}})");
  fs::create_directories(fs::path(Path("firefox")).parent_path());
  fs::create_symlink(kept, Path("firefox"));
  ASSERT_TRUE(On("firefox").done);
  EXPECT_TRUE(fs::is_symlink(Path("firefox")));
  EXPECT_TRUE(HoldsPolicy(ReadJson(kept), PolicyJson::parse(kFirefoxEntries)));
  ASSERT_TRUE(Off("firefox").done);
  EXPECT_TRUE(fs::is_symlink(Path("firefox")));
  EXPECT_EQ(ReadJson(kept), PolicyJson::parse(R"({"policies": {"X": 1}})"));
}

TEST_F(BrowserPolicy, SomethingElseThanAFileIsRefusedWithoutWaiting) {
  fs::create_directories(fs::path(Path("firefox")).parent_path());
  ASSERT_EQ(mkfifo(Path("firefox").c_str(), 0644), 0);
  const PolicyStep on = On("firefox");
  EXPECT_FALSE(on.done);
  EXPECT_NE(on.message.find("not a regular file"), std::string::npos) << on.message;
  EXPECT_TRUE(fs::is_fifo(Path("firefox")));
}

TEST_F(BrowserPolicy, ChromiumFamilyGetsAFileOfItsOwnInEachManagedFolder) {
  for (const char* browser : {"chromium", "chrome", "edge"}) {
    SCOPED_TRACE(browser);
    const PolicyStep on = On(browser);
    EXPECT_TRUE(on.done) << on.message;
    EXPECT_EQ(Read(Path(browser)), kChromiumFile);
    EXPECT_NE(On(browser).message.find("in force already"), std::string::npos);
    EXPECT_TRUE(Off(browser).done);
    EXPECT_FALSE(fs::exists(Path(browser)));
    EXPECT_NE(Off(browser).message.find("not in force"), std::string::npos);
  }
}

TEST_F(BrowserPolicy, ChromiumFolderWithAnotherFileSettingTheSamePolicyIsRefused) {
  const fs::path folder = fs::path(Path("chromium")).parent_path();
  fs::create_directories(folder);
  // Another policy beside ours is fine; a second ExtensionSettings is not:
  // the browser would take one file's and drop the other's.
  std::ofstream(folder / "homepage.json") << R"({"HomepageLocation": "http://intra/"})";
  ASSERT_TRUE(On("chromium").done);
  ASSERT_TRUE(Off("chromium").done);
  std::ofstream(folder / "corp.json") << R"({"ExtensionSettings": {"*": {}}})";
  const PolicyStep on = On("chromium");
  EXPECT_FALSE(on.done);
  EXPECT_NE(on.message.find("corp.json sets ExtensionSettings"), std::string::npos) << on.message;
  EXPECT_FALSE(fs::exists(Path("chromium")));
}

TEST_F(BrowserPolicy, MissingTemplateIsRefused) {
  fs::remove_all(templates_);
  for (const char* browser : {"chromium", "firefox"}) {
    SCOPED_TRACE(browser);
    const PolicyStep on = On(browser);
    EXPECT_FALSE(on.done);
    EXPECT_NE(on.message.find("missing"), std::string::npos) << on.message;
    EXPECT_FALSE(fs::exists(Path(browser)));
  }
}

}  // namespace
