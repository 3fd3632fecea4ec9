#include "focus_choice.h"

#include <tuple>

#include "platform/ascii.h"

namespace focus {
namespace {

constexpr std::int64_t kNanosPerMilli = 1000000;

// Focused later than `own`: by time, and between equal times of a focus
// by name.
bool Later(const EntryFacts& other, const std::string& own_name, std::int64_t own_focused_at) {
  if (other.focused_at == 0 || own_focused_at == 0) return other.focused_at > own_focused_at;
  return std::tie(other.focused_at, other.name) > std::tie(own_focused_at, own_name);
}

}  // namespace

bool IsEntryName(const std::string& name) {
  return name.size() > std::char_traits<char>::length(kEntrySuffix) &&
         ascii::EndsWith(name, kEntrySuffix);
}

bool MayBeLiving(const EntryFacts& entry) {
  return entry.kind == EntryFacts::Kind::kFile && entry.ours && entry.closed;
}

Fate FateOf(const EntryFacts& entry) {
  if (entry.kind == EntryFacts::Kind::kFolder) return Fate::kLeft;
  if (!MayBeLiving(entry)) return Fate::kStray;
  return entry.held ? Fate::kCounts : Fate::kDead;
}

bool Goes(Fate fate) { return fate == Fate::kDead || fate == Fate::kStray; }

bool Answers(const std::string& own_name, std::int64_t own_focused_at,
             const std::vector<EntryFacts>& others) {
  for (const EntryFacts& other : others)
    if (FateOf(other) == Fate::kCounts && Later(other, own_name, own_focused_at)) return false;
  return true;
}

std::optional<std::int64_t> FocusTimeOf(std::int64_t previous_report, std::int64_t report,
                                        std::int64_t wall_now_ms, std::int64_t boot_now_ns) {
  if (report <= 0 || report == previous_report) return std::nullopt;
  if (previous_report > 0 || report >= wall_now_ms) return boot_now_ns;
  // Both positive, so the difference fits; an age past boot is the
  // earliest focus there can be, which is still a focus.
  const std::int64_t age_ms = wall_now_ms - report;
  if (age_ms >= boot_now_ns / kNanosPerMilli) return 1;
  return boot_now_ns - age_ms * kNanosPerMilli;
}

}  // namespace focus
