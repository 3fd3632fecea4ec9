#include "profile_files.h"

#include <nlohmann/json.hpp>

#include "platform/ascii.h"
#include "shown_text.h"

namespace {

using ascii::StartsWith;

struct Parsed {
  nlohmann::json json;
  std::string problem;
};

Parsed ParseJson(const std::string& text) {
  try {
    return {nlohmann::json::parse(text), ""};
  } catch (const nlohmann::json::parse_error& error) {
    return {nullptr, "not valid JSON (at byte " + std::to_string(error.byte) + ")"};
  }
}

bool IsOff(const nlohmann::json& settings) {
  if (!settings.is_object()) return false;
  // disable_reasons: a bit mask in older versions, a list of reasons in
  // newer ones; state 0 is the older form of "disabled".
  const auto reasons = settings.find("disable_reasons");
  if (reasons != settings.end() && !reasons->empty() && *reasons != 0) return true;
  const auto state = settings.find("state");
  return state != settings.end() && *state == 0;
}

}  // namespace

IniChoice ProfilesIniChoice(const std::string& text, const std::string& name) {
  IniChoice choice, install;
  if (!IsUtf8(text)) {
    choice.problem = "not UTF-8 text";
    return choice;
  }
  std::string section, path, profile_name;
  bool relative = true, marked_default = false;
  // Each [Profile] section is judged at its end, when all its keys are known.
  auto end_section = [&] {
    const bool chosen = name.empty() ? marked_default : profile_name == name;
    if (StartsWith(section, "[Profile") && chosen && choice.path.empty()) {
      choice.path = path;
      choice.relative = relative;
    }
    path.clear();
    profile_name.clear();
    relative = true;
    marked_default = false;
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, "[")) {
      end_section();
      section = line;
    } else if (StartsWith(line, "Path=")) {
      path = line.substr(5);
    } else if (StartsWith(line, "Name=")) {
      profile_name = line.substr(5);
    } else if (StartsWith(line, "IsRelative=")) {
      relative = line.substr(11) != "0";
    } else if (line == "Default=1") {
      marked_default = true;
    } else if (StartsWith(line, "Default=") && StartsWith(section, "[Install") &&
               install.path.empty()) {
      // A path of its own is absolute ("/..." or "C:\\...").
      install.path = line.substr(8);
      install.relative = !(StartsWith(install.path, "/") || install.path.find(":\\") == 1);
    }
  }
  end_section();
  // The install's default wins over Default=1.
  return name.empty() && !install.path.empty() ? install : choice;
}

StateReading FirefoxExtensionState(const std::string& text, const browsers::FamilyFacts& facts) {
  const Parsed parsed = ParseJson(text);
  if (!parsed.problem.empty()) return {std::nullopt, parsed.problem};
  const nlohmann::json& known = parsed.json;
  if (!known.is_object() || !known.contains("addons") || !known["addons"].is_array())
    return {std::nullopt, "no list of add-ons in it"};
  for (const auto& addon : known["addons"]) {
    if (!addon.is_object() || !addon.contains("id") || !addon["id"].is_string()) continue;
    for (const char* id : browsers::Present(facts.extension_ids)) {
      if (addon["id"] != id) continue;
      const bool active = addon.contains("active") && addon["active"] == true;
      return {active ? ExtensionState::kOn : ExtensionState::kOff, ""};
    }
  }
  return {ExtensionState::kMissing, ""};
}

StateReading ChromiumExtensionState(const std::string& text, const browsers::FamilyFacts& facts) {
  const Parsed parsed = ParseJson(text);
  if (!parsed.problem.empty()) return {std::nullopt, parsed.problem};
  const nlohmann::json& prefs = parsed.json;
  if (!prefs.is_object()) return {std::nullopt, "not a JSON object"};
  const auto extensions = prefs.find("extensions");
  if (extensions == prefs.end() || !extensions->is_object()) return {ExtensionState::kMissing, ""};
  const auto settings = extensions->find("settings");
  if (settings == extensions->end() || !settings->is_object())
    return {ExtensionState::kMissing, ""};
  for (const char* id : browsers::Present(facts.extension_ids)) {
    const auto ours = settings->find(id);
    if (ours != settings->end())
      return {IsOff(*ours) ? ExtensionState::kOff : ExtensionState::kOn, ""};
  }
  return {ExtensionState::kMissing, ""};
}

std::string LastUsedChromiumProfile(const std::string& local_state) {
  const Parsed parsed = ParseJson(local_state);
  const nlohmann::json& state = parsed.json;
  if (!state.is_object() || !state.contains("profile") || !state["profile"].is_object()) return "";
  const nlohmann::json& profile = state["profile"];
  const auto last = profile.find("last_used");
  return last != profile.end() && last->is_string() ? last->get<std::string>() : "";
}
