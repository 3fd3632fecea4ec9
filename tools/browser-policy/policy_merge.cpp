#include "policy_merge.h"

namespace {

// RFC 6901: "~" and "/" escaped within a name.
std::string PointerPart(const std::string& name) {
  std::string out = "/";
  for (char c : name) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::optional<PolicyConflict> FindConflict(const PolicyJson& into, const PolicyJson& ours,
                                           const std::string& pointer) {
  if (!into.is_object()) return PolicyConflict{pointer};
  for (const auto& [name, value] : ours.items()) {
    const auto found = into.find(name);
    if (found == into.end()) continue;
    const std::string here = pointer + PointerPart(name);
    if (value.is_object()) {
      if (std::optional<PolicyConflict> conflict = FindConflict(*found, value, here))
        return conflict;
    } else if (*found != value) {
      return PolicyConflict{here};
    }
  }
  return std::nullopt;
}

void Add(PolicyJson& into, const PolicyJson& ours) {
  for (const auto& [name, value] : ours.items()) {
    if (value.is_object()) {
      if (!into.contains(name)) into[name] = PolicyJson::object();
      Add(into[name], value);
    } else if (!into.contains(name)) {
      into[name] = value;
    }
  }
}

// Counts ours's entries that `in` holds with ours's value, and those it
// does not, leaf by leaf.
void CountHeld(const PolicyJson& in, const PolicyJson& ours, int& held, int& missing) {
  for (const auto& [name, value] : ours.items()) {
    const bool has = in.is_object() && in.contains(name);
    if (value.is_object() && !value.empty()) {
      CountHeld(has ? in[name] : PolicyJson::object(), value, held, missing);
    } else if (has && in[name] == value) {
      ++held;
    } else {
      ++missing;
    }
  }
}

}  // namespace

std::optional<PolicyConflict> MergePolicy(PolicyJson& into, const PolicyJson& ours) {
  if (std::optional<PolicyConflict> conflict = FindConflict(into, ours, "")) return conflict;
  Add(into, ours);
  return std::nullopt;
}

void RemovePolicy(PolicyJson& from, const PolicyJson& ours) {
  if (!from.is_object()) return;
  for (const auto& [name, value] : ours.items()) {
    const auto found = from.find(name);
    if (found == from.end()) continue;
    if (value.is_object() && found->is_object()) {
      const bool was_empty = found->empty();
      RemovePolicy(*found, value);
      if (found->empty() && !was_empty) from.erase(name);
    } else if (*found == value) {
      from.erase(name);
    }
  }
}

bool HoldsPolicy(const PolicyJson& in, const PolicyJson& ours) {
  int held = 0, missing = 0;
  CountHeld(in, ours, held, missing);
  return missing == 0;
}

bool HoldsAnyOfPolicy(const PolicyJson& in, const PolicyJson& ours) {
  int held = 0, missing = 0;
  CountHeld(in, ours, held, missing);
  return held > 0;
}
