// Which of this user's browsers had its window in the focus last, among
// those whose host runs: the host of that browser answers the page query,
// the others refuse, so that the window shows the browser the person used
// last whatever the order of the browser list.
//
// Each running host keeps one entry in a folder `focus` of `place`: on
// Linux the user's private DDE rendezvous directory, on Windows Korvalin's
// folder in the user's local application data. The entry is held by its
// host while it lives (a lock that goes with the process however it ends,
// so the entry of a host that died counts for nothing and the next reader
// removes it) and carries the time since boot at which its browser's
// window got the focus. The rules are focus_choice.h; each system reads,
// holds, touches and removes entries in its own part
// (focus_record_posix.cpp, focus_record_win32.cpp).
//
// Only the user's own entries count, so another user can neither hide our
// browser nor put theirs in front. On Linux the folder and every entry must
// also be closed to others, as the rendezvous directory is, and the folder
// is only worked on through a descriptor of the folder checked, never by
// its path, so a folder swapped for a symlink leads nowhere.
//
// Every call is bounded: it reads the folder once. What lies there that no
// host of ours made is removed when first read (a folder is left), so
// stray entries cost once, not on every request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace focus_os {
struct Entry;
}

class FocusRecord {
 public:
  // The entry of this host in `place`/focus, the folder made when missing.
  // Should it not be made (`place` is missing, unsafe, or not the user's
  // own), the host is taken as being in front, as a lone host is, and the
  // entry is tried again on the next request.
  explicit FocusRecord(const std::filesystem::path& place);
  ~FocusRecord();
  FocusRecord(const FocusRecord&) = delete;
  FocusRecord& operator=(const FocusRecord&) = delete;

  // The browser's report said `focused_at` (PageReport::focused_at): when
  // it tells of a new focus, the entry takes its time (focus::FocusTimeOf).
  void Reported(std::int64_t focused_at);

  // False while another living host's browser got the focus after ours.
  // An entry of ours gone from the folder (the folder removed, by a person
  // or a clean-up) is made again first, with the time it had.
  bool InFront();

 private:
  // Makes the entry again when it is not (or no longer) in the folder.
  void KeepListed();

  std::mutex lock_;  // Reported() and InFront() come from two threads
  const std::filesystem::path place_;
  std::int64_t reported_ = 0;    // the last focusedAt that was a new focus
  std::int64_t focused_at_ = 0;  // the entry's time
  std::unique_ptr<focus_os::Entry, void (*)(focus_os::Entry*)> entry_;
};
