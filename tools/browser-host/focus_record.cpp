#include "focus_record.h"

#include "focus_choice.h"
#include "focus_record_os.h"

FocusRecord::FocusRecord(const std::filesystem::path& place)
    : place_(place), entry_(focus_os::MakeEntry(place, 0)) {}

FocusRecord::~FocusRecord() = default;

void FocusRecord::Reported(std::int64_t focused_at) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::optional<std::int64_t> time =
      focus::FocusTimeOf(reported_, focused_at, focus_os::WallMillis(), focus_os::BootNanos());
  if (!time) return;
  reported_ = focused_at;
  focused_at_ = *time;
  if (entry_) focus_os::Touch(*entry_, focused_at_);
}

bool FocusRecord::InFront() {
  std::lock_guard<std::mutex> hold(lock_);
  KeepListed();
  if (!entry_) return true;
  return focus::Answers(focus_os::NameOf(*entry_), focused_at_, focus_os::LivingOthers(*entry_));
}

void FocusRecord::KeepListed() {
  if (entry_ && focus_os::Listed(*entry_)) return;
  // The new entry is in place before the old one goes, so that the old
  // one's going does not take the folder with it.
  focus_os::OwnEntry again = focus_os::MakeEntry(place_, focused_at_);
  if (again) entry_ = std::move(again);
}
