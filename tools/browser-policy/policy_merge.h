// Korvalin's entries of a browser policy put into a file that also holds
// an administrator's own, and taken out again: pure functions on parsed
// JSON, so that every case is a table row in the test. Key order is kept
// (ordered_json), so the administrator's file reads as before.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using PolicyJson = nlohmann::ordered_json;

// Where a file already holds something other than what Korvalin's entry
// would put there: a JSON pointer ("/policies/Preferences/x").
struct PolicyConflict {
  std::string pointer;
};

// Adds every entry of `ours` to `into`: an object goes into the object of
// the same name (made where missing), any other value (a string, a number,
// an array) is set where `into` has none. An entry that `into` already
// holds with the same value is left as it is. Where `into` holds another
// value, or a non-object where ours is an object, nothing at all is
// changed and the first such place is given. `into` must be an object
// (else the conflict is at "").
std::optional<PolicyConflict> MergePolicy(PolicyJson& into, const PolicyJson& ours);

// Takes out of `from` every entry of `ours` that `from` still holds with
// ours's value, and every object that this leaves empty. An entry is a
// plain value or an object of plain values ({"Value": false, "Status":
// "locked"}); one that someone changed since (a value, or a value added)
// stays whole, and so does an object that was empty before.
void RemovePolicy(PolicyJson& from, const PolicyJson& ours);

// Whether `in` holds every entry of `ours` with ours's value.
bool HoldsPolicy(const PolicyJson& in, const PolicyJson& ours);
