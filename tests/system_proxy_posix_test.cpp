// What the system's proxy settings say on Linux: the decision over what was
// read, kioslaverc's text, and the whole reading with the environment, a
// stand-in gsettings on PATH and a kioslaverc in a scratch home.
#include "system_proxy_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using system_proxy::DesktopFacts;

// Builds the facts Judge decides on. The kioslaverc path is fixed so that a reason naming it can
// be matched.
DesktopFacts Facts(std::optional<std::string> variable, std::optional<std::string> gnome_mode,
                   bool schema_missing, bool desktop_named,
                   std::optional<std::string> kde_type = std::nullopt) {
  DesktopFacts facts;
  facts.variable = std::move(variable);
  facts.gnome_mode = std::move(gnome_mode);
  facts.gnome_schema_missing = schema_missing;
  facts.desktop_named = desktop_named;
  facts.kde_proxy_type = std::move(kde_type);
  facts.kde_file = "/home/u/.config/kioslaverc";
  return facts;
}

// Judge's rules as shown by the table. Any proxy variable, or the modes 'manual' and 'auto', allow
// a proxy. A missing schema gives no proxy. An unreadable mode with the schema present allows one
// only when a desktop session is named. A ProxyType other than "0" allows one.
TEST(SystemProxyPosixTest, JudgesWhatWasRead) {
  struct Case {
    const char* what;
    DesktopFacts facts;
    bool may_be_used;
    const char* named;  // a piece of the reason
  };
  const Case cases[] = {
      {"nothing anywhere", Facts({}, "'none'", false, true), false, "no proxy"},
      {"a proxy variable", Facts("http_proxy", "'none'", false, true), true, "http_proxy"},
      {"GNOME set to manual", Facts({}, "'manual'", false, true), true, "'manual'"},
      {"GNOME set to automatic", Facts({}, "'auto'", false, false), true, "'auto'"},
      {"no schema, so no desktop setting to follow", Facts({}, {}, true, true), false, "no proxy"},
      {"gsettings unreadable in a desktop session", Facts({}, {}, false, true), true,
       "could not be read"},
      {"gsettings unreadable, no desktop session named", Facts({}, {}, false, false), false,
       "no proxy"},
      {"KDE with a proxy", Facts({}, "'none'", false, true, "1"), true, "kioslaverc"},
      {"KDE looking for one on the network", Facts({}, "'none'", false, true, "3"), true, "3"},
      {"KDE with none", Facts({}, "'none'", false, true, "0"), false, "no proxy"},
  };
  for (const Case& c : cases) {
    const SystemProxy proxy = system_proxy::Judge(c.facts);
    EXPECT_EQ(proxy.may_be_used, c.may_be_used) << c.what;
    // Each reason must contain the case's substring, and the reason is printed on failure.
    EXPECT_NE(proxy.why.find(c.named), std::string::npos) << c.what << ": " << proxy.why;
  }
}

// ProxyType is taken only from the [Proxy Settings] section, with blanks and a trailing \r
// trimmed. The same key in another section is ignored, and nullopt comes back when the section
// lacks it or the text is empty.
TEST(SystemProxyPosixTest, ReadsKioslaverc) {
  EXPECT_EQ(system_proxy::KioslavercProxyType("[Proxy Settings]\nProxyType=1\n"), "1");
  EXPECT_EQ(system_proxy::KioslavercProxyType(
                "[Cache]\nProxyType=9\n\n[Proxy Settings]\nNoProxyFor=\n ProxyType = 0 \r\n"),
            "0");
  EXPECT_EQ(system_proxy::KioslavercProxyType("[Proxy Settings]\nhttpProxy=h 1\n[Other]\n"
                                              "ProxyType=2\n"),
            std::nullopt);
  EXPECT_EQ(system_proxy::KioslavercProxyType(""), std::nullopt);
}

