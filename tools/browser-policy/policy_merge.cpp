/*
 * Merges Korvalin's entries into an administrator's policy JSON and takes them out again.
 * MergePolicy looks for a conflict over the whole tree before Add writes anything, so a refused
 * merge leaves `into` untouched. RemovePolicy erases only exact matches, recursing into objects
 * that hold further objects. HoldsPolicy tells whether a merged state is present.
 */
#include "policy_merge.h"

namespace {

// RFC 6901: "~" and "/" escaped within a name.
std::string PointerPart(const std::string& name) {
  // Escapes "~" before "/" per character, so "a/b~c" becomes "/a~1b~0c".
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
  // At the top level the pointer is "", so a file that is an array or a string conflicts at "".
  if (!into.is_object()) return PolicyConflict{pointer};
  for (const auto& [name, value] : ours.items()) {
    const auto found = into.find(name);
    // A name that `into` lacks is no conflict; Add fills it in later.
    if (found == into.end()) continue;
    const std::string here = pointer + PointerPart(name);
    // Objects are compared key by key, so an administrator's extra keys beside ours do not
    // conflict.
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
      // FindConflict has already made sure an existing value of this name is an object.
      if (!into.contains(name)) into[name] = PolicyJson::object();
      Add(into[name], value);
    } else if (!into.contains(name)) {
      into[name] = value;
    }
  }
}

// An object of plain values ({"Value": false, "Status": "locked"}) is one
// entry: taken out whole, or, with one of its values changed, kept whole.
bool IsEntry(const PolicyJson& value) {
  // A non-object counts as an entry. An object counts as one only when none of its values is an
  // object.
  if (!value.is_object()) return true;
  for (const auto& [name, inner] : value.items())
    if (inner.is_object()) return false;
  return true;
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
    // An exact match goes whole, entry objects included.
    if (*found == value) {
      from.erase(found);
    } else if (!IsEntry(value) && found->is_object()) {
      const bool was_empty = found->empty();
      RemovePolicy(*found, value);
      // The iterator `found` is still valid, because the recursion changed only its contents. An
      // object that was already empty is left in place.
      if (found->empty() && !was_empty) from.erase(found);
    }
  }
}

bool HoldsPolicy(const PolicyJson& in, const PolicyJson& ours) {
  if (!in.is_object()) return false;
  for (const auto& [name, value] : ours.items()) {
    const auto found = in.find(name);
    if (found == in.end()) return false;
    // Objects are checked recursively, so the administrator's extra keys do not matter; plain
    // values must match exactly.
    if (value.is_object() ? !HoldsPolicy(*found, value) : *found != value) return false;
  }
  return true;
}
