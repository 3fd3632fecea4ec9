// The rules by which the user's browser hosts choose the one that answers:
// the host of the browser whose window got the focus last. Pure functions
// over what a system's part of the focus record (focus_record_posix.cpp,
// focus_record_win32.cpp) read of the entries in the hosts' folder, so that
// both systems keep one rule.
//
// Each living host keeps one entry there, held by it while it lives (the
// hold goes with the process however it ends) and carrying the time, on
// the system's clock since boot, at which its browser's window last got
// the focus; 0 for never. Times are nanoseconds, and never go back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace focus {

// A living host's entry is NAME plus this ending; entries being made have
// another (readers pass over them), so no reader sees one before its host
// holds it.
constexpr const char* kEntrySuffix = ".host";

bool IsEntryName(const std::string& name);

// What a system's part read of one entry.
struct EntryFacts {
  enum class Kind { kFile, kFolder, kOther };

  std::string name;
  Kind kind = Kind::kOther;
  bool ours = false;    // owned by this user
  bool closed = false;  // no one else may read or write it
  // Held by a living host. Read only when MayBeLiving, false before.
  bool held = false;
  std::int64_t focused_at = 0;  // read only when held
};

// Whether the entry could be a living host's of ours, so that its hold is
// worth looking at: a file of ours closed to others, as every host makes
// its own.
bool MayBeLiving(const EntryFacts& entry);

enum class Fate {
  kCounts,  // a living host of ours: its time counts
  kDead,    // its host died: removed, so it is read once
  kStray,   // no host of ours made it: counts for nothing, and is removed
            // so that it costs nothing on the next reading
  kLeft,    // a folder: counts for nothing, left as it is
};

Fate FateOf(const EntryFacts& entry);

// Whether an entry of that fate is to be removed: kDead and kStray.
bool Goes(Fate fate);

// Whether the host of `own` answers: unless a living entry of `others` was
// focused after it. Two entries with the same time (a coarse clock) go by
// their names, so that one of them answers; hosts never focused all answer,
// as lone hosts do, since nothing tells them apart.
bool Answers(const std::string& own_name, std::int64_t own_focused_at,
             const std::vector<EntryFacts>& others);

// The time since boot of the focus that a page report's focusedAt tells
// of (the browser's wall clock in ms, as Date.now() gives it), or nothing
// when it tells of no new focus: 0 or less, or the value heard before.
//
// A changed value is a focus that happened now: the extension reports it
// at once. The first value a host hears may be older: the extension keeps
// it across the host's restarts, so a host started again while its browser
// is behind takes the focus back at its age on the wall clock (the
// browser's clock is the system's), never later than now and never before
// boot. The wall clock counts only for that age: later focuses are ordered
// by the clock since boot, which no one can set back.
std::optional<std::int64_t> FocusTimeOf(std::int64_t previous_report, std::int64_t report,
                                        std::int64_t wall_now_ms, std::int64_t boot_now_ns);

}  // namespace focus
