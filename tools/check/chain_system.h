// What a system tells korvalin-check's browser chain, by looking only: the
// browsers this user runs, where each looks for the host's manifest, and
// the files it keeps. The chain's decisions (browser_chain.cpp) are the
// same on every system; each system's part (chain_system_posix.cpp with
// /proc and the XDG folders, chain_system_win32.cpp with a process
// snapshot, the registry and the application data folders) only reads.
// Texts are UTF-8; nothing here starts, stops or changes anything.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bounded_file.h"
#include "browser_facts.h"

// One main process of a browser (its helper processes left out).
struct RunningBrowser {
  const browsers::Browser* browser = nullptr;
  std::string exe;                // its program's path
  std::vector<std::string> args;  // its command line after the program, where it can be read
  std::string sandbox;            // "Snap", "Flatpak", or empty
};

// A place the browser looks for the host's manifest, in its order.
struct ManifestPlace {
  std::string where;  // for a person: the folder, or the registry key
  // The manifest this place gives, when it gives one: a file in the
  // folder, or the file that the registry key names.
  std::optional<std::string> manifest;
  // The browser goes on to the next place when this one's manifest is one
  // it cannot use (Firefox's folders); else the first manifest is the one.
  bool next_when_refused = false;
};

class ChainSystem {
 public:
  virtual ~ChainSystem() = default;

  // This user's main processes of the browsers of `family`, the oldest
  // first where the system tells.
  virtual std::vector<RunningBrowser> Running(browsers::Family family) = 0;

  // Where `running` looks for the host's manifest, in the order it looks;
  // the Chromium family's user folder is in `user_data`.
  virtual std::vector<ManifestPlace> ManifestPlaces(const RunningBrowser& running,
                                                    const std::string& user_data) = 0;
  // The words of the chain's findings that differ between the systems.
  struct Words {
    // Where no place gives a manifest: "no host manifest NAME is where it looks".
    const char* no_manifest;
    // What to do when a link of the install is missing.
    const char* reinstall;
    // What to do when the profile has no extension; "%s" is the browser.
    const char* add_extension;
  };
  virtual const Words& Wording() const = 0;

  // The program a manifest's "path" names, as the browser finds it (on
  // Windows it may be relative to the manifest's folder); empty when the
  // browser would refuse the path.
  virtual std::string HostProgram(const std::string& manifest, const std::string& path) = 0;
  // Whether `path` is a program this user can run.
  virtual bool IsProgram(const std::string& path) = 0;

  // Firefox's profiles folder, or the Chromium family's user data folder,
  // when the command line names none.
  virtual std::string DefaultProfiles(const browsers::Browser& browser) = 0;
  // `name` in `folder`, with the system's separator.
  virtual std::string Join(const std::string& folder, const std::string& name) const = 0;

  // A file's bytes, read as ReadBoundedFile reads them.
  virtual FileText Read(const std::string& path) { return ReadBoundedFile(path); }
};

// The system's own, reading the real places.
std::unique_ptr<ChainSystem> SystemChain();
