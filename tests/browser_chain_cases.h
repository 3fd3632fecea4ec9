// The cases of korvalin-check's browser chain that are alike on Linux and
// Windows: a browser running or not, its host manifest, its profile, and
// the "why:" line each must give. Each system's test plants them in its
// own way (browser_chain_test.cpp in a scratch tree with /proc, the home
// and the system folders; windows/browser_chain_win32_test.cpp with
// stand-in processes, registry keys and %APPDATA%) and fills in the
// places: {browser} {exe} {looked} {manifest} {host} {profile} {profiles}
// and the system's words {no_manifest} {reinstall} {add}.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "browser_chain.h"

namespace chain_cases {

enum class Runs { kNothing, kFirefox, kChromium };
enum class Manifest {
  kNone,         // no manifest where the browser looks
  kGood,         // names the host, allows the extension
  kHostMissing,  // names a host that is not there
  kNotAllowed,   // allows another extension only
  kNotJson,      // cannot be understood
};
enum class Profile { kWithExtension, kWithout, kSwitchedOff, kFileMissing };

struct Case {
  const char* name;
  const char* service;
  Runs runs;
  Manifest manifest;
  Profile profile;
  ChainLink link;
  const char* why;
};

// Every link of Chromium's in place; its words are long, and two tests of
// each system end there.
constexpr const char* kChromiumAllInPlace =
    "Chromium runs with the extension and a host manifest that names the host, yet no host "
    "offers the name: if the extension was switched off or removed just now, Chromium has not "
    "saved that yet (it does within about 10 s), so run korvalin-check again then; else quit "
    "Chromium and start it again; should that not help, its browser console tells why the host "
    "did not start.";

inline const Case kCases[] = {
    {"FirefoxNotRunning", "Korvalin.Firefox", Runs::kNothing, Manifest::kGood,
     Profile::kWithExtension, ChainLink::kBrowserNotRunning,
     "no Firefox runs for this user: start it; it starts the extension's host itself."},
    {"ChromiumNotRunning", "Korvalin.Chromium", Runs::kNothing, Manifest::kGood,
     Profile::kWithExtension, ChainLink::kBrowserNotRunning,
     "no Chromium-family browser (Chromium, Chrome, Edge, Brave) runs for this user: start it; "
     "it starts the extension's host itself."},
    {"ServiceInAnotherCase", "korvalin.firefox", Runs::kNothing, Manifest::kGood,
     Profile::kWithExtension, ChainLink::kBrowserNotRunning,
     "no Firefox runs for this user: start it; it starts the extension's host itself."},
    {"FirefoxNoManifest", "Korvalin.Firefox", Runs::kFirefox, Manifest::kNone,
     Profile::kWithExtension, ChainLink::kNoManifest,
     "Firefox runs ({exe}), but {no_manifest} ({looked}): {reinstall}."},
    {"ChromiumNoManifest", "Korvalin.Chromium", Runs::kChromium, Manifest::kNone,
     Profile::kWithExtension, ChainLink::kNoManifest,
     "Chromium runs ({exe}), but {no_manifest} ({looked}): {reinstall}."},
    {"FirefoxHostMissing", "Korvalin.Firefox", Runs::kFirefox, Manifest::kHostMissing,
     Profile::kWithExtension, ChainLink::kHostMissing,
     "Firefox finds the host manifest {manifest}, but the host it names, \"{host}\", is missing "
     "or no program it can run: {reinstall}."},
    {"ChromiumHostMissing", "Korvalin.Chromium", Runs::kChromium, Manifest::kHostMissing,
     Profile::kWithExtension, ChainLink::kHostMissing,
     "Chromium finds the host manifest {manifest}, but the host it names, \"{host}\", is missing "
     "or no program it can run: {reinstall}."},
    {"FirefoxNotAllowed", "Korvalin.Firefox", Runs::kFirefox, Manifest::kNotAllowed,
     Profile::kWithExtension, ChainLink::kNotAllowed,
     "Firefox finds the host manifest {manifest}, but it does not allow the extension "
     "page-watch@korvalin.invalid to use the host: {reinstall}."},
    {"ChromiumNotAllowed", "Korvalin.Chromium", Runs::kChromium, Manifest::kNotAllowed,
     Profile::kWithExtension, ChainLink::kNotAllowed,
     "Chromium finds the host manifest {manifest}, but it does not allow the extension "
     "mjnnghkcflnidaciebebciknmdcjcjbl or coedinmoocgblnabbnicomnaomghefll to use the host: "
     "{reinstall}."},
    {"ChromiumManifestNotJson", "Korvalin.Chromium", Runs::kChromium, Manifest::kNotJson,
     Profile::kWithExtension, ChainLink::kManifestUnreadable,
     "Chromium finds the host manifest {manifest}, but cannot read it (not valid JSON (at byte "
     "4)): {reinstall}."},
    {"FirefoxWithoutExtension", "Korvalin.Firefox", Runs::kFirefox, Manifest::kGood,
     Profile::kWithout, ChainLink::kExtensionMissing,
     "Firefox's running profile {profile} has no extension \"Korvalin page watch\": {add}."},
    {"ChromiumWithoutExtension", "Korvalin.Chromium", Runs::kChromium, Manifest::kGood,
     Profile::kWithout, ChainLink::kExtensionMissing,
     "Chromium's running profile {profiles} has no extension \"Korvalin page watch\": {add}."},
    {"FirefoxSwitchedOff", "Korvalin.Firefox", Runs::kFirefox, Manifest::kGood,
     Profile::kSwitchedOff, ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Firefox's profile {profile}: switch it on in "
     "about:addons."},
    {"ChromiumSwitchedOff", "Korvalin.Chromium", Runs::kChromium, Manifest::kGood,
     Profile::kSwitchedOff, ChainLink::kExtensionOff,
     "\"Korvalin page watch\" is switched off in Chromium's profile {profile}: switch it on in "
     "its extensions page."},
    {"FirefoxProfileFileMissing", "Korvalin.Firefox", Runs::kFirefox, Manifest::kGood,
     Profile::kFileMissing, ChainLink::kProfileUnreadable,
     "Firefox's extensions.json {profile}{sep}extensions.json cannot be read (no such file), so "
     "whether the running profile has the extension cannot be told: Firefox writes it a few "
     "seconds after it starts: run korvalin-check again then; should it stay missing, quit "
     "Firefox and start it again."},
    {"ChromiumProfileFileMissing", "Korvalin.Chromium", Runs::kChromium, Manifest::kGood,
     Profile::kFileMissing, ChainLink::kProfileUnreadable,
     "Chromium's Preferences {profile}{sep}Preferences cannot be read (no such file), so whether "
     "the running profile has the extension cannot be told: Chromium writes it a few seconds "
     "after it starts: run korvalin-check again then; should it stay missing, quit Chromium and "
     "start it again."},
    {"FirefoxAllInPlace", "Korvalin.Firefox", Runs::kFirefox, Manifest::kGood,
     Profile::kWithExtension, ChainLink::kAllInPlace,
     "Firefox runs with the extension and a host manifest that names the host, yet no host "
     "offers the name: quit Firefox and start it again; should that not help, its browser "
     "console tells why the host did not start."},
    {"ChromiumAllInPlace", "Korvalin.Chromium", Runs::kChromium, Manifest::kGood,
     Profile::kWithExtension, ChainLink::kAllInPlace, kChromiumAllInPlace},
};

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// `text` with every {key} of `values` replaced.
template <class Values>
std::string Filled(std::string text, const Values& values) {
  for (const auto& [key, value] : values) {
    const std::string mark = "{" + key + "}";
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// The shared case of that name, which a system's own case plants first.
inline const Case& Named(const std::string& name) {
  for (const Case& shared : kCases)
    if (shared.name == name) return shared;
  throw std::logic_error("no shared case " + name);
}

// A finding against the link and the words it must have.
template <class Values>
void ExpectFinding(const std::optional<ChainFinding>& finding, ChainLink link, const char* why,
                   const Values& values) {
  ASSERT_TRUE(finding.has_value());
  EXPECT_EQ(finding->text, Filled(why, values));
  EXPECT_EQ(finding->link, link);
}

}  // namespace chain_cases
