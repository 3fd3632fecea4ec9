#include "browser_chain.h"

#include <nlohmann/json.hpp>

#include "platform/ascii.h"
#include "profile_files.h"

namespace {

using browsers::Family;
using browsers::FamilyFacts;

constexpr const char* kExtensionName = "\"Korvalin page watch\"";

// The value of `--name=VALUE`, `-name VALUE` or `--name VALUE`.
std::string Option(const std::vector<std::string>& args, const std::string& name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    for (const std::string dashes : {"-", "--"}) {
      if (args[i] == dashes + name && i + 1 < args.size()) return args[i + 1];
      if (ascii::StartsWith(args[i], dashes + name + "="))
        return args[i].substr(dashes.size() + name.size() + 1);
    }
  }
  return "";
}

std::string Fill(const char* form, const std::string& value) {
  std::string text = form;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string Joined(const std::vector<std::string>& items, const char* between) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
  return text;
}

class Chain {
 public:
  Chain(const FamilyFacts& facts, const RunningBrowser& running, ChainSystem& system)
      : facts_(facts),
        running_(running),
        system_(system),
        name_(running.browser->name),
        words_(system.Wording()) {}

  ChainFinding Follow() {
    FindProfile();
    if (auto problem = ManifestProblem()) return *problem;
    if (auto problem = ExtensionProblem()) return *problem;
    // The Chromium family saves a change of its extensions' state some
    // seconds later (8 s, measured with Chromium 156): until then its files
    // still say what was before.
    const std::string unsaved =
        facts_.family == Family::kChromium
            ? "if the extension was switched off or removed just now, " + name_ +
                  " has not saved that yet (it does within about 10 s), so run korvalin-check "
                  "again then; else "
            : "";
    return {ChainLink::kAllInPlace,
            name_ +
                " runs with the extension and a host manifest that names the host, yet no host "
                "offers the name: " +
                unsaved + "quit " + name_ +
                " and start it again; should that not help, its browser console tells why the "
                "host did not start."};
  }

 private:
  // The running profile: Firefox's profile folder, or the Chromium
  // family's user data folder and the profile folder in it.
  void FindProfile() {
    const std::vector<std::string>& args = running_.args;
    if (facts_.family == Family::kChromium) {
      user_data_ = Option(args, "user-data-dir");
      if (user_data_.empty()) user_data_ = system_.DefaultProfiles(*running_.browser);
      std::string folder = Option(args, "profile-directory");
      if (folder.empty()) {
        const FileText state = system_.Read(system_.Join(user_data_, "Local State"));
        if (state.text) folder = LastUsedChromiumProfile(*state.text);
      }
      profile_ = system_.Join(user_data_, folder.empty() ? "Default" : folder);
      return;
    }
    profile_ = Option(args, "profile");
    if (!profile_.empty()) return;
    const std::string folder = system_.DefaultProfiles(*running_.browser);
    const std::string ini = system_.Join(folder, "profiles.ini");
    const FileText file = system_.Read(ini);
    if (!file.text) {
      profile_problem_ = Unreadable("profiles.ini", ini, file);
      return;
    }
    const IniChoice choice = ProfilesIniChoice(*file.text, Option(args, "P"));
    if (!choice.problem.empty())
      profile_problem_ = Unreadable("profiles.ini", ini, file, choice.problem);
    else if (!choice.path.empty())
      profile_ = choice.relative ? system_.Join(folder, choice.path) : choice.path;
  }

  // A file that is not there yet is one the browser writes soon after it
  // starts; one that cannot be read it writes anew when it starts again.
  ChainFinding Unreadable(const std::string& what, const std::string& path, const FileText& file,
                          const std::string& problem = "") const {
    const std::string reason = problem.empty() ? file.reason : problem;
    const std::string advice =
        file.missing ? name_ +
                           " writes it a few seconds after it starts: run korvalin-check again "
                           "then; should it stay missing, quit " +
                           name_ + " and start it again."
                     : "quit " + name_ + " and start it again, which writes it anew.";
    return {ChainLink::kProfileUnreadable,
            name_ + "'s " + what + " " + path + " cannot be read (" + reason +
                "), so whether the running profile has the extension cannot be told: " + advice};
  }

