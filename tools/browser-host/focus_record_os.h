// The system's part of the focus record (focus_record.h): reads, holds,
// touches and removes the hosts' entries in its own way; what to do with
// each entry it asks of focus_choice.h. Only the record's files include it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "focus_choice.h"

namespace focus_os {

// This host's own entry, held while it is open. Defined by each system.
struct Entry;
// Removes the entry from its folder, lets go of it, and removes the folder
// when no other entry is left in it.
void CloseEntry(Entry* entry);
using OwnEntry = std::unique_ptr<Entry, void (*)(Entry*)>;

// A new entry with the time `focused_at` in `place`/focus, the folder made
// when missing; null when it cannot be made.
OwnEntry MakeEntry(const std::filesystem::path& place, std::int64_t focused_at);

// Its name in the folder, for focus::Answers.
const std::string& NameOf(const Entry& entry);

// Whether the folder still lists this very entry under its name.
bool Listed(const Entry& entry);

// Sets the entry's time.
void Touch(Entry& entry, std::int64_t focused_at);

// The other entries of `own`'s folder whose fate is focus::Fate::kCounts;
// on the way, those whose fate is kDead or kStray are removed. What it
// costs must not grow with what else lies in the folder (`own` may keep
// what it needs for that).
std::vector<focus::EntryFacts> LivingOthers(Entry& own);

// The clocks: the time since boot (focus_choice.h), and the wall clock in
// ms since 1970, as the browsers' Date.now() gives it.
std::int64_t BootNanos();
std::int64_t WallMillis();

}  // namespace focus_os
