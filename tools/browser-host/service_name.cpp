#include "service_name.h"

#include "no_case.h"

namespace {

bool NamesChromiumOrigin(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg.rfind("chrome-extension://", 0) == 0) return true;
  return false;
}

// The manifest's path (a .json file) and a non-empty extension id.
bool NamesFirefoxManifest(const std::vector<std::string>& args) {
  return args.size() == 2 && EndsWithNoCase(args[0], ".json") && !args[1].empty() &&
         args[1][0] != '-';
}

struct Family {
  bool (*started_us)(const std::vector<std::string>& args);
  const char* service;
};

constexpr Family kFamilies[] = {
    {NamesChromiumOrigin, kChromiumService},
    {NamesFirefoxManifest, kFirefoxService},
};

}  // namespace

std::optional<std::string> ServiceNameFor(const std::vector<std::string>& args) {
  for (const Family& family : kFamilies)
    if (family.started_us(args)) return family.service;
  return std::nullopt;
}