  std::vector<std::string> AllowedForms() const {
    std::vector<std::string> allowed;
    for (const char* id : browsers::Present(facts_.extension_ids))
      allowed.push_back(Fill(facts_.allowed_form, id));
    return allowed;
  }

  bool Allows(const nlohmann::json& manifest) const {
    const auto list = manifest.find(facts_.allowed_key);
    if (list == manifest.end() || !list->is_array()) return false;
    for (const std::string& ours : AllowedForms())
      for (const auto& item : *list)
        if (item.is_string() && item.get<std::string>() == ours) return true;
    return false;
  }

  std::string Found(const ManifestPlace& place) const {
    // A folder holds the manifest; a registry key names it.
    const bool named = !ascii::StartsWith(*place.manifest, place.where);
    return name_ + " finds the host manifest " + *place.manifest +
           (named ? " (named by " + place.where + ")" : "");
  }

  // The manifest link: nothing when the manifest the browser uses is in
  // place.
  std::optional<ChainFinding> ManifestProblem() {
    std::optional<ChainFinding> refused;
    std::vector<std::string> looked;
    for (const ManifestPlace& place : system_.ManifestPlaces(running_, user_data_)) {
      looked.push_back(place.where);
      if (!place.manifest) continue;
      std::optional<ChainFinding> problem = Judge(place);
      // A browser that goes on past a manifest it cannot use still runs a
      // host whose program is missing: that is no refusal.
      if (problem && problem->link != ChainLink::kHostMissing && place.next_when_refused) {
        if (!refused) refused = problem;
        continue;
      }
      return problem;
    }
    if (refused) return refused;
    return ChainFinding{ChainLink::kNoManifest,
                        name_ + " runs (" + running_.exe + "), but " + words_.no_manifest + " (" +
                            Joined(looked, ", ") + "): " + words_.reinstall + "."};
  }

  std::optional<ChainFinding> Judge(const ManifestPlace& place) const {
    const FileText file = system_.Read(*place.manifest);
    nlohmann::json manifest;
    std::string problem = file.reason;
    if (file.text) {
      try {
        manifest = nlohmann::json::parse(*file.text);
        if (!manifest.is_object()) problem = "not a JSON object";
      } catch (const nlohmann::json::parse_error& error) {
        problem = "not valid JSON (at byte " + std::to_string(error.byte) + ")";
      }
    }
    if (!problem.empty())
      return ChainFinding{
          ChainLink::kManifestUnreadable,
          Found(place) + ", but cannot read it (" + problem + "): " + words_.reinstall + "."};
    const auto path = manifest.find("path");
    const std::string named =
        path != manifest.end() && path->is_string() ? path->get<std::string>() : "";
    const std::string program = named.empty() ? "" : system_.HostProgram(*place.manifest, named);
    if (!Allows(manifest))
      return ChainFinding{ChainLink::kNotAllowed,
                          Found(place) + ", but it does not allow the extension " +
                              Joined(IdList(), " or ") + " to use the host: " + words_.reinstall +
                              "."};
    if (program.empty() || !system_.IsProgram(program))
      return ChainFinding{ChainLink::kHostMissing,
                          Found(place) + ", but the host it names, \"" +
                              (program.empty() ? named : program) +
                              "\", is missing or no program it can run: " + words_.reinstall + "."};
    return std::nullopt;
  }

  // The profile as a person names it: the Chromium family's user data
  // folder (a person picks that with --user-data-dir), Firefox's folder.
  const std::string& ShownProfile() const {
    return facts_.family == Family::kChromium ? user_data_ : profile_;
  }