// Sets the environment for one case and puts the old one back.
class Environment {
 public:
  // The old value is saved only on the first Set of a name, so setting a name twice, once to clear
  // it and once for the case, still restores the value from before the test.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // Puts back each saved variable, and unsets it where it had been unset.
  ~Environment() {
    for (const auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

 private:
  // Names seen by Set, mapped to their value before the first Set, or nullopt where the variable
  // was unset.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Every variable that could name a proxy or a desktop session is cleared before each case, so the
// environment the tests run in cannot change a result.
constexpr const char* kVariables[] = {
    "auto_proxy",   "AUTO_PROXY",   "all_proxy",           "ALL_PROXY",      "http_proxy",
    "HTTP_PROXY",   "https_proxy",  "HTTPS_PROXY",         "ftp_proxy",      "FTP_PROXY",
    "SOCKS_SERVER", "socks_server", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"};

// A gsettings that prints `out`, or fails as one without the schema.
void WriteGsettings(const TempDir& dir, const std::string& body) {
  // Write returns the file's full path. The script is made executable so that it can be run from
  // PATH.
  const std::string path = dir.Write("bin/gsettings", "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
}

TEST(SystemProxyPosixTest, ReadsTheEnvironmentAndTheDesktopsSettings) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> variables;
    // With nullptr no script is written, so nothing named gsettings is on PATH.
    const char* gsettings;  // its script's body; nullptr: none on PATH
    const char* kioslaverc;
    bool may_be_used;
    const char* named;
  };
  // An empty http_proxy names no proxy, but an empty auto_proxy counts. A script that sleeps for
  // 30 seconds in a session named by DESKTOP_SESSION must end up as "could not be read".
  const Case cases[] = {
      {"nothing names a proxy", {}, "echo \"'none'\"", nullptr, false, "no proxy"},
      {"http_proxy",
       {{"http_proxy", "http://127.0.0.30:3128"}},
       "echo \"'none'\"",
       nullptr,
       true,
       "http_proxy"},
      {"HTTPS_PROXY in capitals",
       {{"HTTPS_PROXY", "http://p:1"}},
       "echo \"'none'\"",
       nullptr,
       true,
       "HTTPS_PROXY"},
      {"an empty http_proxy names none",
       {{"http_proxy", ""}},
       "echo \"'none'\"",
       nullptr,
       false,
       "no proxy"},
      {"an empty auto_proxy asks for a search on the network",
       {{"auto_proxy", ""}},
       "echo \"'none'\"",
       nullptr,
       true,
       "auto_proxy"},
      {"SOCKS_SERVER",
       {{"SOCKS_SERVER", "127.0.0.30:1080"}},
       "echo \"'none'\"",
       nullptr,
       true,
       "SOCKS_SERVER"},
      {"the desktop set to manual", {}, "echo \"'manual'\"", nullptr, true, "'manual'"},
      {"no schema",
       {{"XDG_CURRENT_DESKTOP", "GNOME"}},
       "echo 'No such schema \"org.gnome.system.proxy\"' >&2; exit 1",
       nullptr,
       false,
       "no proxy"},
      {"gsettings fails in a GNOME session",
       {{"XDG_CURRENT_DESKTOP", "GNOME"}},
       "exit 3",
       nullptr,
       true,
       "could not be read"},
      {"no gsettings in a GNOME session",
       {{"XDG_CURRENT_DESKTOP", "GNOME"}},
       nullptr,
       nullptr,
       true,
       "could not be read"},
      {"no gsettings and no desktop session", {}, nullptr, nullptr, false, "no proxy"},
      {"gsettings that hangs",
       {{"DESKTOP_SESSION", "gnome"}},
       "exec /bin/sleep 30",
       nullptr,
       true,
       "could not be read"},
      {"KDE's setting",
       {},
       "echo \"'none'\"",
       "[Proxy Settings]\nProxyType=1\n",
       true,
       "kioslaverc"},
      {"KDE set to none",
       {},
       "echo \"'none'\"",
       "[Proxy Settings]\nProxyType=0\n",
       false,
       "no proxy"},
  };
  for (const Case& c : cases) {
    // Environment is declared after dir, so it is destroyed first and restores PATH and HOME
    // before the directory is removed.
    TempDir dir;
    Environment environment;
    // All known variables are cleared first, then only the case's own are set.
    for (const char* name : kVariables) environment.Set(name, std::nullopt);
    for (const auto& [name, value] : c.variables) environment.Set(name, value);
    std::filesystem::create_directories(dir.Path("bin"));
    std::filesystem::create_directories(dir.Path("home/.config"));
    if (c.gsettings) WriteGsettings(dir, c.gsettings);
    if (c.kioslaverc) dir.Write("home/.config/kioslaverc", c.kioslaverc);
    // PATH holds only the scratch bin, so a case without a script finds no gsettings.
    environment.Set("PATH", dir.Path("bin"));
    // HOME and XDG_CONFIG_HOME both lead to the same .config, so the kioslaverc is found whichever
    // of the two the reader follows.
    environment.Set("HOME", dir.Path("home"));
    environment.Set("XDG_CONFIG_HOME", dir.Path("home/.config"));
    const SystemProxy proxy = BrowserSystemProxy();
    EXPECT_EQ(proxy.may_be_used, c.may_be_used) << c.what << ": " << proxy.why;
    EXPECT_NE(proxy.why.find(c.named), std::string::npos) << c.what << ": " << proxy.why;
  }
}

}  // namespace
