// The browsers that Korvalin's extension runs in, and what the tools must
// know of each: its names, its processes, where it keeps its profiles and
// where it looks for the host's manifest, on Linux and on Windows. One
// table, so that the install, korvalin-check and korvalin-chromium agree;
// tests/browser_facts_test.cpp holds the install's manifest places to it.
#pragma once

#include <array>
#include <cstddef>

namespace browsers {

enum class Family { kFirefox, kChromium };

// A short list of names; the slots after the last are null.
using Names = std::array<const char*, 4>;

// The names of `names` that are there, for a range-for.
struct NameRange {
  const char* const* first;
  const char* const* last;
  const char* const* begin() const { return first; }
  const char* const* end() const { return last; }
};
NameRange Present(const Names& names);

// What the browsers of one family share: the extension, the name its host
// offers over DDE, and how a host manifest names the extensions that may
// use the host.
struct FamilyFacts {
  Family family;
  const char* service;       // the DDE name the extension's host offers
  const char* family_name;   // for a person: "no ... runs"
  const char* allowed_key;   // the host manifest's list of allowed extensions
  const char* allowed_form;  // how an id stands in that list: "%s" is the id
  Names extension_ids;       // every id the extension is given (the build's)
};

struct Browser {
  Family family;
  const char* name;  // as a person calls it
  // The names a person starts it by, and may list as a browser.
  Names commands;

  // Linux. The executable's file name in /proc/PID/exe, and a folder that
  // path must hold where another browser's executable has the same name.
  Names linux_programs;
  const char* linux_install_folder;
  // Firefox's profiles folder below the home, or the Chromium family's user
  // data folder below the configuration home.
  const char* linux_profiles;
  // Firefox's folder of host manifests below the home; the Chromium family
  // reads NativeMessagingHosts in its user data folder instead.
  const char* linux_user_manifests;
  // The system's folders of host manifests, in the order read; the install
  // writes the first.
  Names linux_system_manifests;

  // Windows. The executable's file name, and a folder its path must hold.
  Names windows_programs;
  const char* windows_install_folder;
  // Firefox's profiles folder below %APPDATA%, or the Chromium family's
  // user data folder below %LOCALAPPDATA%.
  const char* windows_profiles;
  // The registry keys that hold the host's key, in the order read in each
  // of the registry views (below HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE).
  Names windows_host_keys;
};

// The name of the host, of its manifest's file and of its registry key.
constexpr const char* kHostName = "korvalin.browser_host";
constexpr const char* kHostManifestFile = "korvalin.browser_host.json";
// The folder of host manifests in a Chromium-family user data folder.
constexpr const char* kChromiumUserManifests = "NativeMessagingHosts";

extern const FamilyFacts kFamilies[2];
// In the order a process is matched: a row with an install folder comes
// before the row whose executable has the same name without one.
extern const Browser kBrowsers[6];

const FamilyFacts& FactsOf(Family family);
// The family whose host offers `service` (compared as DDE names are,
// without regard to ASCII case), or null.
const FamilyFacts* FamilyOfService(const char* service);

}  // namespace browsers