  std::vector<std::string> IdList() const {
    std::vector<std::string> ids;
    for (const char* id : browsers::Present(facts_.extension_ids)) ids.push_back(id);
    return ids;
  }

  // The extension link, where the profile can be read: nothing when the
  // extension is there and on, or when the profile does not tell.
  std::optional<ChainFinding> ExtensionProblem() {
    if (profile_problem_) return profile_problem_;
    if (profile_.empty()) return std::nullopt;
    std::optional<ExtensionState> state;
    if (facts_.family == Family::kFirefox) {
      const std::string path = system_.Join(profile_, "extensions.json");
      const FileText file = system_.Read(path);
      if (!file.text) return Unreadable("extensions.json", path, file);
      const StateReading reading = FirefoxExtensionState(*file.text, facts_);
      if (!reading.problem.empty())
        return Unreadable("extensions.json", path, file, reading.problem);
      state = reading.state;
    } else {
      // The Chromium family keeps each extension's state in the profile's
      // preferences, in one file or the other; a file that is not there
      // says nothing, one that cannot be read is told.
      FileText missing;
      for (const char* name : {"Secure Preferences", "Preferences"}) {
        const std::string path = system_.Join(profile_, name);
        const FileText file = system_.Read(path);
        if (file.missing) {
          missing = file;
          continue;
        }
        if (!file.text) return Unreadable(name, path, file);
        const StateReading reading = ChromiumExtensionState(*file.text, facts_);
        if (!reading.problem.empty()) return Unreadable(name, path, file, reading.problem);
        if (!state || *state == ExtensionState::kMissing) state = reading.state;
      }
      if (!state) return Unreadable("Preferences", system_.Join(profile_, "Preferences"), missing);
    }
    switch (*state) {
      case ExtensionState::kOn:
        return std::nullopt;
      case ExtensionState::kMissing:
        return ChainFinding{ChainLink::kExtensionMissing,
                            name_ + "'s running profile " + ShownProfile() + " has no extension " +
                                kExtensionName + ": " + Fill(words_.add_extension, name_) + "."};
      case ExtensionState::kOff:
        break;
    }
    return ChainFinding{
        ChainLink::kExtensionOff,
        std::string(kExtensionName) + " is switched off in " + name_ + "'s profile " + profile_ +
            ": switch it on in " +
            (facts_.family == Family::kFirefox ? "about:addons" : "its extensions page") + "."};
  }

  const FamilyFacts& facts_;
  const RunningBrowser& running_;
  ChainSystem& system_;
  const std::string name_;
  const ChainSystem::Words& words_;
  std::string user_data_;
  std::string profile_;
  std::optional<ChainFinding> profile_problem_;
};

}  // namespace

std::optional<ChainFinding> FollowChain(const std::string& service, ChainSystem& system) {
  const FamilyFacts* facts = browsers::FamilyOfService(service.c_str());
  if (facts == nullptr) return std::nullopt;
  const std::vector<RunningBrowser> running = system.Running(facts->family);
  if (running.empty())
    return ChainFinding{
        ChainLink::kBrowserNotRunning,
        std::string("no ") + facts->family_name +
            " runs for this user: start it; it starts the extension's host itself."};
  for (const RunningBrowser& browser : running)
    if (!browser.sandbox.empty())
      return ChainFinding{ChainLink::kSandboxed,
                          std::string(browser.browser->name) + " runs as a " + browser.sandbox +
                              " (" + browser.exe +
                              "), which cannot start a host installed in the normal places: use "
                              "the browser of Debian's own package (firefox-esr, chromium)."};
  // The first running browser's chain: with several, each has its own.
  return Chain(*facts, running.front(), system).Follow();
}

std::optional<ChainFinding> FollowChain(const std::string& service) {
  if (browsers::FamilyOfService(service.c_str()) == nullptr) return std::nullopt;
  return FollowChain(service, *SystemChain());
}
