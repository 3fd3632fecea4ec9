#include "platform/resources.h"

#include <cstring>
#include <vector>

namespace {

struct NamedIcon {
  const char* name;
  TIconData icon;
};

// Function-local, so that registrations from static initialisers of other
// files find them constructed.
std::vector<NamedIcon>& Icons() {
  static std::vector<NamedIcon> icons;
  return icons;
}

const TVersionInfo*& Version() {
  static const TVersionInfo* version = nullptr;
  return version;
}

}  // namespace

void RegisterIcon(const char* name, TIconData icon) { Icons().push_back({name, icon}); }

TIconData FindIcon(const char* name) {
  for (const NamedIcon& entry : Icons())
    if (std::strcmp(entry.name, name) == 0) return entry.icon;
  return nullptr;
}

void RegisterVersionInfo(const TVersionInfo* info) { Version() = info; }

const TVersionInfo* FindVersionInfo() { return Version(); }
