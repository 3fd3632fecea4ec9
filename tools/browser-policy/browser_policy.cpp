#include "browser_policy.h"

#include <algorithm>
#include <filesystem>
#include <variant>
#include <vector>

#include "policy_file.h"

namespace {

// The one policy of Korvalin's file that another file of the folder must
// not set too: a browser takes each policy from one file only.
constexpr char kExtensionSettings[] = "ExtensionSettings";

PolicyStep Refused(const std::string& message) { return {false, message}; }
PolicyStep Done(const std::string& message) { return {true, message}; }

std::string Serialised(const PolicyJson& json) { return json.dump(2) + "\n"; }

// The other JSON files of `folder` that set the policy too, sorted.
std::vector<std::string> OthersSetting(const std::filesystem::path& folder,
                                       const std::filesystem::path& ours) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path() == ours || entry.path().extension() != ".json") continue;
    auto read = ReadPolicyJson(entry.path().string());
    const PolicyJson* json = std::get_if<PolicyJson>(&read);
    if (json && json->is_object() && json->contains(kExtensionSettings))
      found.push_back(entry.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

PolicyStep OwnFileOn(const std::string& path, const std::string& template_path) {
  auto read = ReadPolicyBytes(template_path);
  if (const FileError* error = std::get_if<FileError>(&read)) return Refused(error->message);
  if (std::holds_alternative<FileMissing>(read))
    return Refused(template_path + ": missing (is Korvalin installed whole?)");
  const std::string& ours = std::get<std::string>(read);

  const std::filesystem::path file(path);
  const std::vector<std::string> others = OthersSetting(file.parent_path(), file);
  if (!others.empty())
    return Refused(others.front() + " sets " + kExtensionSettings +
                   " too, and the browser would take only one of the two files' entries: "
                   "add Korvalin's from " +
                   template_path + " to it by hand");

  auto current = ReadPolicyBytes(path);
  if (const std::string* bytes = std::get_if<std::string>(&current); bytes && *bytes == ours)
    return Done("in force already: " + path);
  if (std::optional<FileError> error = ReplaceFile(path, ours)) return Refused(error->message);
  return Done("put in force: " + path + " (the browser reads it when it starts next)");
}

PolicyStep OwnFileOff(const std::string& path) {
  auto current = ReadPolicyBytes(path);
  if (std::holds_alternative<FileMissing>(current) && !IsSymlink(path))
    return Done("not in force: no " + path);
  if (std::optional<FileError> error = RemoveFile(path)) return Refused(error->message);
  return Done("taken away: " + path +
              " removed (the browser forgets the policy when it starts "
              "next)");
}

// Korvalin's entries, as the installed template holds them.
std::variant<PolicyJson, PolicyStep> TemplateJson(const std::string& template_path) {
  auto read = ReadPolicyJson(template_path);
  if (const FileError* error = std::get_if<FileError>(&read)) return Refused(error->message);
  if (std::holds_alternative<FileMissing>(read))
    return Refused(template_path + ": missing (is Korvalin installed whole?)");
  return std::get<PolicyJson>(read);
}

PolicyStep MergedFileOn(const std::string& path, const std::string& template_path) {
  auto ours = TemplateJson(template_path);
  if (PolicyStep* refused = std::get_if<PolicyStep>(&ours)) return *refused;
  auto read = ReadPolicyJson(path);
  if (const FileError* error = std::get_if<FileError>(&read))
    return Refused(error->message + "; nothing changed");
  PolicyJson file =
      std::holds_alternative<FileMissing>(read) ? PolicyJson::object() : std::get<PolicyJson>(read);
  if (!file.is_object()) return Refused(path + ": not a JSON object; nothing changed");
  if (HoldsPolicy(file, std::get<PolicyJson>(ours))) return Done("in force already: " + path);
  if (std::optional<PolicyConflict> conflict = MergePolicy(file, std::get<PolicyJson>(ours)))
    return Refused(path + ": " + conflict->pointer + " already holds another value than " +
                   "Korvalin's entry in " + template_path + "; nothing changed");
  if (std::optional<FileError> error = ReplaceFile(path, Serialised(file)))
    return Refused(error->message);
  return Done("put in force: Korvalin's entries merged into " + path +
              " (the browser reads it when it starts next)");
}

PolicyStep MergedFileOff(const std::string& path, const std::string& template_path) {
  auto ours = TemplateJson(template_path);
  if (PolicyStep* refused = std::get_if<PolicyStep>(&ours)) return *refused;
  auto read = ReadPolicyJson(path);
  if (std::holds_alternative<FileMissing>(read)) return Done("not in force: no " + path);
  if (const FileError* error = std::get_if<FileError>(&read))
    return Refused(error->message + "; nothing changed");
  PolicyJson file = std::get<PolicyJson>(read);
  RemovePolicy(file, std::get<PolicyJson>(ours));
  if (file == std::get<PolicyJson>(read))
    return Done("not in force: no entry of Korvalin's, as it wrote it, in " + path);
  // A file left with no policy at all is none: it goes, unless it is a
  // link to a file kept elsewhere.
  if (file.empty() && !IsSymlink(path)) {
    if (std::optional<FileError> error = RemoveFile(path)) return Refused(error->message);
    return Done("taken away: " + path + " held only Korvalin's entries and is removed");
  }
  if (std::optional<FileError> error = ReplaceFile(path, Serialised(file)))
    return Refused(error->message);
  return Done("taken away: Korvalin's entries taken out of " + path + ", the others kept");
}

}  // namespace

PolicyStep PutInForce(const PolicyPlace& place, const std::string& root,
                      const std::string& templates) {
  const std::string path = root + place.path;
  const std::string template_path = templates + "/" + place.template_name;
  PolicyStep step = place.kind == PolicyKind::kOwnFile ? OwnFileOn(path, template_path)
                                                       : MergedFileOn(path, template_path);
  if (step.done && *place.cost != '\0') step.message += "; " + std::string(place.cost);
  return step;
}

PolicyStep TakeAway(const PolicyPlace& place, const std::string& root,
                    const std::string& templates) {
  const std::string path = root + place.path;
  return place.kind == PolicyKind::kOwnFile
             ? OwnFileOff(path)
             : MergedFileOff(path, templates + "/" + place.template_name);
}
