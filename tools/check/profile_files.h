// What a browser's own files say of its profile and of our extension:
// Firefox's profiles.ini and extensions.json, the Chromium family's Local
// State and Preferences. Only the text is read here; the files come from
// the system's part of the chain. Each gives a reason, for a person, when
// the text cannot be understood.
#pragma once

#include <optional>
#include <string>

#include "browser_facts.h"

// The profile folder profiles.ini chooses, as it is written there: the
// install's default, else the profile marked Default=1; with `name` (-P
// NAME) the profile of that name.
struct IniChoice {
  std::string path;      // empty: none chosen
  bool relative = true;  // below the folder of profiles.ini
  std::string problem;   // why the text cannot be understood
};
IniChoice ProfilesIniChoice(const std::string& text, const std::string& name);

enum class ExtensionState { kMissing, kOff, kOn };

struct StateReading {
  std::optional<ExtensionState> state;  // none: the file does not tell
  std::string problem;                  // why the text cannot be understood
};

// Our add-on in Firefox's extensions.json.
StateReading FirefoxExtensionState(const std::string& text, const browsers::FamilyFacts& facts);

// Our extension in a Chromium-family Preferences or Secure Preferences
// file: missing when the file has no entry for any of our ids.
StateReading ChromiumExtensionState(const std::string& text, const browsers::FamilyFacts& facts);

// The profile folder Chromium opens without --profile-directory, from its
// Local State; empty when it names none.
std::string LastUsedChromiumProfile(const std::string& local_state);
