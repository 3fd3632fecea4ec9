// Which of this user's browsers had its window in the focus last, among
// those whose host runs: the host of that browser answers the page query,
// the others refuse, so that the window shows the browser the person used
// last whatever the order of the browser list.
//
// Each running host keeps one entry in a folder of the user's private DDE
// rendezvous directory: a file that it holds locked while it lives and whose
// modification time it sets to the moment its browser's window got the
// focus (never: the time 0). The lock goes with the process however it
// ends, so the entry of a host that died counts for nothing and the next
// reader removes it. The folder and every entry must be the user's own and
// closed to others, as the rendezvous directory is: anything else is
// ignored, so another user can neither hide our browser nor put theirs in
// front.
#pragma once

#include <string>

#include "platform/unique_fd.h"

class FocusRecord {
 public:
  // The entry of this host in `rendezvous_dir`/focus, made when missing.
  // Should it not be made (the directory is unsafe or missing), the host is
  // always taken as being in front: it answers as a lone host does.
  explicit FocusRecord(const std::string& rendezvous_dir);
  ~FocusRecord();
  FocusRecord(const FocusRecord&) = delete;
  FocusRecord& operator=(const FocusRecord&) = delete;

  // This host's browser window got the focus now.
  void Focused();

  // False while another living host's browser got the focus after ours.
  // Safe to call beside Focused() from another thread.
  bool InFront() const;

 private:
  std::string folder_;
  std::string path_;
  posix::UniqueFd fd_;
};
